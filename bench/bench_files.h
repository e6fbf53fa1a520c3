#pragma once

#include <QString>
#include <QTemporaryDir>

#include <string>

#include "main_runtime/storage/main_database_cipher.h"
#include "protocol/sample_ids.h"
#include "protocol/sync/main_store_scope.h"
#include "support/memory_secure_store.h"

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

}  // namespace tovera::bench
