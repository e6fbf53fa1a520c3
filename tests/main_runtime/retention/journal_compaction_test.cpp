/*
 * Checks that compaction removes a stock effect only once the installed checkpoint has taken it
 * in, and that the proof left behind still recognises that effect. A test commits stock moves,
 * stores receipts for some of them, installs a checkpoint with a chosen boundary and then runs the
 * compactor. The outcome is read back through SQL, the lot's working quantity and
 * CompactedEffectProof.
 */
#include "main_runtime/retention/journal_compaction.h"

#include <gtest/gtest.h>

#include <string>

#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write_path_fixture.h"
#include "protocol/core/wire_json.h"

namespace tovera {
namespace {

using test::runTask;
using test::testUuid;

const std::string kCheckpoint = testUuid(400);
const std::string kLot = testUuid(401);

class JournalCompactionTest : public test::WritePathTest {
protected:
    // Command n moves lot kLot by -n with effect id testUuid(410 + n).
    StoredLocalResult moveStock(int n) {
        return commit(test::commandIntent("ORDER_APPROVAL", "2", n), [n](const MainTransaction& transaction) {
            transaction.addStockEffect(Quantity("-" + std::to_string(n)), testUuid(410 + n), kLot);
            return CommitProjection{Json{{"n", n}}, Json::object()};
        });
    }

    // The boundary is written twice, into the sealed manifest and into main_metadata, because the
    // compactor refuses to run when the two differ.
    void installThrough(const std::string& incorporated) {
        exec("INSERT INTO stock_baselines VALUES('" + kLot + "','100.000000')");
        installCheckpoint(kCheckpoint, WireJson::javascript(test::sealedManifest(scope(), kCheckpoint, testUuid(402),
                                                                               testUuid(403), 0, incorporated)));
        exec("UPDATE main_metadata SET incorporated_sequence='" + incorporated + "'");
    }

    // Turns the outcome into text, so that a refusal and a success are compared in the same way.
    // An exception of another type is not caught here and fails the test.
    std::string failure() {
        try {
            runTask(MainJournalCompactor(*storage_).compact());
        } catch (const ToveraFailure& failure) {
            return failure.message();
        }
        return "compacted";
    }
};

TEST_F(JournalCompactionTest, WithoutAnInstalledCheckpointNothingIsCompacted) {
    moveStock(1);
    EXPECT_EQ(failure(), "Verified installed checkpoint required for compaction");
    EXPECT_EQ(count("SELECT count(*) FROM local_effects"), 1);
}

TEST_F(JournalCompactionTest, FoldsOnlyIncorporatedAppliedAndAnsweredEffectsAndKeepsWorkingStock) {
    const StoredLocalResult applied1 = moveStock(1);
    const StoredLocalResult applied2 = moveStock(2);
    const StoredLocalResult pending = moveStock(3);
    const StoredLocalResult receivedOnly = moveStock(4);
    const StoredLocalResult beyond = moveStock(5);
    // With the boundary at 4, only moves 1 and 2 meet all the conditions: move 3 has no receipt,
    // move 4 is only RECEIVED, and move 5 is APPLIED but lies above the boundary.
    storeReceipt(applied1, "APPLIED");
    storeReceipt(applied2, "APPLIED");
    storeReceipt(receivedOnly, "RECEIVED");
    storeReceipt(beyond, "APPLIED");
    installThrough("4");
    const std::string working = runTask(storage_->workingQuantity(kLot)).toWire();

    EXPECT_EQ(failure(), "compacted");
    EXPECT_EQ(scalar("SELECT group_concat(effect_id) FROM (SELECT effect_id FROM local_effects ORDER BY effect_id)"),
              testUuid(413) + "," + testUuid(414) + "," + testUuid(415));
    // Two effects have left the table, so what they took from the lot must still be counted
    // elsewhere.
    EXPECT_EQ(runTask(storage_->workingQuantity(kLot)).toWire(), working);
    const auto receipt = scalar("SELECT raw_json FROM local_documents WHERE kind='LOCAL_COMPACTION_RECEIPT'");
    ASSERT_TRUE(receipt.has_value());
    const Json expected{{"checkpoint_id", kCheckpoint},
                        {"checkpoint_hash", test::sealedManifest(scope(), kCheckpoint, testUuid(402), testUuid(403), 0,
                                                                 "4")["hash"]},
                        {"incorporated_sequence", "4"},
                        {"effect_ids", {testUuid(411), testUuid(412)}},
                        {"compacted_count", 2}};
    EXPECT_EQ(*receipt, WireJson::javascript(expected));

    EXPECT_EQ(failure(), "compacted");
    EXPECT_EQ(count("SELECT count(*) FROM local_documents WHERE kind='LOCAL_COMPACTION_RECEIPT'"), 1)
        << "a pass with nothing left writes no receipt";

    // The first check matches; the next two change one argument each, the lot and then the
    // sequence. The last asks about move 3, which is still in local_effects and so has no proof.
    const bool sameEffect = runTask(CompactedEffectProof::matches(*storage_, "-1", testUuid(411), kLot,
                                                                  applied1.envelope().id(), "1"));
    EXPECT_TRUE(sameEffect) << "-1 matches the compacted -1.000000";
    EXPECT_FALSE(runTask(CompactedEffectProof::matches(*storage_, "-1", testUuid(411), testUuid(9),
                                                       applied1.envelope().id(), "1")));
    EXPECT_FALSE(runTask(CompactedEffectProof::matches(*storage_, "-1", testUuid(411), kLot,
                                                       applied1.envelope().id(), "2")));
    EXPECT_FALSE(runTask(CompactedEffectProof::matches(*storage_, "-3", testUuid(413), kLot,
                                                       pending.envelope().id(), "3")));
}

TEST_F(JournalCompactionTest, TheProofHashCoversTheBucketDeltas) {
    // The delta is brought to six decimals, so -1 becomes -1.000000. The last two arguments are
    // the hold and quarantine deltas and may be left out, as below.
    const Json identity = CompactedEffectProof::identity("-1", "e", "l", "o", "7", std::string("0.000000"),
                                                         std::string("-1.000000"));
    EXPECT_EQ(WireJson::javascript(identity),
              R"({"effect_id":"e","lot_id":"l","operation_id":"o","local_sequence":"7","delta":"-1.000000",)"
              R"("hold_delta":"0.000000","quarantine_delta":"-1.000000"})");
    EXPECT_NE(WireJson::canonicalHash(identity),
              WireJson::canonicalHash(CompactedEffectProof::identity("-1", "e", "l", "o", "7")));
}

TEST_F(JournalCompactionTest, ABoundaryThatDiffersFromTheMetadataIsRefused) {
    storeReceipt(moveStock(1), "APPLIED");
    installThrough("1");
    // The manifest still says 1. Move 1 is applied and would otherwise be folded, so the count
    // below shows that the refusal took nothing away.
    exec("UPDATE main_metadata SET incorporated_sequence='0'");
    EXPECT_EQ(failure(), "Current checkpoint compaction boundary differs");
    EXPECT_EQ(count("SELECT count(*) FROM local_effects"), 1);
}

}  // namespace
}  // namespace tovera
