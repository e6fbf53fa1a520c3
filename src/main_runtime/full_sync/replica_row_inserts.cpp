/*
 * Reserves a run of rowids for each dataset up front, then writes each page with one multi-row
 * insert at the head of its dataset's run. The insert skips keys already present, so comparing the
 * change count with the page size shows whether a second pass is needed. That pass finds the
 * rowids left empty and puts the newer text in the kept rows' places. The runs are computed once,
 * from the table's highest rowid at construction, so the order holds only while nothing else adds
 * rows to the table.
 */
#include "main_runtime/full_sync/replica_row_inserts.h"

#include <utility>

#include "main_runtime/full_sync/checkpoint_datasets.h"
#include "main_runtime/full_sync/checkpoint_record_conflict.h"
#include "main_runtime/storage/batched_rows.h"
#include "protocol/core/decode.h"
#include "protocol/full_sync/checkpoint_manifest.h"

namespace tovera {

namespace {

// Parameters bound per row; must match the tuple in insertSql. The page's row at index 2 binds
// parameters 11 to 15.
constexpr int kColumns = 5;

// The aggregate gives one row even for an empty table, where the result is 1.
std::int64_t firstFreeRowid(SqliteConnection& db) {
    auto last = db.prepare("SELECT ifnull(max(rowid),0)+1 FROM local_replica_rows");
    last.step();
    return last.int64(0);
}

// One statement for the page: a statement journal and a statement run per
// page, not per row. A key inserted before is left out, its rowid left free.
// Nothing is returned: RETURNING would gather the page's rowids in a table of its own.
std::string insertSql(std::size_t rows) {
    return "INSERT INTO local_replica_rows(rowid,checkpoint_id,kind,record_key,raw_json) VALUES " +
           valueTuples("(?,?,?,?,?)", rows) + " ON CONFLICT DO NOTHING";
}

// Which of the `count` rowids from `first` hold a row.
std::vector<bool> takenRowids(SqliteConnection& db, std::int64_t first, std::size_t count) {
    auto taken = db.prepare("SELECT rowid FROM local_replica_rows WHERE rowid BETWEEN ? AND ?");
    // BETWEEN takes in both ends, hence the -1: three rows from 101 are 101 to 103.
    taken.bindInt64(1, first).bindInt64(2, first + static_cast<std::int64_t>(count) - 1);
    std::vector<bool> rows(count, false);
    while (taken.step()) rows[static_cast<std::size_t>(taken.int64(0) - first)] = true;
    return rows;
}

}  // namespace

// Credit and loyalty pages get no run here. With the table ending at rowid 10 and pages A 100, B
// 50, A 30, A runs from 11 to 140 and B starts at 141.
ReplicaRowInserts::ReplicaRowInserts(SqliteConnection& db, std::string checkpointId,
                                     const std::vector<CheckpointPageDescriptor>& pages)
    : db_(db), checkpointId_(std::move(checkpointId)) {
    std::vector<std::string> order;
    std::map<std::string, std::int64_t, std::less<>> declared;
    for (const CheckpointPageDescriptor& page : pages) {
        if (CheckpointDatasets::isCredit(page.kind()) || CheckpointDatasets::isLoyalty(page.kind())) continue;
        const auto [rows, added] = declared.try_emplace(page.kind(), 0);
        if (added) order.push_back(page.kind());
        rows->second += page.count();
    }
    std::int64_t start = firstFreeRowid(db);
    for (const std::string& dataset : order) {
        next_.emplace(dataset, start);
        start += declared.at(dataset);
    }
}

void ReplicaRowInserts::putPage(const std::string& dataset, const std::vector<std::string>& keys,
                                const std::vector<std::string>& texts, const SameRecord& same) {
    if (keys.empty()) return;
    // The dataset must be one the constructor gave a run; there is no entry for another.
    std::int64_t& next = next_.find(dataset)->second;
    const std::int64_t first = next;
    // Moves on by the whole page, skipped rows included, so a repeated key leaves a gap in the
    // rowids and later rows keep their order.
    next += static_cast<std::int64_t>(keys.size());
    auto insert = db_.prepare(insertSql(keys.size()));
    for (std::size_t at = 0; at < keys.size(); ++at) {
        const int column = static_cast<int>(at) * kColumns;
        insert.bindInt64(column + 1, first + static_cast<std::int64_t>(at))
            .bindText(column + 2, checkpointId_)
            .bindText(column + 3, dataset)
            .bindText(column + 4, keys[at])
            .bindText(column + 5, texts[at]);
    }
    insert.run();
    // Nearly every page meets no key twice.
    if (db_.changes() == static_cast<std::int64_t>(keys.size())) return;
    // A key repeated within the page is skipped too. Working through the gaps in page order leaves
    // the last text given for a key.
    const std::vector<bool> inserted = takenRowids(db_, first, keys.size());
    for (std::size_t at = 0; at < keys.size(); ++at) {
        if (inserted[at]) continue;
        replaceKept(dataset, keys[at], texts[at], [&](const Json& kept) { return same(at, kept); });
    }
}

void ReplicaRowInserts::replaceKept(const std::string& dataset, const std::string& key, const std::string& text,
                                    const std::function<bool(const Json& kept)>& same) {
    auto kept = db_.prepare("SELECT rowid,raw_json FROM local_replica_rows WHERE checkpoint_id=? AND kind=? AND "
                            "record_key=?");
    kept.bindText(1, checkpointId_).bindText(2, dataset).bindText(3, key);
    kept.step();
    const std::int64_t rowid = kept.int64(0);
    const std::string keptText = kept.text(1);
    kept.reset();
    // Thrown before the delete, so a refused record leaves the kept row as it was.
    if (!same(parseJsonText(keptText))) throw CheckpointRecordConflict();
    // The insert ignores conflicts, so without this delete it would silently leave the old text.
    // Reusing the rowid keeps the row's place in the order.
    db_.prepare("DELETE FROM local_replica_rows WHERE rowid=?").bindInt64(1, rowid).run();
    db_.prepare(insertSql(1))
        .bindInt64(1, rowid)
        .bindText(2, checkpointId_)
        .bindText(3, dataset)
        .bindText(4, key)
        .bindText(5, text)
        .run();
}

}  // namespace tovera
