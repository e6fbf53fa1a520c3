#pragma once

#include <benchmark/benchmark.h>

#include <QString>
#include <QTemporaryDir>

#include <string>

#include "bench_main.h"
#include "main_runtime/storage/main_database_cipher.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/sync/main_store_scope.h"
#include "support/memory_secure_store.h"
#include "support/sample_ids.h"

// One Main database file for a whole benchmark program, with its key in an
// in-memory store, so bare SQLCipher can open the same file.
namespace tovera::bench {

struct BenchFiles {
    QTemporaryDir folder;
    QString file = folder.filePath("terminal/main.sqlite");
    test::MemorySecureStore store;
    MainStoreScope scope{test::sample::kPharmacy, test::sample::kBranch, test::sample::kTerminal};
    MainDatabaseKeys keys{store};
    std::string key() const { return *store.entry(MainDatabaseKeys::nameFor(file)); }
};

inline BenchFiles& files() {
    static BenchFiles shared;
    return shared;
}

// The bare side of a comparison: SQLCipher opened and keyed by hand on the same file.
inline SqliteConnection openBareKeyed() {
    auto db = SqliteConnection::open(files().file.toStdString());
    mainCipherSetup(db, files().key());
    return db;
}

// A bare connection set as the storage's own connection is.
inline SqliteConnection openBareLikeStorage() {
    auto db = openBareKeyed();
    db.exec("PRAGMA foreign_keys = ON");
    return db;
}

}  // namespace tovera::bench
