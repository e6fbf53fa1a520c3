/*
 * Checks how the directive owner recognises a locally applied recall inside an installed
 * checkpoint, and how it records the proof of that. SetUp applies one recall; each test then
 * installs checkpoints built from that very application, complete or with one part altered, and
 * asks the owner about them. The rows are derived from the stored result rather than written out
 * by hand, so a complete checkpoint agrees with the application by construction.
 */
#include <gtest/gtest.h>

#include "main_runtime/directives/directive_owner_fixture.h"
#include "main_runtime/sales/tax_fixtures.h"
#include "protocol/core/decode.h"
#include "protocol/core/wire_json.h"
#include "protocol/full_sync/checkpoint_manifest.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

const std::string kLot = testUuid(1901);

// A recall applied and acknowledged at local sequence 1, and the checkpoints
// installed after it that may show it.
class DirectiveCheckpointTest : public DirectiveOwnerTest {
protected:
    void SetUp() override {
        DirectiveOwnerTest::SetUp();
        // The lot has to exist before the recall is applied, because install() builds its recall
        // lines from the effects of that application.
        addLot(kLot, "10.000000");
        // The work is kept beyond the apply: listed() needs its payload hash, and the proof tests
        // pass the same work to the owner again.
        work_ = std::make_unique<RemoteRequiredWork>(offer("RECALL", recallPayload()));
        result_ = std::make_unique<StoredLocalResult>(apply(*work_));
    }

    Json application() const { return syncObject(result_->resultJson()).at("application"); }

    // Builds the row by which a checkpoint lists the application. Id and application hash come
    // from the local envelope, the payload hash from the work, and the result from what the
    // service holds for the directive, so the service must have the application before this is
    // called.
    Json listed() {
        const OperationEnvelope& envelope = result_->envelope();
        return Json{{"id", envelope.id()},
                    {"directive_id", kDirective},
                    {"application_hash", envelope.payloadHash()},
                    {"payload_hash", work_->payloadHash()},
                    {"local_sequence", "1"},
                    {"outcome", "APPLIED"},
                    {"result", service_.directive(kDirective).at("application").at("result")}};
    }

    // Installs the checkpoint as the Main's current one, captured at 11:00 and installed at 11:30.
    InstalledCheckpoint install(const std::string& checkpointId, const std::string& through, const Json& row,
                                bool withLines = true) {
        Json manifest = sealedManifest(scope(), checkpointId, kDirectiveRun, kSession, 1, through);
        // The hash is taken over the manifest without its hash member. The sealed one is removed
        // before the two instants change, and a new one is set last; hashing with the old member
        // still in place would give a different value.
        manifest.erase("hash");
        manifest["captured_at"] = "2025-03-01T11:00:00Z";
        manifest["history_cutoff_at"] = "2025-01-30T11:00:00Z";
        manifest["hash"] = WireJson::canonicalHash(manifest);
        // The same text is stored and later decoded for the return value, so the caller's
        // checkpoint and the installed one carry the same manifest.
        const std::string text = WireJson::javascript(manifest);
        installCheckpoint(checkpointId, text, "2025-03-01T11:30:00Z");
        // The Main's incorporated sequence moves with the manifest's, so both name the same local
        // sequence: with "1" the recall at sequence 1 is covered, with "0" it is not.
        exec("UPDATE main_metadata SET incorporated_sequence='" + through + "' WHERE id=1");
        const Json payload = recallPayload();
        addReplicaRow(checkpointId, "sync.incorporated_directive_applications", row);
        addReplicaRow(checkpointId, "inventory.batch_recalls",
                      Json{{"id", payload.at("recall_id")},    {"pharmacy_id", scope().pharmacyId()},
                           {"manufacturing_batch_id", kBatch}, {"status", "ACTIVE"},
                           {"issuance_kind", "HUMAN"},          {"reason", "Contaminated"},
                           {"source_reference", nullptr},       {"issued_by_user_id", kUser}});
        addReplicaRow(checkpointId, "inventory.batch_recall_requests",
                      Json{{"request_id", payload.at("human_request_id")}, {"pharmacy_id", scope().pharmacyId()},
                           {"batch_recall_id", payload.at("recall_id")},  {"issued_by_user_id", kUser},
                           {"request_hash", std::string(64, 'e')}});
        const Json applied = application();
        for (const Json& effect : applied.at("effects")) {
            // Leaving the lines out yields a checkpoint that lists the application and holds the
            // recall and its request, but none of the effects on lots.
            if (!withLines) break;
            addReplicaRow(checkpointId, "inventory.batch_recall_lines",
                          Json{{"id", effect.at("line_id")},
                               {"batch_recall_id", payload.at("recall_id")},
                               {"branch_id", scope().branchId()},
                               {"inventory_lot_id", effect.at("inventory_lot_id")},
                               {"quarantine_movement_id", effect.at("movement_id")},
                               {"terminal_apply_status", "APPLIED"},
                               {"quarantined_quantity", "10"}});
        }
        return InstalledCheckpoint{CheckpointManifest::decode(text), ProtocolInstant::parse("2025-03-01T11:30:00Z")};
    }

    bool incorporated(const InstalledCheckpoint& checkpoint) { return runTask(owner_->incorporated(checkpoint)); }

    std::unique_ptr<RemoteRequiredWork> work_;
    std::unique_ptr<StoredLocalResult> result_;
};

TEST_F(DirectiveCheckpointTest, ACheckpointShowsTheApplicationOnlyWhenItHoldsAllOfIt) {
    // Three steps towards a complete checkpoint: sequence 0 ends before the recall's sequence 1,
    // the second reaches it but lacks the recall lines, and the third has both.
    EXPECT_FALSE(incorporated(install(testUuid(1910), "0", listed())));
    EXPECT_FALSE(incorporated(install(testUuid(1911), "1", listed(), false)));
    EXPECT_TRUE(incorporated(install(testUuid(1912), "1", listed())));
    Json otherOutcome = listed();
    otherOutcome["outcome"] = "NO_STOCK_EFFECT";
    // Installed outside the refusal check, so that the refusal can only come from incorporated().
    // A differing outcome is an error, not merely "not yet shown".
    const InstalledCheckpoint differing = install(testUuid(1913), "1", otherOutcome);
    EXPECT_EQ(refusalOf([&] { incorporated(differing); }),
              "StateError: Checkpoint differs from original directive application");
}

TEST_F(DirectiveCheckpointTest, TheProofIsWrittenOnceAndHoldsWhileItsCheckpointDoes) {
    EXPECT_FALSE(runTask(owner_->checkpointRecorded(*work_)));
    install(testUuid(1920), "1", listed());
    runTask(owner_->recordCurrentCheckpoint(*work_));
    const std::optional<std::string> proof = document("MAIN_DIRECTIVE_POST_ACK_CHECKPOINT", kDirective);
    ASSERT_TRUE(proof.has_value());
    EXPECT_EQ(syncObject(*proof).at("checkpoint_id"), testUuid(1920));
    // A second complete checkpoint becomes current, yet recording again leaves the document as it
    // was, still naming testUuid(1920).
    install(testUuid(1921), "1", listed());
    runTask(owner_->recordCurrentCheckpoint(*work_));
    EXPECT_EQ(document("MAIN_DIRECTIVE_POST_ACK_CHECKPOINT", kDirective), proof);
    EXPECT_TRUE(runTask(owner_->checkpointRecorded(*work_)));
}

}  // namespace
}  // namespace tovera::test
