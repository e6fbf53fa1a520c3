#include "main_runtime/write_path_fixture.h"

#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/migrated_database.h"

namespace tovera::test {

void WritePathTest::SetUp() {
    MainStorageFixture::SetUp();
    storage_ = openStorage();
    exec("UPDATE main_metadata SET last_sequence='0' WHERE id=1");
}

void WritePathTest::TearDown() {
    if (storage_) runTask(storage_->close());
    storage_.reset();
}

void WritePathTest::exec(const std::string& sql) {
    runTask(storage_->serialized([sql](StorageTransaction& transaction) { transaction.connection().exec(sql); }));
}

std::optional<std::string> WritePathTest::scalar(const std::string& sql) {
    return runTask(storage_->read([sql](StorageTransaction& transaction) {
        return scalarOf(transaction.connection(), sql);
    }));
}

std::int64_t WritePathTest::count(const std::string& sql) {
    return runTask(storage_->read([sql](StorageTransaction& transaction) {
        return countOf(transaction.connection(), sql);
    }));
}

StoredLocalResult WritePathTest::commit(const MainCommitIntent& intent, CommitBody body, LeaseCheck leaseVerifier,
                                        std::optional<FullSyncTechnicalPermit> permit) {
    BranchWriter writer(*storage_, std::move(leaseVerifier));
    return runTask(writer.commit(intent, std::move(body), std::move(permit)));
}

}  // namespace tovera::test
