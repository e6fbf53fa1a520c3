#pragma once

#include <string>

#include "main_runtime/storage/sqlite_connection.h"

namespace tovera {

// An encrypted database file of one sweep's own beside the Main file, under a
// key nobody keeps, left uncommitted and removed with the object. Its pages
// never reach the Main's log, so neither the Main's commit nor its secure
// delete ever writes them again; a file left by a crash is replaced by the
// next sweep and unreadable without its key.
class RetentionScratch {
public:
    // Opens the scratch file beside the Main database of `main`.
    explicit RetentionScratch(SqliteConnection& main);
    ~RetentionScratch();
    RetentionScratch(const RetentionScratch&) = delete;
    RetentionScratch& operator=(const RetentionScratch&) = delete;

    SqliteConnection& connection() { return db_; }

private:
    std::string path_;
    SqliteConnection db_;
};

}  // namespace tovera
