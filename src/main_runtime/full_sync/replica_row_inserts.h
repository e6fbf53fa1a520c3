#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/json.h"

namespace tovera {

class CheckpointPageDescriptor;

// Writes one checkpoint's rows into the replica table as its pages are read,
// in the order the whole checkpoint grouped by dataset gives: datasets in the
// order of their first page, each row where its key first appeared. Each
// dataset fills its own block of rowids after the table's last, as long as
// the rows its pages declare, so pages of datasets that alternate still land
// grouped. The table's primary key finds a key met before.
class ReplicaRowInserts {
public:
    // Whether the row kept under the key is the same record as the one met again.
    using SameRecord = std::function<bool(const Json& kept)>;

    // Inside the installation's transaction; `pages` are the manifest's.
    ReplicaRowInserts(SqliteConnection& db, std::string checkpointId, const std::vector<CheckpointPageDescriptor>& pages);

    // Inserts the row text under the key; under a key already inserted it
    // replaces that row in its place once `same` accepts the kept one, else
    // CheckpointRecordConflict.
    void put(const std::string& dataset, const std::string& key, const std::string& text, const SameRecord& same);

private:
    bool inserted(std::int64_t rowid, const std::string& dataset, const std::string& key, const std::string& text);

    SqliteConnection& db_;
    std::string checkpointId_;
    // The rowid the dataset's next new key takes.
    std::map<std::string, std::int64_t, std::less<>> next_;
    SqliteStatement insert_;
    SqliteStatement kept_;
    SqliteStatement remove_;
};

}  // namespace tovera
