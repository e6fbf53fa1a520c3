#pragma once

#include <cstddef>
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
// dataset fills its own block of rowids after the table's last, a rowid for
// every row its pages declare, so pages of datasets that alternate still land
// grouped. The table's primary key finds a key met before.
class ReplicaRowInserts {
public:
    // Whether the row kept under the key of the page's row `at` is the same record as that row.
    using SameRecord = std::function<bool(std::size_t at, const Json& kept)>;

    // Inside the installation's transaction; `pages` are the manifest's.
    ReplicaRowInserts(SqliteConnection& db, std::string checkpointId, const std::vector<CheckpointPageDescriptor>& pages);

    // Inserts a page's row texts under their keys in one statement. A row
    // whose key was inserted before takes the kept row's place once `same`
    // accepts the kept row, else CheckpointRecordConflict.
    void putPage(const std::string& dataset, const std::vector<std::string>& keys,
                 const std::vector<std::string>& texts, const SameRecord& same);

private:
    void replaceKept(const std::string& dataset, const std::string& key, const std::string& text,
                     const std::function<bool(const Json& kept)>& same);

    SqliteConnection& db_;
    std::string checkpointId_;
    // The rowid of the dataset's next row.
    std::map<std::string, std::int64_t, std::less<>> next_;
};

}  // namespace tovera
