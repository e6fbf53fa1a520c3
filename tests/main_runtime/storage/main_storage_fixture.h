#pragma once

#include <memory>

#include "main_runtime/storage/main_storage.h"
#include "support/memory_secure_store.h"
#include "support/run_task.h"
#include "support/temp_folder.h"

namespace tovera::test {

// A terminal folder in a fresh temporary folder, an in-memory key store and
// one fixed scope.
class MainStorageFixture : public TempFolderTest {
public:
    static MainStoreScope scope() {
        return MainStoreScope("6f1c2d3e-4a5b-4c6d-8e7f-9a0b1c2d3e4f", "7a2b3c4d-5e6f-4a7b-9c8d-0e1f2a3b4c5d",
                              "8b3c4d5e-6f7a-4b8c-8d9e-1f2a3b4c5d6e");
    }

protected:
    QString file() const { return path("mains/origin/pharmacy/branch/terminal/main.sqlite"); }
    MemorySecureStore& store() { return store_; }
    MainDatabaseKeys keys() { return MainDatabaseKeys(store_); }
    std::unique_ptr<MainStorage> openStorage() { return runTask(MainStorage::open(file(), scope(), keys())); }

private:
    MemorySecureStore store_;
};

}  // namespace tovera::test
