#include "main_runtime/retention/retention_scratch.h"

#include <filesystem>
#include <system_error>

#include "main_runtime/storage/database_key.h"
#include "main_runtime/storage/main_database_cipher.h"

namespace tovera {
namespace {

// The scratch pages held in memory before they go to the file.
constexpr int kCacheKib = 16384;

std::filesystem::path fileOf(const std::string& path) {
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

std::string scratchPathBeside(SqliteConnection& main) {
    auto list = main.prepare("SELECT file FROM pragma_database_list WHERE name='main'");
    list.step();
    return list.text(0) + kRetentionScratchSuffix;
}

// A file a crashed sweep left is of no use without its key.
SqliteConnection openFresh(const std::string& path) {
    std::filesystem::remove(fileOf(path));
    return SqliteConnection::open(path, sqliteVfs());
}

void closeAndRemove(SqliteConnection& db, const std::string& path) noexcept {
    db.close();
    std::error_code ignored;
    std::filesystem::remove(fileOf(path), ignored);
}

}  // namespace

RetentionScratch::RetentionScratch(SqliteConnection& main)
    : path_(scratchPathBeside(main)), db_(openFresh(path_)) {
    try {
        mainCipherSetup(db_, newDatabaseKey());
        // Never committed: the journal only has to undo the first pages, and
        // what is deleted dies with the file and its key.
        db_.exec("PRAGMA journal_mode=MEMORY;PRAGMA synchronous=OFF;PRAGMA secure_delete=OFF;"
                 "PRAGMA cache_size=-" + std::to_string(kCacheKib) + ";BEGIN");
    } catch (...) {
        closeAndRemove(db_, path_);
        throw;
    }
}

RetentionScratch::~RetentionScratch() { closeAndRemove(db_, path_); }

}  // namespace tovera
