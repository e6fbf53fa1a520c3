// Checkpoint installation under a Main process killed at random moments.

#include <gtest/gtest.h>

#include <iostream>
#include <optional>
#include <random>
#include <string>

#include "main_runtime/full_sync/checkpoint_store.h"
#include "main_runtime/full_sync/installation_fixture.h"
#include "main_runtime/full_sync/staging_fixture.h"
#include "main_runtime/loyalty/checkpoint_snapshots.h"
#include "main_runtime/migrated_database.h"
#include "main_runtime/storage/main_storage_fixture.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "support/killed_child.h"
#include "support/test_seed.h"

namespace tovera::test {
namespace {

// What one checkpoint generation left in force.
struct InForce {
    // Empty while main_metadata names no checkpoint, which is the state before the first
    // installation.
    std::optional<std::string> checkpointId;
    std::int64_t replicaRows = 0;
    // Replica rows of any checkpoint other than the one main_metadata names.
    std::int64_t otherRows = 0;
    std::string baselines;
    std::string appliedRevision;
    std::int64_t installations = 0;
};

// Reads every field in one storage.read call, so the fields describe a single state of the file.
InForce inForce(MainStorage& storage) {
    return runTask(storage.read([](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        InForce state;
        state.checkpointId = scalarOf(db, "SELECT checkpoint_id FROM main_metadata WHERE id=1");
        // With a NULL checkpoint_id the join matches nothing, so this count is 0 and every replica
        // row then falls into otherRows.
        state.replicaRows = countOf(db, "SELECT count(*) FROM local_replica_rows r JOIN main_metadata m "
                                        "ON m.checkpoint_id=r.checkpoint_id");
        state.otherRows = countOf(db, "SELECT count(*) FROM local_replica_rows") - state.replicaRows;
        // The ordered subquery fixes the order of the joined text. group_concat over no rows gives
        // NULL, which becomes the empty text.
        state.baselines = scalarOf(db, "SELECT group_concat(lot_id||'='||quantity,';') FROM "
                                       "(SELECT * FROM stock_baselines ORDER BY lot_id)")
                              .value_or("");
        state.appliedRevision = scalarOf(db, "SELECT applied_revision FROM local_sync_state").value_or("");
        state.installations = countOf(db, "SELECT count(*) FROM local_checkpoint_installations i JOIN main_metadata m "
                                          "ON m.checkpoint_id=i.checkpoint_id");
        return state;
    }));
}

// Checkpoint n in force whole, or none for 0.
void expectWhole(const InForce& state, std::int64_t n) {
    if (n == 0) {
        EXPECT_FALSE(state.checkpointId);
        // The sum is checked because, with no checkpoint named, stray rows would show up only in
        // otherRows.
        EXPECT_EQ(state.replicaRows + state.otherRows, 0);
        EXPECT_EQ(state.baselines, "");
        EXPECT_EQ(state.appliedRevision, "0");
        return;
    }
    EXPECT_EQ(state.checkpointId, stagingContext(MainStorageFixture::scope(), n).checkpointId());
    // Eight rows besides the orders: pharmacy, branch, terminal, payment policy, one batch stock,
    // two lots and one product name.
    EXPECT_EQ(state.replicaRows, static_cast<std::int64_t>(8 + kKilledInstallationOrders));
    EXPECT_EQ(state.baselines, installedLot(n, 1) + "=3.500000;" + installedLot(n, 2) + "=2.000000");
    // The fixture's revision grows with the checkpoint number, so checkpoint 3 must leave "30".
    EXPECT_EQ(state.appliedRevision, std::to_string(10 * n));
    EXPECT_EQ(state.installations, 1);
}

class CheckpointInstallationProcessTest : public MainStorageFixture {
protected:
    // Obtains the key here because the child receives it from the test. last_sequence is set to
    // '0' since an installation is refused while it is NULL, and the storage is closed before a
    // child opens the same file.
    void SetUp() override {
        MainStorageFixture::SetUp();
        key_ = runTask(keys().obtain(file()));
        auto storage = openStorage();
        runTask(storage->serialized([](StorageTransaction& transaction) {
            transaction.connection().exec("UPDATE main_metadata SET last_sequence='0' WHERE id=1");
        }));
        runTask(storage->close());
    }

    std::string key_;
};

TEST_F(CheckpointInstallationProcessTest, AKilledInstallationLeavesTheOldOrTheNewCheckpointWhole) {
    constexpr int kills = 6;
    std::mt19937 random(testSeed());
    std::uniform_int_distribution<int> moment(0, 1500);
    int newInForce = 0;
    // The round is also the checkpoint number. Each round ends with its checkpoint installed, so
    // round 3 may find only checkpoint 2 or 3 after the kill, and round 1 only none or 1.
    for (std::int64_t round = 1; round <= kills; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const CheckpointContext context = stagingContext(scope(), round);
        // Killed at a random moment after the checkpoint is staged.
        linesOfKilledChild(TOVERA_CHECKPOINT_INSTALLATION_CHILD,
                           {file(), QString::fromStdString(scope().pharmacyId()),
                            QString::fromStdString(scope().branchId()), QString::fromStdString(scope().terminalId()),
                            QString::number(round)},
                           key_, moment(random), 1);

        auto storage = openStorage();
        const InForce afterKill = inForce(*storage);
        // The id in main_metadata decides which generation is expected, and expectWhole then holds
        // rows, baselines, revision and installation record to it. A mixture of two generations
        // fails whichever id is found.
        const bool installed = afterKill.checkpointId == context.checkpointId();
        newInForce += installed ? 1 : 0;
        expectWhole(afterKill, installed ? round : round - 1);

        // The installation repeats from whatever was staged and finishes whole.
        CheckpointStore store(*storage, installationSchemas(), installCheckpointSnapshots);
        // Built from the same arguments as in the child, so staging again offers the same pages.
        CheckpointPages pages = installableCheckpoint(context, round, kKilledInstallationOrders);
        stagePages(store, context, withCreditSnapshot(pages));
        runTask(store.install(context));
        const InForce finished = inForce(*storage);
        expectWhole(finished, round);
        // Checked only now: after the kill expectWhole leaves otherRows alone when a checkpoint is
        // in force, but a finished installation must leave no other generation's rows.
        EXPECT_EQ(finished.otherRows, 0);
        runTask(storage->close());
    }
    // Printed and not asserted, because the split depends on how fast the child ran.
    std::cout << newInForce << " of " << kills << " kills came after the installation committed" << std::endl;
}

}  // namespace
}  // namespace tovera::test
