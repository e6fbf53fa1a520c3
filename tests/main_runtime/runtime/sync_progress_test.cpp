/*
 * Checks how SyncProgress places an outbox operation against the sequence the installed checkpoint
 * has taken in. Operations are committed through the write path first, then the metadata is set,
 * and progress is read from storage by operation id.
 */
#include "main_runtime/runtime/sync_progress.h"

#include <gtest/gtest.h>

#include "main_runtime/write_path_fixture.h"
#include "protocol/core/failures.h"
#include "protocol/core/wire_json.h"
#include "support/run_task.h"

namespace tovera {
namespace {

using test::runTask;

class SyncProgressTest : public test::WritePathTest {};

TEST_F(SyncProgressTest, AnOperationIsSetAgainstTheSequenceTheInstalledCheckpointIncorporates) {
    const StoredLocalResult first = commit(test::commandIntent("ORDER_STATE", "2", 1));
    const StoredLocalResult second = commit(test::commandIntent("ORDER_STATE", "2", 2));
    installCheckpoint(test::testUuid(900),
                      WireJson::javascript(test::sealedManifest(scope(), test::testUuid(900), test::testUuid(901),
                                                                test::testUuid(902), 0, "1")));
    // The checkpoint is made to cover sequence 1 only, so the first commit lies inside it and the
    // second, at sequence 2, lies after it.
    exec("UPDATE main_metadata SET incorporated_sequence='1' WHERE id=1");

    const SyncProgress progress(*storage_);
    const OperationSyncProgress inside = runTask(progress.of(first.envelope().id()));
    EXPECT_EQ(inside.localSequence, "1");
    EXPECT_EQ(inside.incorporatedSequence, "1");
    const OperationSyncProgress after = runTask(progress.of(second.envelope().id()));
    EXPECT_EQ(after.localSequence, "2");
    EXPECT_EQ(after.incorporatedSequence, "1");
}

TEST_F(SyncProgressTest, AnOperationNotInTheOutboxFails) {
    commit(test::commandIntent("ORDER_STATE", "2", 1));
    try {
        // One operation is in the outbox, so the failure comes from the unknown id and not from an
        // empty outbox.
        runTask(SyncProgress(*storage_).of(test::testUuid(999)));
        FAIL() << "an unknown operation has no progress";
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), "Outbox operation required");
    }
}

}  // namespace
}  // namespace tovera
