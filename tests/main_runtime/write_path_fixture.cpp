#include "main_runtime/write_path_fixture.h"

#include <cstdio>

#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/migrated_database.h"
#include "protocol/core/wire_json.h"

namespace tovera::test {

std::string testUuid(int n) {
    char text[37];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
    return text;
}

MainCommitIntent commandIntent(const std::string& type, const std::string& version, int request,
                               const std::string& actor) {
    return MainCommitIntent{testUuid(request), actor, testUuid(100000 + request),
                            SupportedOperation::parse(type, version), Json{{"request", request}}};
}

CommitBody evidenceBody(int documents) {
    return [documents](const MainTransaction& transaction) {
        for (int n = 0; n < documents; ++n) {
            transaction.putDocument("EVIDENCE", transaction.operationId() + "/" + std::to_string(n),
                                    R"({"evidence":true})");
        }
        return CommitProjection{Json{{"operation", transaction.operationId()}},
                                Json{{"sequence", transaction.localSequence().toWire()}}};
    };
}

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
