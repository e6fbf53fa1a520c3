#include "main_runtime/counter/held_counter_orders.h"

#include <map>
#include <utility>

#include "main_runtime/data/sales_records.h"

namespace tovera {
namespace {

OrderSyncStatus statusOf(const std::map<std::string, OrderSyncStatus>& statuses, const std::string& orderId) {
    const auto found = statuses.find(orderId);
    return found == statuses.end() ? OrderSyncStatus{} : found->second;
}

}  // namespace

std::vector<CounterOrder> HeldCounterOrders::of(SqliteConnection& db, const CounterOrderChoice& choice,
                                                const Make& make) {
    // Inside a write the rows may yet be rolled back: made on a holder of their own, then dropped.
    HeldCounterOrders unkept;
    HeldCounterOrders& held = db.inWriteTransaction() ? unkept : db.attached<HeldCounterOrders>();
    const ConnectionStamp stamp = ConnectionStamp::of(db);
    if (held.stamp_ == stamp && held.choice_ == choice) return held.rows_;

    const CounterReadInputs catalogue = CounterReadInputs::of(db).first;
    // Forgotten first, so a failing make leaves nothing stale behind.
    held.stamp_.reset();
    held.choice_.reset();
    if (held.catalogue_ != catalogue) held.byId_.clear();
    held.catalogue_.reset();
    const SalesRecords records(db);
    const std::vector<LocalDocument> stored =
        choice.businessDate ? records.ordersOfDayNewestFirst(*choice.businessDate, choice.shownId)
                            : records.ordersNewestFirst();
    std::vector<std::string> storedIds;
    for (const LocalDocument& document : stored) storedIds.push_back(document.id);
    const std::map<std::string, OrderSyncStatus> statuses = choice.businessDate
                                                                ? OrderSyncStatusReader::ofInTransaction(db, storedIds)
                                                                : OrderSyncStatusReader::allInTransaction(db);
    std::unordered_map<std::string, Row> made = std::move(held.byId_);
    held.byId_.clear();
    std::unordered_map<std::string, Row> byId;
    std::vector<CounterOrder> rows;
    rows.reserve(stored.size());
    for (const LocalDocument& document : stored) {
        OrderSyncStatus sync = statusOf(statuses, document.id);
        const auto kept = made.find(document.id);
        if (kept != made.end() && kept->second.rawJson == document.rawJson && kept->second.sync == sync) {
            rows.push_back(kept->second.row);
        } else {
            rows.push_back(make(document, sync));
        }
        byId.insert_or_assign(document.id, Row{document.rawJson, sync, rows.back()});
    }
    // A day's read keeps the other days' rows for the next read of every order, which drops those gone.
    if (choice.businessDate) byId.merge(made);
    held.byId_ = std::move(byId);
    held.rows_ = rows;
    held.catalogue_ = catalogue;
    held.choice_ = choice;
    held.stamp_ = stamp;
    return rows;
}

}  // namespace tovera
