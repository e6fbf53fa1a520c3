/*
 * Rebuilds one retained sale together with what has already been returned against it. The loader
 * reads the retained order, recovers its approval command, then sums the confirmed returns of the
 * replica before the Main's own outbox returns, because the first pass yields the return ids the
 * second must skip. Both passes feed one accumulator of exact integers, which decides the status
 * and is written out with the sold lines as JSON text. The result object keeps that text and
 * decodes it on request. The reads share the transaction handed in, so the parts describe one
 * state.
 */
#include "main_runtime/returns/original_return_sale.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "main_runtime/data/main_display.h"
#include "main_runtime/retention/commercial_retention.h"
#include "main_runtime/sales/local_catalogue.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/storage/stored_local_result.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"
#include "protocol/returns/paid_return_intent.h"
#include "protocol/sales/delivery_fee.h"
#include "protocol/sync/operation_envelope.h"

namespace tovera {
namespace {

// Parses into whole units at the scale of Money, so the sums and comparisons below are integer
// arithmetic and nothing is rounded.
BigInteger moneyUnits(const std::string& text) {
    return ExactDecimal::parseUnits(text, Money::kScale, Money::kDigits);
}
// The reverse of OriginalReturnSaleLoader::quantity: 0.002500 becomes 2500, and two such
// quantities add up to 5000.
BigInteger quantityUnits(const std::string& text) {
    return ExactDecimal::parseUnits(text, Quantity::kScale, Quantity::kDigits);
}

// What earlier returns took back, summed exactly.
class PriorReturns {
public:
    // Adds to what the line already has: returns of 1 and then 2 leave it at 3 returned, with both
    // line totals in refunded.
    void addLine(const std::string& lineId, const std::string& saleQuantity, const std::string& lineTotal) {
        // try_emplace leaves an existing entry alone and reports whether it made one, so an id
        // enters the order list only at its first return.
        auto [at, fresh] = lines_.try_emplace(lineId, Pair{});
        if (fresh) order_.push_back(lineId);
        at->second.returned += quantityUnits(saleQuantity);
        at->second.refunded += moneyUnits(lineTotal);
    }
    // Counts base units per sale allocation, whereas addLine counts the quantity in the unit of
    // sale. The two are kept apart and are not to be compared.
    void addAllocation(const std::string& allocationId, const std::string& baseQuantity) {
        auto [at, fresh] = allocations_.try_emplace(allocationId, BigInteger(0));
        if (fresh) allocationOrder_.push_back(allocationId);
        at->second += quantityUnits(baseQuantity);
    }
    void addGrandTotal(const std::string& total) { grandTotal_ += moneyUnits(total); }
    void addAccountRefund(const std::string& amount) { accountRefund_ += moneyUnits(amount); }

    bool anyLine() const { return !lines_.empty(); }
    // A line that was never returned reads as zero, so statusAfter can compare each approval line
    // without first asking whether it is present.
    BigInteger returned(const std::string& lineId) const {
        const auto at = lines_.find(lineId);
        return at == lines_.end() ? BigInteger(0) : at->second.returned;
    }
    const BigInteger& grandTotal() const { return grandTotal_; }
    const BigInteger& accountRefund() const { return accountRefund_; }

    // Walks the id list rather than the map, so the lines are written as they were first met and
    // not sorted by id. The lookup cannot miss, because addLine fills both together.
    Json linesJson() const {
        Json object = Json::object();
        for (const std::string& id : order_) {
            const Pair& pair = lines_.at(id);
            object[id] = Json{{"returned_quantity", OriginalReturnSaleLoader::quantity(pair.returned)},
                              {"refunded_amount", moneyText(pair.refunded)}};
        }
        return object;
    }
    Json allocationsJson() const {
        Json object = Json::object();
        for (const std::string& id : allocationOrder_) {
            object[id] = OriginalReturnSaleLoader::quantity(allocations_.at(id));
        }
        return object;
    }

private:
    struct Pair {
        BigInteger returned = 0;
        BigInteger refunded = 0;
    };
    // Each map grows together with the id list below it: an id stands in both, and once in the
    // list. Code that removes from one must remove from the other.
    std::map<std::string, Pair> lines_;
    std::vector<std::string> order_;
    std::map<std::string, BigInteger> allocations_;
    std::vector<std::string> allocationOrder_;
    BigInteger grandTotal_ = 0;
    // Added to by addLocalReturns alone, from the quotes that carry an account refund.
    BigInteger accountRefund_ = 0;
};

// Walks down three levels, from returns to their lines to their allocations, and each pass
// collects the ids by which the next one filters. The set given as confirmedIds is replaced with
// the returns counted here, in lower case.
void addConfirmedReturns(const SaleCatalogueSnapshot& snapshot, const MainStoreScope& scope,
                         const std::string& orderId, PriorReturns& prior, std::set<std::string>& confirmedIds) {
    std::set<std::string> returnIds;
    for (const Json& record : snapshot.records("pos.sale_returns")) {
        if (!memberIsSameId(record, "original_order_id", orderId) ||
            !memberIsSameId(record, "pharmacy_id", scope.pharmacyId()) ||
            !memberIsSameId(record, "branch_id", scope.branchId()) || !memberIs(record, "status", "CONFIRMED")) {
            continue;
        }
        const std::string id = stringField(record, "id");
        // Ids are lowered both when stored and when looked up, so records that write the same id
        // in different letter case still meet.
        returnIds.insert(lowerAscii(id));
        prior.addGrandTotal(stringField(record, "grand_total"));
    }
    std::set<std::string> lineIds;
    for (const Json& record : snapshot.records("pos.return_lines")) {
        // Lines carry no check of order, branch or status of their own. One that belongs to a
        // return skipped above drops out here, and its allocations drop out in the next pass.
        if (!returnIds.contains(lowerAscii(stringField(record, "sale_return_id")))) continue;
        prior.addLine(stringField(record, "original_order_line_id"), stringField(record, "sale_quantity"),
                      stringField(record, "line_total"));
        lineIds.insert(lowerAscii(stringField(record, "id")));
    }
    for (const Json& record : snapshot.records("pos.return_allocations")) {
        if (!lineIds.contains(lowerAscii(stringField(record, "return_line_id")))) continue;
        prior.addAllocation(stringField(record, "sale_allocation_id"), stringField(record, "base_unit_quantity"));
    }
    // Handed over last, because the line pass still reads this set and a move leaves it without
    // dependable contents.
    confirmedIds = std::move(returnIds);
}

// The outbox envelopes that may be returns, in local-sequence order. Only
// their bytes are searched: the envelopes were written by this Main's own
// canonical writer, which never escapes a letter, so every SALE_RETURN holds
// its type as plain text. The caller still checks the type it decodes.
std::vector<OperationEnvelope> possibleReturns(const StorageTransaction& transaction) {
    // The sequence is ordered as text, so the length goes first: 9 comes before 10, while plain
    // text order would put 10 before 9.
    auto rows = transaction.connection().prepare(
        "SELECT envelope FROM local_outbox WHERE instr(envelope,CAST('\"SALE_RETURN\"' AS BLOB))>0 "
        "ORDER BY length(local_sequence),local_sequence");
    std::vector<OperationEnvelope> envelopes;
    while (rows.step()) envelopes.push_back(OperationEnvelope::restore(rows.blob(0)));
    return envelopes;
}

// Adds the returns of this order that the outbox holds and the replica has not yet confirmed. A
// return can be in both places at once, and without the check against confirmedIds a quantity of 2
// taken back once would count as 4.
void addLocalReturns(const StorageTransaction& transaction, const MainStoreScope& scope, const std::string& orderId,
                     const std::set<std::string>& confirmedIds, PriorReturns& prior) {
    for (const OperationEnvelope& envelope : possibleReturns(transaction)) {
        const SupportedOperation& operation = envelope.operation();
        // The byte search may also find an envelope that merely contains the type somewhere in its
        // content, so the decoded type decides. Schema versions other than 2 and 3 are passed over
        // too.
        if (operation.operationType() != "SALE_RETURN" ||
            (operation.schemaVersion() != "2" && operation.schemaVersion() != "3")) {
            continue;
        }
        // An envelope of another pharmacy, branch or terminal stops the whole load instead of
        // being skipped. The test comes before the order id is compared, so it applies to returns
        // of other orders as well.
        if (envelope.pharmacyId() != scope.pharmacyId() || envelope.branchId() != scope.branchId() ||
            envelope.terminalId() != scope.terminalId()) {
            throw StateError("Original return owner scope differs");
        }
        const Json payload = envelope.payload();
        const Json& intent = objectField(payload, "intent");
        const Json& quote = objectField(payload, "quote");
        if (!memberIs(intent, "original_order_id", orderId)) continue;
        if (confirmedIds.contains(lowerAscii(stringField(intent, "return_id")))) continue;
        prior.addGrandTotal(stringField(quote, "grand_total"));
        if (const std::string* account = textMember(quote, "account_refund")) prior.addAccountRefund(*account);
        for (const Json& line : listField(quote, "lines")) {
            // A line without one of these texts ends the load with an exception, so the totals
            // cannot come out low because a line was left out.
            const auto text = [&](std::string_view key) {
                const std::string* value = textMember(line, key);
                if (value == nullptr) throw FormatException("Expected string " + std::string(key));
                return *value;
            };
            prior.addLine(text("original_order_line_id"), text("sale_quantity"), text("line_total"));
        }
        // The money and sale quantities came from the quote, but the allocations are taken from
        // the intent, under its own lines.
        for (const Json& line : listField(intent, "lines")) {
            for (const Json& allocation : listField(line, "allocations")) {
                const std::string* saleAllocation = textMember(allocation, "sale_allocation_id");
                if (saleAllocation == nullptr) throw FormatException("Expected string sale_allocation_id");
                prior.addAllocation(*saleAllocation, stringField(allocation, "base_unit_quantity"));
            }
        }
    }
}

// Compares what was sold with what came back, line by line. With 3 and 2 sold and 3 and 1
// returned, the first line passes and the second stops the loop, since 1 is below 2, so the order
// is partly returned. With no returned line the retained status stands.
std::string statusAfter(const Json& retained, const Json& approvalLines, const PriorReturns& prior) {
    if (!prior.anyLine()) return stringField(retained, "status");
    // Something was returned but there is no sold quantity to measure it against. The loop below
    // would run zero times and report a full return.
    if (approvalLines.empty()) return "RETURNED_PARTIALLY";
    for (const Json& line : approvalLines) {
        if (prior.returned(stringField(line, "id")) < quantityUnits(stringField(line, "sale_quantity"))) {
            return "RETURNED_PARTIALLY";
        }
    }
    return "RETURNED_FULLY";
}

// Gives the whole price of the delivery fee, not a share of it, when the fee is above zero and the
// display settings turn its refund on. Missing settings count as off.
std::optional<std::string> feeRefund(SqliteConnection& db, const MainStoreScope& scope, const Json& order) {
    const std::optional<DeliveryFee> fee = DeliveryFee::of(order);
    if (!fee || Money(fee->price()).units() <= 0) return std::nullopt;
    const std::optional<Json> display = readMainDisplay(db, scope);
    if (!display || !memberIsTrue(*display, "refund_delivery_fee_on_returns")) return std::nullopt;
    return fee->price();
}

}  // namespace

OriginalReturnSale::OriginalReturnSale(std::string orderId, std::string status, std::string grandTotal,
                                       std::string capturedTotal, std::string priorGrandTotal, std::string data,
                                       std::optional<std::string> deliveryFeeRefund)
    : orderId_(std::move(orderId)), status_(std::move(status)), grandTotal_(std::move(grandTotal)),
      capturedTotal_(std::move(capturedTotal)), priorGrandTotal_(std::move(priorGrandTotal)), data_(std::move(data)),
      deliveryFeeRefund_(std::move(deliveryFeeRefund)) {}

// Parses the stored text again at each call, so a caller that needs several members does better to
// keep the result.
Json OriginalReturnSale::data() const { return syncObject(data_); }

// The entries are copied out, because the decoded document they sit in ends with this call.
std::vector<Json> OriginalReturnSale::lines() const {
    const Json decoded = data();
    const Json& list = objectListField(decoded, "lines");
    return {list.begin(), list.end()};
}

std::vector<Json> OriginalReturnSale::payments() const {
    const Json decoded = data();
    // An absent or null list means no payments, which lines() does not allow for its own list.
    if (isAbsentOrNull(decoded, "payments")) return {};
    const Json& list = objectListField(decoded, "payments");
    return {list.begin(), list.end()};
}

// The intent is taken by value, so the coroutine frame holds its own copy and does not depend on
// the caller's argument while it is suspended.
QCoro::Task<OriginalReturnSale> OriginalReturnSaleLoader::load(PaidReturnIntent intent) {
    co_return co_await loadOrder(stringField(intent.toJson(), "original_order_id"));
}

QCoro::Task<OriginalReturnSale> OriginalReturnSaleLoader::loadOrder(std::string orderId) {
    // The order id is copied into the job, but the loader is captured by pointer, so it must
    // outlive the awaited read.
    auto job = [this, orderId](StorageTransaction& transaction) { return loadIn(transaction, orderId); };
    co_return co_await storage_.read(std::move(job));
}

// Throws UnsupportedError when the order is no longer retained, and StateError when it is retained
// but its approval cannot be recovered or turns out to be another type of operation.
OriginalReturnSale OriginalReturnSaleLoader::loadIn(const StorageTransaction& transaction,
                                                    const std::string& orderId) const {
    const std::optional<Json> retained = RetainedCommercialEvidence::orderForReturn(transaction, orderId);
    if (!retained) {
        throw UnsupportedError(
            "Original sale beyond retained Main documents requires a documented online lookup integration");
    }
    const Json& receipt = objectField(*retained, "receipt");
    const Json& order = objectField(receipt, "order");
    // The retained order names its approval by actor and request id. The sold lines and
    // allocations are taken from that command's payload, while the payments and totals come from
    // the receipt.
    const std::optional<StoredLocalResult> approval = transaction.recover(
        stringField(*retained, "approval_actor"), stringField(*retained, "approval_request_id"));
    if (!approval || approval->envelope().operation().operationType() != "ORDER_APPROVAL") {
        throw StateError("Original Main approval/allocations required");
    }
    const Json payload = approval->envelope().payload();
    const Json lines = memberOrNull(payload, "lines");
    const Json allocations = memberOrNull(payload, "allocations");

    const MainStoreScope& scope = storage_.scope();
    const SaleCatalogueSnapshot snapshot = LocalSaleCatalogue(storage_).snapshotInTransaction(transaction);
    PriorReturns prior;
    std::set<std::string> confirmedIds;
    addConfirmedReturns(snapshot, scope, orderId, prior, confirmedIds);
    addLocalReturns(transaction, scope, orderId, confirmedIds, prior);

    // Lines that are not an array count as empty for the status alone. The data below keeps the
    // value as the payload gave it.
    const Json approvalLines = lines.is_array() ? lines : Json::array();
    std::string status = statusAfter(*retained, approvalLines, prior);
    std::optional<std::string> fee = feeRefund(transaction.connection(), scope, order);

    Json payments = Json::array();
    // A missing list, or one that is not an array, becomes an empty array, and entries that are
    // not objects are left out, so readers of the payments can expect objects.
    if (const Json* list = findMember(receipt, "payments"); list != nullptr && list->is_array()) {
        for (const Json& payment : *list) {
            if (payment.is_object()) payments.push_back(payment);
        }
    }
    const Json data{{"lines", lines},
                    {"allocations", allocations},
                    {"prior_lines", prior.linesJson()},
                    {"prior_allocations", prior.allocationsJson()},
                    {"payments", payments},
                    {"prior_account_refund", moneyText(prior.accountRefund())}};
    return OriginalReturnSale(orderId, std::move(status), stringField(order, "grand_total"),
                              stringField(receipt, "captured_total"), moneyText(prior.grandTotal()),
                              WireJson::javascript(data), std::move(fee));
}

std::string OriginalReturnSaleLoader::quantity(const BigInteger& units) { return Quantity::fromUnits(units).toWire(); }

}  // namespace tovera
