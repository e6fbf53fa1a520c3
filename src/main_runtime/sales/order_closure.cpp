/*
 * Settles the loyalty points of a closing order in two stages. Before the closing's command, the
 * order's stored commercial document and the sale catalogue give the customer rows, the medicine
 * flags and the points account. Inside the command, settleClosureLoyalty adds up the captures,
 * builds the points block from the approval lines and stores a summary of it, working from those
 * inputs rather than reading the catalogue again.
 */
#include "main_runtime/sales/order_closure.h"

#include <set>
#include <utility>

#include "main_runtime/sales/order_document.h"
#include "main_runtime/sales/sale_catalogue.h"
#include "main_runtime/write/main_transaction.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"

namespace tovera {
namespace {

constexpr const char* kLoyaltyOrderKind = "MAIN_LOYALTY_ORDER";

std::string orderCustomerOf(const Json& approvalOrder) {
    // An order without a customer gives an empty id here, so callers need no separate case for it.
    return textOrNone(approvalOrder, "customer_id").value_or("");
}

std::set<std::string> lineIdsOf(const std::vector<EligibleLine>& lines) {
    std::set<std::string> ids;
    for (const EligibleLine& line : lines) ids.insert(line.id);
    return ids;
}

bool paysByInsurance(const PaymentCapture& capture) {
    // An insurance member that is there but null counts as not paying by insurance.
    return !isAbsentOrNull(capture.toJson().at("request_snapshot"), "insurance");
}

// The commercial order of the order's local document, if it has one.
std::optional<Json> commercialOf(SqliteConnection& db, const std::string& orderId) {
    const std::optional<Json> document = localOrderDocument(db, orderId);
    // The commercial order is stored as JSON text inside the document's JSON, so it takes a second
    // parse; an order with no document or no such text gives none.
    const std::optional<std::string> commercial = document ? textOrNone(*document, "commercial") : std::nullopt;
    if (!commercial) return std::nullopt;
    return parseJsonText(*commercial);
}

}  // namespace

LoyaltyCatalogue::LoyaltyCatalogue(std::vector<Json> customers, std::map<std::string, bool> medicineStocks)
    : customers_(std::move(customers)), medicineStocks_(std::move(medicineStocks)) {}

LoyaltyCatalogue LoyaltyCatalogue::ofOrder(SqliteConnection& db, const SaleCatalogueSnapshot& catalogue,
                                           const std::string& orderId) {
    const std::optional<Json> commercial = commercialOf(db, orderId);
    // With no commercial order the catalogue is empty: it finds no customer and takes every stock
    // for a medicine.
    if (!commercial) return LoyaltyCatalogue({}, {});
    std::vector<Json> customers;
    if (const std::optional<std::string> customerId = textOrNone(memberOrNull(*commercial, "order"), "customer_id")) {
        customers = catalogue.recordsById("pos.customers", {*customerId});
    }
    std::map<std::string, bool> medicineStocks;
    const Json& lines = memberOrNull(*commercial, "lines");
    // Lines that are no array are read as an empty one. The conditional makes a copy, which lives
    // until the loop ends.
    for (const Json& line : lines.is_array() ? lines : Json::array()) {
        if (const std::optional<std::string> stockId = textOrNone(line, "branch_batch_stock_id")) {
            // Several lines may share a stock; the first answer is kept.
            medicineStocks.try_emplace(*stockId, catalogue.isMedicineStock(*stockId));
        }
    }
    return LoyaltyCatalogue(std::move(customers), std::move(medicineStocks));
}

std::optional<Json> LoyaltyCatalogue::customer(const std::string& customerId) const {
    for (const Json& row : customers_) {
        if (memberIsSameId(row, "id", customerId)) return row;
    }
    return std::nullopt;
}

bool LoyaltyCatalogue::isMedicineStock(const std::string& stockId) const {
    const auto found = medicineStocks_.find(stockId);
    // The end test must come first, since an unlisted stock has no entry to read. Only a stored
    // false makes a stock no medicine.
    return found == medicineStocks_.end() || found->second;
}

std::optional<LoyaltyAccount> closureLoyaltyCustomer(SqliteConnection& db, const std::string& orderId,
                                                     const LoyaltySnapshot& snapshot,
                                                     const LoyaltyCatalogue& catalogue) {
    const std::optional<Json> commercial = commercialOf(db, orderId);
    if (!commercial) return std::nullopt;
    const std::optional<std::string> customerId = textOrNone(memberOrNull(*commercial, "order"), "customer_id");
    if (!customerId) return std::nullopt;
    const std::optional<Json> customer = catalogue.customer(*customerId);
    // Walk-in customers hold no account here, so this returns before any account is read.
    if (!customer || memberIsTrue(*customer, "is_walk_in")) return std::nullopt;
    LoyaltyAccount account = loyaltyAccount(db, snapshot, *customerId);
    if (!account.active || !snapshot.settings().enabled) return std::nullopt;
    return account;
}

ClosureLoyalty settleClosureLoyalty(const MainTransaction& transaction, const ClosureLoyaltyInputs& inputs,
                                    const std::string& orderId, const Json& approvalOrder,
                                    const std::vector<Json>& approvalLines,
                                    const std::vector<PaymentCapture>& captures) {
    ClosureLoyalty settled;
    BigInteger paidByInsurance = 0;
    for (const PaymentCapture& capture : captures) {
        const BigInteger points = capture.points();
        // One capture of 100 points with a share of 5 and an insurance capture without points and
        // with a share of 20 give 100 spent, 5 paid with points and 20 paid by insurance. The two
        // tests are independent, so a capture meeting both adds its share to both sums.
        settled.spent += points;
        if (points > 0) settled.paidWithPoints += capture.share();
        if (paysByInsurance(capture)) paidByInsurance += capture.share();
    }
    // Without a snapshot the sums go back with no block, and no loyalty document is written.
    if (!inputs.snapshot) return settled;
    if (!inputs.catalogue) {
        // A missing catalogue refuses the closing only when points were spent; otherwise the order
        // closes without a block.
        if (settled.spent > 0) throw StateError("Main could not read its catalogue; try closing again");
        return settled;
    }
    // Spent points have to be set against lines even when no account was found, so either
    // condition is enough.
    if (inputs.customer || settled.spent > 0) {
        const LoyaltySnapshot::Settings& settings = inputs.snapshot->settings();
        const LoyaltyCatalogue& catalogue = *inputs.catalogue;
        const MedicineStockTest isMedicine = [&catalogue](const std::string& stockId) {
            return catalogue.isMedicineStock(stockId);
        };
        // This list is built with medicines let in, whatever the setting; the ids allowed come
        // from a second pass that follows the setting. With medicines allowed the two calls are
        // the same, so every line is allowed.
        const std::vector<EligibleLine> eligible = eligibleLines(paidByInsurance, isMedicine, approvalLines, true);
        const std::set<std::string> allowed =
            lineIdsOf(eligibleLines(paidByInsurance, isMedicine, approvalLines, settings.medicinesAllowed));
        settled.block = closureLoyaltyBlock(orderCustomerOf(approvalOrder), eligible, settings, allowed,
                                            settled.paidWithPoints, settled.spent);
    }
    // Runs before the document is written, so spent points are never recorded without lines to
    // carry them.
    if (settled.spent > 0 && (!settled.block || settled.block->at("lines").empty())) {
        throw StateError("Points need the order lines; try closing again");
    }
    if (settled.block) {
        // The customer id is put in lower case, so the document has one spelling however the order
        // wrote it. Spent points are written as decimal text, which keeps a big integer exact.
        const Json document{{"order_id", orderId},
                            {"customer_id", lowerAscii(orderCustomerOf(approvalOrder))},
                            {"operation_id", transaction.operationId()},
                            {"earned", settled.block->at("earned_points")},
                            {"spent", settled.spent.str()}};
        transaction.putDocument(kLoyaltyOrderKind, orderId, WireJson::javascript(document));
    }
    return settled;
}

}  // namespace tovera
