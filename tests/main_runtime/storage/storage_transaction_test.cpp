// The transaction handed to a job is a capability: it ends with its job and
// belongs to the worker thread.

#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/storage/main_storage_fixture.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/exact_values.h"

namespace tovera {
namespace {

using test::runTask;

class StorageTransactionTest : public test::MainStorageFixture {};

// Passes only if connection() throws StateError with this exact text; a normal return is recorded
// as a failure. Both tests use it, so a finished job and a foreign thread must give the same
// message.
void expectExpired(const StorageTransaction& transaction) {
    try {
        transaction.connection();
        ADD_FAILURE() << "the capability was still usable";
    } catch (const StateError& failure) {
        EXPECT_STREQ(failure.what(), "Transaction capability expired");
    }
}

TEST_F(StorageTransactionTest, AKeptCopyIsRefusedAfterItsJobWhetherTheJobCommittedOrFailed) {
    auto storage = openStorage();
    std::optional<StorageTransaction> kept;
    runTask(storage->serialized([&kept](StorageTransaction& transaction) {
        LocalDocuments(transaction.connection()).add("K", "1", "{}");
        // The copy goes into an optional outside the job, so the object is still alive when the
        // job is over and only its right to the connection has ended.
        kept.emplace(transaction);
    }));
    expectExpired(*kept);

    std::optional<StorageTransaction> failed;
    EXPECT_THROW(runTask(storage->serialized([&failed](StorageTransaction& transaction) {
                     failed.emplace(transaction);
                     throw StateError("refused");
                 })),
                 StateError);
    expectExpired(*failed);
    // The first job's document is still readable after the second job threw, so the failure
    // neither undid the earlier commit nor left the storage unusable.
    EXPECT_EQ(runTask(LocalDocuments::read(*storage, "K", "1")), "{}");
    runTask(storage->close());
}

TEST_F(StorageTransactionTest, AnotherThreadIsRefusedWhileTheJobRuns) {
    auto storage = openStorage();
    runTask(storage->read([](StorageTransaction& transaction) {
        std::thread other([&transaction] { expectExpired(transaction); });
        // Joining inside the job keeps it running throughout the check, so the refusal can only
        // come from the thread.
        other.join();
        EXPECT_NO_THROW(transaction.lastSequence());
    }));
    runTask(storage->close());
}

}  // namespace
}  // namespace tovera
