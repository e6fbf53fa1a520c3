#include "main_runtime/full_sync/replica_row_inserts.h"

#include <utility>

#include "main_runtime/full_sync/checkpoint_datasets.h"
#include "main_runtime/full_sync/checkpoint_record_conflict.h"
#include "protocol/core/decode.h"
#include "protocol/full_sync/checkpoint_manifest.h"

namespace tovera {

namespace {

std::int64_t firstFreeRowid(SqliteConnection& db) {
    auto last = db.prepare("SELECT ifnull(max(rowid),0)+1 FROM local_replica_rows");
    last.step();
    return last.int64(0);
}

}  // namespace

ReplicaRowInserts::ReplicaRowInserts(SqliteConnection& db, std::string checkpointId,
                                     const std::vector<CheckpointPageDescriptor>& pages)
    : db_(db),
      checkpointId_(std::move(checkpointId)),
      insert_(db.prepare("INSERT INTO local_replica_rows(rowid,checkpoint_id,kind,record_key,raw_json) "
                         "VALUES(?,?,?,?,?) ON CONFLICT DO NOTHING")),
      kept_(db.prepare("SELECT rowid,raw_json FROM local_replica_rows WHERE checkpoint_id=? AND kind=? AND "
                       "record_key=?")),
      remove_(db.prepare("DELETE FROM local_replica_rows WHERE rowid=?")) {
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
    insert_.bindText(2, checkpointId_);
    kept_.bindText(1, checkpointId_);
}

void ReplicaRowInserts::put(const std::string& dataset, const std::string& key, const std::string& text,
                            const SameRecord& same) {
    std::int64_t& next = next_.find(dataset)->second;
    if (inserted(next, dataset, key, text)) {
        ++next;
        return;
    }
    kept_.bindText(2, dataset).bindText(3, key);
    kept_.step();
    const std::int64_t rowid = kept_.int64(0);
    const Json kept = parseJsonText(kept_.text(1));
    kept_.reset();
    if (!same(kept)) throw CheckpointRecordConflict();
    remove_.bindInt64(1, rowid).run();
    remove_.reset();
    inserted(rowid, dataset, key, text);
}

bool ReplicaRowInserts::inserted(std::int64_t rowid, const std::string& dataset, const std::string& key,
                                 const std::string& text) {
    insert_.bindInt64(1, rowid).bindText(3, dataset).bindText(4, key).bindText(5, text).run();
    insert_.reset();
    return db_.changes() == 1;
}

}  // namespace tovera
