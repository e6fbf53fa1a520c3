/*
 * Draws the next supplier return number by building the prefix for the branch and business day,
 * collecting the known return numbers from the snapshot and the local documents, and adding one to
 * the largest counter under that prefix. Nothing is reserved or stored here, so the caller must
 * save the return in the same transaction for the next draw to see it.
 */
#include "main_runtime/supplier_returns/supplier_return_number.h"

#include <algorithm>
#include <vector>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/sales/sale_catalogue.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/supplier_returns/returnable_stock.h"
#include "protocol/core/decode.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"

namespace tovera {
namespace {

std::string branchCode(const SaleCatalogueSnapshot& snapshot) {
    for (const Json& branch : ReturnableStock::records(snapshot, "identity.branches")) {
        if (!memberIsSameId(branch, "id", snapshot.scope().branchId())) continue;
        if (const std::string* code = textMember(branch, "code"); code != nullptr && !isBlank(*code)) return *code;
        // The search ends at the first row with the branch's id, so a blank code there leads to
        // the fallback.
        break;
    }
    return "MAIN";
}

// The counter after the prefix; a rest that is no integer counts as 0.
BigInteger counterOf(const std::string& rest) {
    if (rest.empty() || !std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; })) return 0;
    BigInteger value = 0;
    for (char digit : rest) value = value * 10 + (digit - '0');
    return value;
}

}  // namespace

std::string nextSupplierReturnNumber(const StorageTransaction& transaction, const SaleCatalogueSnapshot& snapshot,
                                     const std::string& businessDate) {
    std::string date = businessDate;
    std::erase(date, '-');
    const std::string prefix = branchCode(snapshot) + "-SR-" + date + "-";
    std::vector<std::string> numbers;
    for (const Json& row : ReturnableStock::records(snapshot, "inventory.supplier_returns")) {
        if (const std::string* number = textMember(row, "return_number")) numbers.push_back(*number);
    }
    for (const std::string& text : LocalDocuments(transaction.connection()).allOf("MAIN_LOCAL_SUPPLIER_RETURN")) {
        const Json document = syncObject(text);
        // Local documents hold the number under "number", while the checkpoint's rows use
        // "return_number".
        if (const std::string* number = textMember(document, "number")) numbers.push_back(*number);
    }
    BigInteger largest = 0;
    for (const std::string& number : numbers) {
        // Numbers of another day or branch code are passed over, so the count starts again at 1
        // for each new prefix.
        if (number.rfind(prefix, 0) != 0) continue;
        largest = std::max(largest, counterOf(number.substr(prefix.size())));
    }
    std::string counter = BigInteger(largest + 1).str();
    // Padding sets a minimum and not a limit: 7 is followed by "0008", and 9999 by "10000".
    if (counter.size() < 4) counter.insert(0, 4 - counter.size(), '0');
    return prefix + counter;
}

}  // namespace tovera
