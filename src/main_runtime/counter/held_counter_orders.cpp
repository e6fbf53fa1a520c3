#include "main_runtime/counter/held_counter_orders.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "main_runtime/data/sales_records.h"

namespace tovera {
namespace {

OrderSyncStatus statusOf(const std::map<std::string, OrderSyncStatus>& statuses, const std::string& orderId) {
    const auto found = statuses.find(orderId);
    return found == statuses.end() ? OrderSyncStatus{} : found->second;
}

// Of a table whose name is written here; 0 when it is empty.
std::int64_t highestRowid(SqliteConnection& db, std::string_view table) {
    auto highest = db.prepare("SELECT coalesce(max(rowid),0) FROM " + std::string(table));
    highest.step();
    return highest.int64(0);
}

bool foreignKeysOn(SqliteConnection& db) {
    auto pragma = db.prepare("PRAGMA foreign_keys");
    return pragma.step() && pragma.int64(0) == 1;
}

}  // namespace

// What may have moved among the orders since the last kept read, as the
// connection's journal of row writes tells it.
struct HeldCounterOrders::Moves {
    // Every rowid of local_documents written, and the orders stored at them now.
    std::vector<std::int64_t> documentRowids;
    std::vector<LocalDocument> documents;
    // The orders that results stored since name.
    std::set<std::string> named;

    // None when the journal does not tell every move, or when some move reaches orders it cannot name:
    // a receipt, or a result or operation stored before the last read. A new operation is joined only by
    // results stored after it while foreign keys hold, so those name every order it reaches.
    static std::optional<Moves> since(SqliteConnection& db, const HeldCounterOrders& held) {
        const auto documents = db.rowsWrittenSince(held.mark_, "local_documents");
        const auto results = db.rowsWrittenSince(held.mark_, "local_requests");
        const auto operations = db.rowsWrittenSince(held.mark_, "local_outbox");
        const auto receipts = db.rowsWrittenSince(held.mark_, "local_cloud_receipts");
        if (!documents || !results || !operations || !receipts || !receipts->empty()) return std::nullopt;
        const auto earlier = [](const std::vector<std::int64_t>& rowids, std::int64_t last) {
            return !rowids.empty() && rowids.front() <= last;
        };
        if (earlier(*results, held.lastResult_) || earlier(*operations, held.lastOperation_)) return std::nullopt;
        if (!operations->empty() && !foreignKeysOn(db)) return std::nullopt;

        Moves moves{*documents, SalesRecords(db).ordersAt(*documents), {}};
        auto named = db.prepare("SELECT json_extract(result_json,'$.order_id') FROM local_requests "
                                "WHERE rowid=? AND json_type(result_json,'$.order_id')='text'");
        for (const std::int64_t rowid : *results) {
            named.bindInt64(1, rowid);
            if (named.step()) moves.named.insert(named.text(0));
            named.reset();
        }
        return moves;
    }
};

std::vector<CounterOrder> HeldCounterOrders::of(SqliteConnection& db, const CounterOrderChoice& choice,
                                                const Make& make) {
    // Inside a write the rows may yet be rolled back: made on a holder of their own, then dropped.
    HeldCounterOrders unkept;
    HeldCounterOrders& held = db.inWriteTransaction() ? unkept : db.attached<HeldCounterOrders>();
    const ConnectionStamp stamp = ConnectionStamp::of(db);
    if (held.stamp_ == stamp && held.choice_ == choice) return held.rows_;

    const CounterReadInputs catalogue = CounterReadInputs::of(db).first;
    const SqliteConnection::WriteMark mark = db.writeMark();
    const bool movesKnown = held.stamp_ && held.stamp_->otherCommits == stamp.otherCommits &&
                            held.choice_ == choice && !choice.businessDate && held.catalogue_ == catalogue;
    // Forgotten first, so a failing make leaves nothing stale behind: after it every row is made again.
    held.stamp_.reset();
    held.choice_.reset();
    if (held.catalogue_ != catalogue) held.byId_.clear();
    held.catalogue_.reset();
    try {
        if (!movesKnown || !held.readMoved(db, make)) held.readAll(db, choice, make);
    } catch (...) {
        held.byId_.clear();
        throw;
    }
    held.mark_ = mark;
    held.lastResult_ = highestRowid(db, "local_requests");
    held.lastOperation_ = highestRowid(db, "local_outbox");
    held.catalogue_ = catalogue;
    held.choice_ = choice;
    held.stamp_ = stamp;
    return held.rows_;
}

void HeldCounterOrders::readAll(SqliteConnection& db, const CounterOrderChoice& choice, const Make& make) {
    const SalesRecords records(db);
    const std::vector<LocalDocument> stored =
        choice.businessDate ? records.ordersOfDayNewestFirst(*choice.businessDate, choice.shownId)
                            : records.ordersNewestFirst();
    std::vector<std::string> storedIds;
    for (const LocalDocument& document : stored) storedIds.push_back(document.id);
    const std::map<std::string, OrderSyncStatus> statuses = choice.businessDate
                                                                ? OrderSyncStatusReader::ofInTransaction(db, storedIds)
                                                                : OrderSyncStatusReader::allInTransaction(db);
    std::unordered_map<std::string, Row> made = std::move(byId_);
    byId_.clear();
    listed_.clear();
    rows_.clear();
    rows_.reserve(stored.size());
    for (const LocalDocument& document : stored) {
        if (const auto kept = made.find(document.id); kept != made.end()) byId_.insert(made.extract(kept));
        rows_.push_back(rowOf(document, statusOf(statuses, document.id), make));
        listed_.insert_or_assign(document.rowid, document.id);
    }
    // A day's read keeps the other days' rows for the next read of every order, which drops those gone.
    if (choice.businessDate) byId_.merge(made);
}

bool HeldCounterOrders::readMoved(SqliteConnection& db, const Make& make) {
    const std::optional<Moves> moves = Moves::since(db, *this);
    if (!moves) return false;
    std::map<std::int64_t, const LocalDocument*> storedAt;
    for (const LocalDocument& document : moves->documents) {
        // An order stored again at another place is left to a full read, which lists it there.
        if (const auto kept = byId_.find(document.id); kept != byId_.end() && kept->second.rowid != document.rowid) {
            return false;
        }
        storedAt.emplace(document.rowid, &document);
    }
    // So is a listed order whose place no longer holds it.
    for (const std::int64_t rowid : moves->documentRowids) {
        const auto listed = listed_.find(rowid);
        if (listed == listed_.end()) continue;
        const auto stored = storedAt.find(rowid);
        if (stored == storedAt.end() || stored->second->id != listed->second) return false;
    }

    std::vector<std::string> movedIds(moves->named.begin(), moves->named.end());
    for (const LocalDocument& document : moves->documents) movedIds.push_back(document.id);
    const std::map<std::string, OrderSyncStatus> statuses = OrderSyncStatusReader::ofInTransaction(db, movedIds);
    for (const LocalDocument& document : moves->documents) {
        listed_.insert_or_assign(document.rowid, document.id);
        rowOf(document, statusOf(statuses, document.id), make);
    }
    for (const std::string& id : moves->named) {
        const auto kept = byId_.find(id);
        if (kept == byId_.end() || storedAt.contains(kept->second.rowid)) continue;
        rowOf({id, kept->second.rawJson, kept->second.rowid}, statusOf(statuses, id), make);
    }
    rows_.clear();
    rows_.reserve(listed_.size());
    for (const auto& [rowid, id] : listed_) rows_.push_back(byId_.at(id).row);
    return true;
}

const CounterOrder& HeldCounterOrders::rowOf(const LocalDocument& document, OrderSyncStatus sync, const Make& make) {
    const auto kept = byId_.find(document.id);
    if (kept != byId_.end() && kept->second.rawJson == document.rawJson && kept->second.sync == sync) {
        kept->second.rowid = document.rowid;
        return kept->second.row;
    }
    CounterOrder row = make(document, sync);
    return byId_.insert_or_assign(document.id, Row{document.rowid, document.rawJson, sync, std::move(row)})
        .first->second.row;
}

}  // namespace tovera
