/*
 * Checks which stored envelope the sync store offers next. Two results are committed in order and
 * given receipts, and head() must pass over the applied one and return the second, whose receipt
 * is still open.
 */
#include "main_runtime/sync/sync_store.h"

#include <gtest/gtest.h>

#include "main_runtime/write_path_fixture.h"

namespace tovera {
namespace {

using test::runTask;

class SyncStoreTest : public test::WritePathTest {};

TEST_F(SyncStoreTest, TheHeadIsTheOldestEnvelopeWithoutAnAppliedReceipt) {
    EXPECT_FALSE(runTask(SyncStore(*storage_).head()).has_value());
    const StoredLocalResult first = commit(test::commandIntent("ORDER_STATE", "2", 1));
    const StoredLocalResult second = commit(test::commandIntent("ORDER_STATE", "2", 2));
    storeReceipt(first, "APPLIED");
    storeReceipt(second, "RECEIVED");

    const auto head = runTask(SyncStore(*storage_).head());
    ASSERT_TRUE(head.has_value());
    EXPECT_EQ(head->envelope.id(), second.envelope().id());
    ASSERT_TRUE(head->receipt.has_value());
    EXPECT_EQ(head->receipt->status(), "RECEIVED");
    EXPECT_EQ(runTask(SyncStore(*storage_).receipt(first.envelope().id()))->status(), "APPLIED");
    EXPECT_FALSE(runTask(SyncStore(*storage_).receipt(test::testUuid(9))).has_value());

    // Changes the stored text of the open receipt alone, so that it no longer agrees with the
    // envelope it answers. head() compares the two as it reads, and must throw instead of
    // returning the pair.
    exec("UPDATE local_cloud_receipts SET raw_json=json_set(raw_json,'$.local_sequence','7') WHERE status='RECEIVED'");
    try {
        runTask(SyncStore(*storage_).head());
        ADD_FAILURE();
    } catch (const FormatException& failure) {
        EXPECT_EQ(failure.message(), "Bundle receipt does not match original immutable envelope");
    }
}

}  // namespace
}  // namespace tovera
