#pragma once

#include <memory>

#include "main_runtime/storage/main_storage.h"
#include "support/memory_secure_store.h"
#include "support/run_task.h"
#include "support/sample_ids.h"
#include "support/temp_folder.h"

namespace tovera::test {

// A terminal folder in a fresh temporary folder, an in-memory key store and
// one fixed scope.
class MainStorageFixture : public TempFolderTest {
public:
    static MainStoreScope scope() {
        return MainStoreScope(sample::kPharmacy, sample::kBranch, sample::kTerminal);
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
