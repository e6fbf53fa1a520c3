#pragma once

#include <QString>

#include <memory>
#include <string>

#include "main_runtime/storage/main_database_cipher.h"
#include "main_runtime/storage/main_storage.h"
#include "support/memory_secure_store.h"
#include "support/run_task.h"
#include "support/seeded_main_database.h"
#include "support/temp_folder.h"

namespace tovera::test {

// An encrypted Main database in a temporary folder, for tests that hand it to a
// child process they kill: the child gets `key_` through its environment.
class ChildDatabaseTest : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        key_ = runTask(MainDatabaseKeys(store_).obtain(file()));
    }

    QString file() const { return path("main/main.sqlite"); }
    std::unique_ptr<MainStorage> open() {
        return runTask(MainStorage::open(file(), SeededMainDatabase::scope(), MainDatabaseKeys(store_)));
    }

    MemorySecureStore store_;
    std::string key_;
};

}  // namespace tovera::test
