#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "main_runtime/storage/sqlite_connection.h"

namespace tovera {

// Documents deleted a batch at a time: one statement per run of one kind, so
// that removing many documents runs their delete triggers under a statement
// per batch instead of one per document. Documents held are deleted by
// `flush`, which the owner calls once its removals are done.
class BatchedRemoval {
public:
    // A batch holds at most `batchRows` documents, and never more than SQLite's
    // smallest parameter limit allows.
    BatchedRemoval(SqliteConnection& db, std::size_t batchRows);

    void add(const std::string& kind, const std::string& id);
    void flush();

private:
    SqliteConnection& db_;
    std::size_t batchRows_;
    std::string kind_;
    std::vector<std::string> ids_;
};

}  // namespace tovera
