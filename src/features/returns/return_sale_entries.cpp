/*
 * Builds the JSON shown for a sale by joining the stored order, the payload of its approval
 * command and the sale catalogue. `full` keeps one result for each order and leaves the work to
 * `build`, which checks the order, recovers the command and only then asks for the catalogue.
 * `namedLine` adds product words to the lines and `LotWords` adds batch and expiry to the
 * allocations. The storage and the transaction are held by reference, so both must outlive the
 * object.
 */
#include "features/returns/return_sale_entries.h"

#include <exception>
#include <vector>

#include "main_runtime/data/sales_records.h"
#include "main_runtime/returns/listed_return_orders.h"
#include "main_runtime/sales/local_catalogue.h"
#include "main_runtime/sales/order_payments.h"
#include "main_runtime/sales/sale_catalogue.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/stored_local_result.h"
#include "protocol/core/decode.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/json_text.h"
#include "protocol/core/members.h"

namespace tovera {

namespace {

constexpr const char* kLogTag = "main_paid_return_backend";

Json paymentEntry(const OrderPaymentLine& line) {
    Json entry{{"name", textOrNull(line.name)},
               {"method", textOrNull(line.method)},
               {"amount", line.amount},
               {"percent", textOrNull(line.percent)},
               {"id", textOrNull(line.captureId)}};
    // The "credit" key appears only for a line with a credit kind; the other texts are written as
    // null when absent.
    if (line.creditKind) entry["credit"] = *line.creditKind;
    return entry;
}

// Lot id to what the screen shows of it: its batch number and expiry.
class LotWords {
public:
    // Indexes three record sets by id, so that a lot leads to its branch stock, the stock to its
    // manufacturing batch, and the batch to its number. Records without the ids they need are
    // skipped.
    explicit LotWords(const SaleCatalogueSnapshot& snapshot) {
        for (const Json& batch : snapshot.records("catalog.manufacturing_batches")) {
            if (const std::string* id = textMember(batch, "id")) batches_[*id] = memberOrNull(batch, "batch_number");
        }
        for (const Json& stock : snapshot.records("inventory.branch_batch_stocks")) {
            const std::string* id = textMember(stock, "id");
            const std::string* batch = textMember(stock, "manufacturing_batch_id");
            if (id != nullptr && batch != nullptr) stocks_[*id] = *batch;
        }
        for (const Json& lot : snapshot.records("inventory.inventory_lots")) {
            if (const std::string* id = textMember(lot, "id")) lots_[*id] = lot;
        }
    }

    Json named(Json allocation) const {
        const std::string* lotId = textMember(allocation, "inventory_lot_id");
        if (lotId == nullptr) return allocation;
        const auto lot = lots_.find(*lotId);
        // An allocation whose lot is not in the snapshot goes back unchanged, without a batch
        // number or an expiry.
        if (lot == lots_.end()) return allocation;
        const std::string* stockId = textMember(lot->second, "branch_batch_stock_id");
        const auto stock = stockId != nullptr ? stocks_.find(*stockId) : stocks_.end();
        const auto batch = stock != stocks_.end() ? batches_.find(stock->second) : batches_.end();
        // A break anywhere in the chain from lot to stock to batch only leaves out the batch
        // number; the expiry comes from the lot itself and is still set.
        if (batch != batches_.end() && !batch->second.is_null()) allocation["batch_number"] = batch->second;
        // A lot whose expiry is known to the month shows the value as it was first given; any
        // other shows the effective date.
        allocation["expiry"] = memberIs(lot->second, "expiry_precision", "MONTH")
                                   ? memberOrNull(lot->second, "original_expiry_value")
                                   : memberOrNull(lot->second, "effective_expiry_date");
        return allocation;
    }

private:
    std::map<std::string, Json> batches_;
    std::map<std::string, std::string> stocks_;
    std::map<std::string, Json> lots_;
};

Json namedLine(const SaleCatalogueSnapshot& snapshot, Json line) {
    // A line that cannot be named is logged and still returned, so one product does not cost the
    // whole sale. It keeps what was set before the failure: when the unit name throws, the product
    // names are already in place.
    try {
        const SaleCatalogueLine sold =
            snapshot.line(stringField(line, "branch_batch_stock_id"), stringField(line, "packaging_unit_id"));
        const Json product = sold.product();
        const ProductNames& names = snapshot.productNames();
        line["name"] = textOrNull(names.english(product));
        if (const std::optional<std::string> arabic = names.arabic(product)) line["name_ar"] = *arabic;
        line["unit_name"] = textOrNull(sold.unitName());
    } catch (const std::exception&) {
        logFailure(kLogTag, std::current_exception());
    }
    return line;
}

// Entries of the payments list that are not objects are dropped, and a missing list counts as
// empty. The grand total goes along as text, "0" when the receipt has none.
Json paymentLines(const Json& receipt) {
    const Json& receiptOrder = memberOrNull(receipt, "order");
    std::vector<Json> payments;
    if (const Json* list = findMember(receipt, "payments"); list != nullptr && list->is_array()) {
        for (const Json& payment : *list) {
            if (payment.is_object()) payments.push_back(payment);
        }
    }
    const Json* grand = receiptOrder.is_object() ? findMember(receiptOrder, "grand_total") : nullptr;
    Json shown = Json::array();
    for (const OrderPaymentLine& line : orderPaymentLines(payments, grand != nullptr ? jsonValueText(*grand) : "0")) {
        shown.push_back(paymentEntry(line));
    }
    return shown;
}

}  // namespace

// The catalogue snapshot lives only inside the transaction; the lots' words are indexed from it once.
class ReturnSaleEntries::Catalogue {
public:
    Catalogue(MainStorage& storage, const StorageTransaction& transaction)
        : snapshot(LocalSaleCatalogue(storage).snapshotInTransaction(transaction)), lots(snapshot) {}

    // Must stay declared before `lots`: members are initialised in this order, and the lots are
    // indexed from the finished snapshot.
    const SaleCatalogueSnapshot snapshot;
    const LotWords lots;
};

ReturnSaleEntries::ReturnSaleEntries(MainStorage& storage, const StorageTransaction& transaction)
    : storage_(storage), transaction_(transaction) {}

// Defined here because `Catalogue` is complete only in this source file, and destroying the
// unique_ptr needs the complete type.
ReturnSaleEntries::~ReturnSaleEntries() = default;

const ReturnSaleEntries::Catalogue& ReturnSaleEntries::catalogue() {
    if (!catalogue_) catalogue_ = std::make_unique<Catalogue>(storage_, transaction_);
    return *catalogue_;
}

// An order that gives nothing is remembered too and is not looked up again, but one whose build
// throws is not. The returned reference stays valid while later orders are added, since inserting
// into a std::map moves no entries.
const std::optional<Json>& ReturnSaleEntries::full(const std::string& orderId) {
    if (const auto found = built_.find(orderId); found != built_.end()) return found->second;
    return built_.emplace(orderId, build(orderId)).first->second;
}

std::optional<Json> ReturnSaleEntries::build(const std::string& orderId) {
    const std::optional<std::string> document = SalesRecords(transaction_.connection()).order(orderId);
    if (!document) return std::nullopt;
    const Json order = syncObject(*document);
    const std::string* status = textMember(order, "status");
    if (status == nullptr || !isOneOf(*status, {"CLOSED", "RETURNED_PARTIALLY", "RETURNED_FULLY"})) return std::nullopt;
    const Json& receipt = objectField(order, "receipt");
    const std::string actor = stringField(order, "approval_actor");
    const std::string requestId = stringField(order, "approval_request_id");
    // The order names its approval by actor and request id; the lines and lots are taken from the
    // payload of that command, not from the order document.
    const std::optional<StoredLocalResult> approval = transaction_.recover(actor, requestId);
    if (!approval) return std::nullopt;
    const Json payload = approval->envelope().payload();
    if (!payload.is_object()) throw FormatException("Expected object payload");

    // Asked for only after the checks above, so orders that give nothing never cause the catalogue
    // to be read.
    const Catalogue& named = catalogue();
    Json lines = Json::array();
    if (const Json* list = findMember(payload, "lines"); list != nullptr && list->is_array()) {
        // Lines that are not objects are copied as they are, which keeps the count and order of
        // the payload.
        for (const Json& line : *list) lines.push_back(line.is_object() ? namedLine(named.snapshot, line) : line);
    }
    Json allocations = Json::array();
    if (const Json* list = findMember(payload, "allocations"); list != nullptr && list->is_array()) {
        for (const Json& allocation : *list) {
            allocations.push_back(allocation.is_object() ? named.lots.named(allocation) : allocation);
        }
    }
    return Json{{"id", orderId},          {"status", *status},          {"order", memberOrNull(receipt, "order")},
                {"lines", std::move(lines)}, {"allocations", std::move(allocations)}, {"payments", paymentLines(receipt)}};
}

Json ReturnSaleEntries::listed(const ListedReturnOrder& order) {
    Json shown = nullptr;
    // A sale without a receipt order has "order" null, while one whose receipt order lacks number
    // and date has an empty object.
    if (order.receiptOrder) {
        shown = Json::object();
        if (order.orderNumber) shown["order_number"] = *order.orderNumber;
        if (order.businessDate) shown["business_date"] = *order.businessDate;
    }
    return Json{{"id", order.id}, {"status", order.status}, {"order", std::move(shown)}};
}

}  // namespace tovera
