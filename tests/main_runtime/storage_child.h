#pragma once

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <memory>
#include <string>

#include "main_runtime/storage/main_storage.h"
#include "support/memory_secure_store.h"
#include "support/run_task.h"

// What the processes of the crash tests share: lines to the parent that kills
// them, and the file opened with the key the parent passes in
// TOVERA_TEST_DATABASE_KEY.
namespace tovera::test {

inline void tellParent(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// `store` holds the key and outlives the storage.
inline std::unique_ptr<MainStorage> openChildStorage(const QString& file, const MainStoreScope& scope,
                                                     MemorySecureStore& store) {
    store.setEntry(MainDatabaseKeys::nameFor(file), qEnvironmentVariable("TOVERA_TEST_DATABASE_KEY").toStdString());
    return runTask(MainStorage::open(file, scope, MainDatabaseKeys(store)));
}

}  // namespace tovera::test
