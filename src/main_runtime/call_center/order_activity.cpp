// The call-centre list of the Main's screen, read from the worker's journal.
#include "main_runtime/call_center/order_worker.h"

#include <algorithm>
#include <memory>

#include "main_runtime/sales/local_catalogue.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/sync_store.h"
#include "protocol/core/decode.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"

namespace tovera {
namespace {

// Takes the currency from the catalogue record of the scope's own pharmacy. EGP stands in when
// there is no catalogue, no matching record or no text code in it.
std::string currencyOf(const SaleCatalogueSnapshot* catalogue) {
    if (catalogue == nullptr) return "EGP";
    for (const Json& pharmacy : catalogue->records("identity.pharmacies")) {
        if (!memberIsSameId(pharmacy, "id", catalogue->scope().pharmacyId())) continue;
        if (const std::string* code = textMember(pharmacy, "currency_code")) return *code;
    }
    return "EGP";
}

// The amounts are read outside the try, so an exception there leaves activity() and fails the
// whole list. Names and unit come from the catalogue, and a failure there costs only the texts not
// yet read.
CallCenterOrderItem itemOf(const SaleCatalogueSnapshot* catalogue, const Json& line) {
    CallCenterOrderItem item{.name = "",
                             .nameAr = std::nullopt,
                             .quantity = stringField(line, "sale_quantity"),
                             .total = stringField(line, "line_total"),
                             .unit = ""};
    std::optional<std::string> unit;
    if (catalogue != nullptr) {
        // A product the catalogue cannot resolve is logged and the line is still listed. What was
        // set before the exception stays, so a failed unit lookup keeps the name already found.
        try {
            const std::string unitId = stringField(line, "packaging_unit_id");
            const SaleCatalogueLine sold = catalogue->line(stringField(line, "branch_batch_stock_id"), unitId);
            const Json product = sold.product();
            item.name = catalogue->productNames().english(product).value_or("");
            item.nameAr = catalogue->productNames().arabic(product);
            if (const std::optional<Json> record = catalogue->recordById(unitId)) {
                unit = textOrNone(*record, "display_name");
            }
        } catch (const std::exception& failure) {
            logFailure("order_worker", failure);
        }
    }
    // The unit code stored with the sale line covers a missing catalogue, a failed lookup and a
    // record without a display name.
    item.unit = unit ? *unit : stringField(line, "sale_unit_code_snapshot");
    return item;
}

}  // namespace

// Everything is read in one job given to the storage, so entries, decisions and receipts come from
// the same transaction. The records hold copies, which lets them outlive it.
QCoro::Task<std::vector<CallCenterOrderRecord>> MainCallCenterOrderWorker::activity() {
    auto job = [this](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        // Built in place: the snapshot cannot be moved. None before a catalogue is installed.
        std::unique_ptr<const SaleCatalogueSnapshot> installed;
        // A StateError is taken as no catalogue: the list is still built, with EGP, empty names
        // and the stored unit codes. Other exceptions end the call.
        try {
            installed.reset(new SaleCatalogueSnapshot(LocalSaleCatalogue(storage_).snapshotInTransaction(transaction)));
        } catch (const StateError&) {
        }
        const SaleCatalogueSnapshot* catalogue = installed.get();
        const std::string currency = currencyOf(catalogue);
        std::vector<CallCenterOrderRecord> records;
        for (const CallCenterOrderEntry& entry : journal_.entries(db)) {
            CallCenterOrderRecord record;
            record.ofThisSession = entry.sessionId == sessionId();
            record.receiptStatus = "NOT_RECEIVED";
            // Without a decision the record keeps an empty decisionType and NOT_RECEIVED; a
            // decision whose receipt has not come has its type but the same status.
            if (const std::optional<Json> decision = journal_.decision(db, entry.view.id())) {
                const std::string operationId = stringField(*decision, "operation_id");
                record.decisionType = stringField(*decision, "operation_type");
                if (const std::optional<BundleReceipt> receipt = SyncStore::receiptInTransaction(db, operationId)) {
                    record.receiptStatus = receipt->status();
                }
            }
            const Json commercial = entry.prepared.order.toJson();
            const Json& order = objectField(commercial, "order");
            record.orderNumber = stringField(order, "order_number");
            record.grandTotal = stringField(order, "grand_total");
            record.orderType = entry.view.intent().orderType();
            const Json& lines = listField(commercial, "lines");
            record.lineCount = static_cast<int>(lines.size());
            // Kept in a local because customer points into it; calling findMember on a temporary
            // would leave the pointer dangling.
            const Json view = entry.view.toJson();
            const Json* customer = findMember(view, "customer");
            if (customer != nullptr && customer->is_object()) {
                record.customerName = textOrNone(*customer, "name");
                record.customerPhone = textOrNone(*customer, "phone_normalized");
            }
            record.currencyCode = currency;
            for (const Json& line : lines) record.items.push_back(itemOf(catalogue, line));
            records.push_back(std::move(record));
        }
        // entries() gives ascending document ids, so the list ends up in descending id order.
        std::reverse(records.begin(), records.end());
        return records;
    };
    co_return co_await storage_.serialized(std::move(job));
}

}  // namespace tovera
