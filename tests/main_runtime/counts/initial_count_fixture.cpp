/*
 * Runs a Full Sync named count against the fake cloud and then reads the id that owns the COUNT
 * gate from local storage, so each test begins with a count the fake service already knows.
 */
#include "main_runtime/counts/initial_count_fixture.h"

#include "main_runtime/storage/main_storage.h"
#include "main_runtime/write/business_gates.h"

namespace tovera::test {

void InitialCountTest::SetUp() {
    FullSyncCloudTest::SetUp();
    counts_ = std::make_unique<FakeCountService>(cloud_, scope(), activeLogin().token());
    FullSyncRequest request = fullSyncRequestNamed("count");
    request.countType = "INITIAL";
    prepare(request);
    runtime_ = &attach();
    ASSERT_EQ(perform(request), "none");
    countId_ = runTask(shared_->read([](StorageTransaction& transaction) {
                   return gateOwner(transaction.connection(), "COUNT");
               })).value_or("");
    ASSERT_TRUE(counts_->count(countId_)) << "the count the Full Sync started";
}

void InitialCountTest::TearDown() {
    // Released before the base teardown, because the fake service was built on the inherited
    // cloud_.
    counts_.reset();
    FullSyncCloudTest::TearDown();
}

std::string InitialCountTest::serviceVersion() const {
    return counts_->count(countId_)->at("row_version").get<std::string>();
}

}  // namespace tovera::test
