/*
 * Checks how a recall directive is applied while the Main is still in its first full sync and may
 * have no business day to record it against. The fixture strips the session and day records,
 * installs a checkpoint for the run, and lets the tests offer, rediscover and apply a recall.
 * Without an opened day the application carries an initial baseline, a stored witness of
 * checkpoint, hash and installation. With a day it carries that day instead, so the two forms
 * exclude each other.
 */
#include <gtest/gtest.h>

#include <vector>

#include "main_runtime/directives/directive_evidence.h"
#include "main_runtime/directives/directive_owner_fixture.h"
#include "main_runtime/sales/tax_fixtures.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/decode.h"
#include "protocol/core/shapes.h"
#include "protocol/core/wire_json.h"

namespace tovera::test {
namespace {

const std::string kLot = testUuid(1801);
const std::string kBootstrapCheckpoint = testUuid(1802);

// A Main still in its BOOTSTRAP Full Sync: the session's bootstrap is required,
// no business day was ever opened, and the run holds the BOOTSTRAP gate.
class BootstrapRecallOwnerTest : public DirectiveOwnerTest {
protected:
    // Removes what would reveal an opened day in each place it is kept: the session state, the day
    // control document and the replicated openings.
    void beforeRun() override {
        reason_ = "BOOTSTRAP";
        bootstrapState_ = "REQUIRED";
        exec("DELETE FROM local_runtime_state WHERE state_key='MAIN_SESSION'");
        exec("DELETE FROM local_documents WHERE kind='BRANCH_DAY_CONTROL'");
        exec("DELETE FROM local_replica_rows WHERE kind='inventory.business_day_openings'");
        exec("INSERT INTO local_business_gates VALUES('BOOTSTRAP','" + kSession + "')");
    }

    // The run's own checkpoint, holding what the fixture's did, installed as the current one.
    void installRunCheckpoint() {
        const Json manifest = sealedManifest(scope(), kBootstrapCheckpoint, kDirectiveRun, kSession, 1, "0");
        installCheckpoint(kBootstrapCheckpoint, WireJson::javascript(manifest), "2025-03-01T09:00:00Z");
        // Copies the rows of the fixture's checkpoint under the new id. A lot must therefore be
        // added before this call, as the tests do, or the new checkpoint will not contain it.
        exec("INSERT INTO local_replica_rows SELECT '" + kBootstrapCheckpoint +
             "',kind,record_key,raw_json FROM local_replica_rows WHERE checkpoint_id='" + kCheckpoint + "'");
        std::optional<InstalledCheckpoint> installed;
        inJob([&](StorageTransaction& transaction) {
            installed = checkpointInstallation(transaction.connection(), kBootstrapCheckpoint);
        });
        // The installation is captured by value, since the callback runs after this function has
        // returned. Each request for a fresh checkpoint gets the same one, and value() throws here
        // if the installation was not found.
        fresh_ = [checkpoint = installed.value()](const FullSyncTechnicalPermit&) { return checkpoint; };
    }

    Json baselineOf(const std::string& installationId, const std::string& installedAt = "2025-03-01T09:00:00Z",
                    const std::string& checkpointId = kBootstrapCheckpoint) {
        // The hash is read from the run's checkpoint even when another checkpointId is passed, so
        // that case differs from a valid baseline in its id alone.
        const std::string hash = scalar("SELECT json_extract(raw_manifest,'$.hash') FROM local_checkpoint_stage "
                                        "WHERE id='" + kBootstrapCheckpoint + "'")
                                     .value();
        return Json{{"business_date", nullptr},
                    {"business_day_opening_id", nullptr},
                    {"initial_baseline", Json{{"checkpoint_id", checkpointId},
                                              {"checkpoint_hash", hash},
                                              {"installation_id", installationId},
                                              {"installed_at", installedAt}}}};
    }
    void storeBaseline(const Json& baseline) {
        // Clears the earlier baseline so that each case starts with exactly one stored document.
        exec("DELETE FROM local_documents WHERE kind='MAIN_DIRECTIVE_INITIAL_BASELINE'");
        putDocument("MAIN_DIRECTIVE_INITIAL_BASELINE", kDirective, baseline);
    }
    // Counts committed local operations: 0 means that nothing was applied, 1 that the recall was
    // applied once.
    std::int64_t lastSequence() { return std::stoll(scalar("SELECT last_sequence FROM main_metadata").value()); }
};

TEST_F(BootstrapRecallOwnerTest, ARecallBeforeAnyOpeningIsAppliedOnAnInitialBaselineWrittenOnce) {
    addLot(kLot, "10.000000");
    installRunCheckpoint();
    const RemoteRequiredWork work = offer("RECALL", recallPayload());
    const StoredLocalResult result = apply(work);
    EXPECT_EQ(result.envelope().localSequence().value(), 1);
    // The whole lot of 10 ends up in quarantine.
    EXPECT_EQ(quarantineOf(kLot), "10.000000");
    EXPECT_EQ(freshCheckpoints_, 1);

    const Json application = syncObject(result.resultJson()).at("application");
    EXPECT_TRUE(application.at("business_date").is_null());
    EXPECT_TRUE(application.at("business_day_opening_id").is_null());
    const Json& baseline = application.at("initial_baseline");
    EXPECT_EQ(baseline.at("checkpoint_id"), kBootstrapCheckpoint);
    EXPECT_EQ(baseline.at("installed_at"), "2025-03-01T09:00:00Z");
    EXPECT_TRUE(isLowerUuidText(baseline.at("installation_id").get<std::string>()));
    // The installation id is generated, so it is taken from the result. The comparison then shows
    // that the stored document and the result describe the same baseline, member for member.
    EXPECT_EQ(document("MAIN_DIRECTIVE_INITIAL_BASELINE", kDirective).value(),
              WireJson::javascript(baselineOf(baseline.at("installation_id").get<std::string>())));

    // Applying the rediscovered recall again adds no second operation and takes no further
    // checkpoint.
    apply(rediscover());
    EXPECT_EQ(lastSequence(), 1);
    EXPECT_EQ(freshCheckpoints_, 1);
}

// Four stored baselines that disagree with the installed checkpoint are refused, then a matching
// one is accepted.
TEST_F(BootstrapRecallOwnerTest, AStoredBaselineIsKeptOnlyWhileItsWitnessHolds) {
    addLot(kLot, "10.000000");
    installRunCheckpoint();
    const RemoteRequiredWork work = offer("RECALL", recallPayload());
    const std::string kept = testUuid(1810);
    struct Case {
        const char* name;
        Json baseline;
        std::string refusal;
    };
    Json upper = baselineOf(kept);
    // Puts a capital letter at the front of the id. The form of the id is checked before the
    // lookup, so the refusal is a format error and not a missing witness.
    upper["initial_baseline"]["checkpoint_id"] = "A" + kBootstrapCheckpoint.substr(1);
    Json otherHash = baselineOf(kept);
    otherHash["initial_baseline"]["checkpoint_hash"] = std::string(64, 'b');
    const std::vector<Case> cases{
        {"a checkpoint no longer staged", baselineOf(kept, "2025-03-01T09:00:00Z", testUuid(1811)),
         "StateError: Original initial baseline witness unavailable"},
        {"another installation instant", baselineOf(kept, "2025-03-01T08:00:00Z"),
         "StateError: Original initial baseline witness differs"},
        {"another checkpoint hash", otherHash, "StateError: Original initial baseline witness differs"},
        {"an uppercase checkpoint id", upper, "FormatException: Canonical directive checkpoint_id required"},
    };
    for (const Case& c : cases) {
        storeBaseline(c.baseline);
        EXPECT_EQ(refusalOf([&] { apply(rediscover()); }), c.refusal) << c.name;
        // A refusal must leave no operation behind, and the stored baseline below must stay
        // untouched instead of being replaced by a new one.
        EXPECT_EQ(lastSequence(), 0) << c.name;
        EXPECT_EQ(document("MAIN_DIRECTIVE_INITIAL_BASELINE", kDirective).value(), WireJson::javascript(c.baseline))
            << c.name;
    }

    storeBaseline(baselineOf(kept));
    const StoredLocalResult result = apply(rediscover());
    // The stored installation id is reused; a newly generated one would not equal the kept value.
    EXPECT_EQ(syncObject(result.resultJson()).at("application").at("initial_baseline").at("installation_id"), kept);
}

TEST_F(BootstrapRecallOwnerTest, ADayOpenedAfterTheBoundaryGivesTheRecordedDay) {
    addLot(kLot, "10.000000");
    installRunCheckpoint();
    const RemoteRequiredWork work = offer("RECALL", recallPayload());
    // The drain is prepared while no day exists, and the opening and day control are added only
    // afterwards. This order is what places the opening behind the boundary.
    prepareDrain({work});
    addReplicaRow(kBootstrapCheckpoint, "inventory.business_day_openings",
                  Json{{"id", kOpening}, {"pharmacy_id", scope().pharmacyId()}, {"branch_id", scope().branchId()},
                       {"main_terminal_id", scope().terminalId()}, {"business_date", "2025-03-01"},
                       {"opened_at", "2025-03-01T09:30:00Z"}});
    // Names the same opening id and date as the replicated row above, so both sources describe one
    // open day.
    putDocument("BRANCH_DAY_CONTROL", scope().branchId(),
                Json{{"id", testUuid(708)}, {"pharmacy_id", scope().pharmacyId()}, {"branch_id", scope().branchId()},
                     {"count_workflow_version", 2}, {"state", "OPEN"}, {"current_business_date", "2025-03-01"},
                     {"active_stock_count_id", nullptr}, {"business_day_opening_id", kOpening},
                     {"row_version", "3"}, {"opened_at", "2025-03-01T09:30:00Z"}});

    // The recorded day is used even though the session is still in its bootstrap, and the checks
    // below confirm that no baseline is written in the result or in storage.
    const Json application = syncObject(apply(work).resultJson()).at("application");
    EXPECT_EQ(application.at("business_date"), "2025-03-01");
    EXPECT_EQ(application.at("business_day_opening_id"), kOpening);
    EXPECT_FALSE(application.contains("initial_baseline"));
    EXPECT_FALSE(document("MAIN_DIRECTIVE_INITIAL_BASELINE", kDirective).has_value());
}

}  // namespace
}  // namespace tovera::test
