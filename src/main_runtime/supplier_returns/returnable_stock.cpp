/*
 * Works out which stock can go back to which supplier by joining dataset rows of the checkpoint
 * snapshot with lots and documents read in the caller's transaction. A search first maps lots to
 * suppliers, then walks the branch's stocks lot by lot, drops those that don't qualify, and
 * gathers the rest into one batch per stock and supplier before sorting. The packaging units of a
 * chosen batch come from a separate lookup, which depends on the product kind and id that the
 * search put into the batch. Dataset rows are read through one helper that turns a failure into an
 * empty list, so an unreadable dataset narrows the answer instead of ending the call.
 */
#include "main_runtime/supplier_returns/returnable_stock.h"

#include <algorithm>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/sales/lot_reader.h"
#include "main_runtime/sales/sale_catalogue.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/waste/write_off_log.h"
#include "protocol/core/decode.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"

namespace tovera {
namespace {

constexpr std::string_view kLogTag = "supplier_return_service";

// A member as text: text as it is, another value as its JSON text, none when absent or null.
std::optional<std::string> anyText(const Json& row, std::string_view key) {
    const Json* value = findMember(row, key);
    if (value == nullptr || value->is_null()) return std::nullopt;
    if (value->is_string()) return value->get<std::string>();
    return WireJson::javascript(*value);
}

// Only an absent or null first member gives way to the second. An empty string counts as present
// and is returned as it is.
std::string firstText(const Json& row, std::string_view first, std::string_view second) {
    if (std::optional<std::string> text = anyText(row, first)) return *text;
    return anyText(row, second).value_or("");
}

// A batch being gathered: its lots and the first expiry met.
struct GatheredBatch {
    std::string stockId;
    std::string supplierId;
    std::string supplierName;
    ReturnProduct product;
    NamePair names;
    std::optional<std::string> batchNumber;
    std::optional<std::string> expiryDate;
    std::vector<ReturnableLot> lots;

    ReturnableBatch batch() const {
        return ReturnableBatch(stockId, supplierId, supplierName, product.kind, product.id, names.englishName(),
                               names.arabicName(), batchNumber, expiryDate, lots);
    }
};

// Only the text is lowered here, so the query must already be in lower case or its capitals never
// match.
bool contains(const std::string& text, const std::string& query) { return lowerAscii(text).find(query) != std::string::npos; }

}  // namespace

std::vector<Json> ReturnableStock::records(const SaleCatalogueSnapshot& snapshot, std::string_view kind) {
    try {
        return snapshot.records(kind);
    } catch (const std::exception& failure) {
        logFailure(kLogTag, failure);
        return {};
    }
}

// Joins in two steps: receipt id to supplier, then each receipt line's lot to the supplier of its
// receipt. A line whose receipt is unknown or has no supplier adds nothing, and for a lot named by
// several lines the last one wins.
std::map<std::string, std::string> ReturnableStock::supplierOfLots() const {
    std::map<std::string, std::string> receiptSuppliers;
    for (const Json& receipt : records(snapshot_, "inventory.purchase_receipts")) {
        const std::string* id = textMember(receipt, "id");
        const std::string* supplier = textMember(receipt, "supplier_id");
        if (id != nullptr && supplier != nullptr) receiptSuppliers[*id] = *supplier;
    }
    std::map<std::string, std::string> suppliers;
    for (const Json& line : records(snapshot_, "inventory.purchase_receipt_lines")) {
        const std::string* lot = textMember(line, "inventory_lot_id");
        const std::string* receipt = textMember(line, "purchase_receipt_id");
        if (lot == nullptr || receipt == nullptr) continue;
        if (const auto supplier = receiptSuppliers.find(*receipt); supplier != receiptSuppliers.end()) {
            suppliers[*lot] = supplier->second;
        }
    }
    // This must come after the checkpoint's lines, because own receipts fill in only the lots that
    // have no supplier yet.
    addOwnReceipts(suppliers);
    return suppliers;
}

void ReturnableStock::addOwnReceipts(std::map<std::string, std::string>& suppliers) const {
    for (const std::string& text : LocalDocuments(transaction_.connection()).allOf("MAIN_LOCAL_RECEIPT")) {
        try {
            // The document is JSON whose raw_payload member is itself JSON text, so it is decoded
            // twice before the receipt and its lines can be reached.
            const Json payload = syncObject(stringField(syncObject(text), "raw_payload"));
            const Json* receipt = findMember(payload, "receipt");
            const std::string* supplier = receipt != nullptr && receipt->is_object() ? textMember(*receipt, "supplier_id")
                                                                                     : nullptr;
            if (supplier == nullptr) continue;
            const Json* lines = findMember(payload, "lines");
            if (lines == nullptr || !lines->is_array()) continue;
            for (const Json& line : *lines) {
                const std::string* lot = line.is_object() ? textMember(line, "inventory_lot_id") : nullptr;
                // try_emplace keeps an entry that is already there, so the checkpoint's supplier
                // for a lot stands over the one in a local receipt.
                if (lot != nullptr) suppliers.try_emplace(*lot, *supplier);
            }
        } catch (const std::exception& failure) {
            logFailure(kLogTag, failure);
        }
    }
}

// Follows the stock row to its manufacturing batch and the batch to its product. A central product
// id takes precedence over a pharmacy one. When the stock, its batch or the link between them is
// missing, the answer is "PHARMACY" with an empty id, so callers must accept an id that names no
// product.
ReturnProduct ReturnableStock::productOf(const std::string& stockId) const {
    std::optional<Json> batch;
    for (const Json& stock : records(snapshot_, "inventory.branch_batch_stocks")) {
        if (!memberIs(stock, "id", stockId)) continue;
        if (const std::string* batchId = textMember(stock, "manufacturing_batch_id")) {
            batch = WriteOffLog::find(snapshot_, "catalog.manufacturing_batches", *batchId);
        }
        break;
    }
    if (batch) {
        if (const std::string* central = textMember(*batch, "product_id")) return {"CENTRAL", *central};
        return {"PHARMACY", anyText(*batch, "pharmacy_product_id").value_or("")};
    }
    return {"PHARMACY", ""};
}

std::vector<ReturnableBatch> ReturnableStock::search(const std::string& query,
                                                     const std::optional<std::string>& supplierId) const {
    const std::map<std::string, std::string> suppliers = supplierOfLots();
    std::map<std::string, std::string> supplierNames;
    for (const Json& row : records(snapshot_, "inventory.suppliers")) {
        if (const std::string* id = textMember(row, "id")) supplierNames[*id] = firstText(row, "display_name", "legal_name");
    }
    // The query is trimmed and lowered once, since both name and batch number are tested against
    // this form. A blank query becomes empty and lets every lot through the text test.
    const std::string wanted = lowerAscii(trimWhiteSpace(query));
    const MainStoreScope& scope = snapshot_.scope();
    const SaleLotRows rows = MainSaleLots::rows(transaction_);
    // Rows and states are loaded once for the whole search and handed to loadFrom for each stock.
    const SaleLotStates states(transaction_, rows.lotIds());

    // The map sorts by key, so this list remembers the order in which batches were first met. The
    // stable sort below falls back on that order for batches that compare equal.
    std::vector<std::string> order;
    std::map<std::string, GatheredBatch> batches;
    for (const std::string& stockId : rows.stockIds(scope.pharmacyId(), scope.branchId())) {
        for (const FefoLot& lot : saleLots_.loadFrom(rows, states, stockId)) {
            const auto supplier = suppliers.find(lot.lotId());
            // A lot with no known supplier can't be returned to anyone and is left out, even when
            // no supplier was asked for.
            if (supplier == suppliers.end() || (supplierId && supplier->second != *supplierId)) continue;
            const Quantity available = lot.available();
            // Either bucket is enough: a lot with 0 available and 3 in quarantine stays, and one
            // with 0 in both is dropped.
            if (available.units() <= 0 && lot.quarantine().units() <= 0) continue;
            std::optional<Json> row = WriteOffLog::find(snapshot_, "inventory.inventory_lots", lot.lotId());
            // A lot that the dataset doesn't list gets a minimal row of its id and stock id, so
            // the name and batch number lookups still have a row to start from.
            if (!row) row = Json{{"id", lot.lotId()}, {"branch_batch_stock_id", stockId}};
            NamePair names = WriteOffLog::medicine(snapshot_, row);
            std::optional<std::string> batchNumber = WriteOffLog::batchNumberOf(snapshot_, row);
            if (!wanted.empty() && !names.holds(wanted) && !contains(batchNumber.value_or(""), wanted)) continue;

            // One stock bought from two suppliers gives two batches: lots of stock S from
            // suppliers A and B gather under "S/A" and "S/B".
            const std::string key = stockId + "/" + supplier->second;
            auto at = batches.find(key);
            if (at == batches.end()) {
                order.push_back(key);
                const auto name = supplierNames.find(supplier->second);
                at = batches
                         .emplace(key, GatheredBatch{stockId,
                                                     supplier->second,
                                                     name == supplierNames.end() ? std::string() : name->second,
                                                     productOf(stockId),
                                                     std::move(names),
                                                     std::move(batchNumber),
                                                     std::nullopt,
                                                     {}})
                         .first;
            }
            GatheredBatch& batch = at->second;
            // The batch shows the first expiry met among its lots. A lot without one leaves the
            // place open for the next, while each lot keeps its own expiry below.
            if (!batch.expiryDate) batch.expiryDate = lot.expiry();
            batch.lots.emplace_back(lot.lotId(), available, lot.quarantine(), lot.cost(), lot.expiry());
        }
    }
    std::vector<ReturnableBatch> found;
    for (const std::string& key : order) found.push_back(batches.at(key).batch());
    std::stable_sort(found.begin(), found.end(), [](const ReturnableBatch& left, const ReturnableBatch& right) {
        if (const int names = compareUtf16(lowerAscii(left.productName()), lowerAscii(right.productName()))) {
            return names < 0;
        }
        // A missing expiry compares as "9999", which puts the batch behind those of the same name
        // with an ordinary dated expiry.
        if (const int expiries = compareUtf16(left.expiryDate().value_or("9999"), right.expiryDate().value_or("9999"))) {
            return expiries < 0;
        }
        return compareUtf16(left.supplierName(), right.supplierName()) < 0;
    });
    return found;
}

std::vector<ReturnUnit> ReturnableStock::units(const SaleCatalogueSnapshot& snapshot, const ReturnableBatch& batch) {
    // The two product kinds are linked to packaging units by different members, so the kind
    // decides which one is compared with the product id.
    const std::string_view member = batch.productKind() == "CENTRAL" ? "product_id" : "pharmacy_product_id";
    std::vector<ReturnUnit> units;
    for (const Json& row : records(snapshot, "catalog.packaging_units")) {
        if (!memberIs(row, member, batch.productId())) continue;
        // A unit without a factor counts as one base unit. The factor is read as text whether the
        // row holds a string or a number.
        units.emplace_back(stringField(row, "id"), firstText(row, "display_name", "unit_code"),
                           Quantity(anyText(row, "base_unit_factor").value_or("1")));
    }
    // Factors 1, 100 and 10 come out as 100, 10, 1, and units of equal factor keep the dataset's
    // order.
    std::stable_sort(units.begin(), units.end(), [](const ReturnUnit& left, const ReturnUnit& right) {
        return left.factor().units() > right.factor().units();
    });
    return units;
}

}  // namespace tovera
