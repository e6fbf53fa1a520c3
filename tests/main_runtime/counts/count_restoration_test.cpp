/*
 * Exercises CountOpeningRestorer, which decides from an installed checkpoint whether a first count
 * is finished and its COUNT gate can be released. One fixture holds little more than a checkpoint
 * and covers the early exits. The other builds the full history: a count applied in one Full Sync,
 * then a USER Full Sync completed at the checkpoint whose rows serve as evidence. Restore has
 * three outcomes that the tests read as text: true is "settled", false is "nothing", and a throw
 * is a failure. Neither "nothing" nor a failure may change the gates or store a settlement.
 */
#include "main_runtime/counts/count_restoration.h"

#include <gtest/gtest.h>

#include <map>

#include "main_runtime/authority_fixture.h"
#include "main_runtime/counts/count_command_owner.h"
#include "main_runtime/counts/count_fixtures.h"
#include "main_runtime/sample_commands.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/full_sync_store.h"
#include "main_runtime/write/write_failures.h"
#include "main_runtime/write_path_fixture.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"
#include "protocol/full_sync/full_sync_context.h"
#include "protocol/full_sync/full_sync_reports.h"
#include "protocol/full_sync/full_sync_run.h"
#include "support/fake_count_service.h"

namespace tovera {
namespace {

using test::runTask;
using test::testUuid;

const std::string kCheckpoint = testUuid(695000);
const std::string kCount = testUuid(695001);

// The steps before the evidence: what makes restore do nothing, and what makes it fail.
class CountOpeningRestorerTest : public test::WritePathTest {
protected:
    void SetUp() override {
        WritePathTest::SetUp();
        installCheckpoint(kCheckpoint, "{}");
        fullSyncs_ = std::make_unique<FullSyncStore>(*storage_);
        restorer_ = std::make_unique<CountOpeningRestorer>(*storage_, *fullSyncs_, testUuid(901));
        // The day is already open with no active count, so the day's state is not what holds
        // restore back in this fixture.
        addReplicaRow(kCheckpoint, "inventory.branch_day_controls",
                      {{"id", testUuid(695002)}, {"state", "OPEN"}, {"active_stock_count_id", nullptr}});
    }

    void countRow(const std::string& type) {
        addReplicaRow(kCheckpoint, "inventory.stock_counts",
                      {{"id", kCount}, {"count_type", type}, {"status", "CONFIRMED"}});
    }

    // Each call adds another finished run that names the same checkpoint. Calls with 1 and 2 give
    // runs testUuid(696001) and testUuid(696002), and the checkpoint then no longer has a unique
    // completion.
    void completedAttempt(int run) {
        const std::string runId = testUuid(696000 + run);
        exec("INSERT INTO local_full_sync_runs(run_id,context_json,attempt,stage) VALUES('" + runId + "','{}',1,'DONE')");
        exec("INSERT INTO local_full_sync_attempts(run_id,attempt,complete_json,checkpoint_id) VALUES('" + runId +
             "',1,'{}','" + kCheckpoint + "')");
    }

    std::string outcome() {
        try {
            return runTask(restorer_->restore()) ? "settled" : "nothing";
        } catch (const ToveraFailure& failure) {
            return failure.message();
        }
    }

    // Declared before restorer_, which is built on it, so the store is destroyed after the
    // restorer.
    std::unique_ptr<FullSyncStore> fullSyncs_;
    std::unique_ptr<CountOpeningRestorer> restorer_;
};

TEST_F(CountOpeningRestorerTest, DoesNothingWithoutAFinishedInitialCountAndNeedsOneCompletion) {
    // The ambiguous completions are in place from the start. Getting "nothing" first shows that a
    // missing COUNT gate ends restore before completions are looked at.
    countRow("INITIAL");
    completedAttempt(1);
    completedAttempt(2);
    EXPECT_EQ(outcome(), "nothing");  // no COUNT gate

    // With the gate present restore goes further, and now the two completions make it fail.
    exec("INSERT INTO local_business_gates VALUES('COUNT','" + kCount + "')");
    EXPECT_EQ(outcome(), "Count restoration checkpoint has no unique completion");

    exec("DELETE FROM local_replica_rows WHERE kind='inventory.stock_counts'");
    // Both completions are still recorded, so "nothing" here means that the count's type is
    // checked before them. A FULL count is left alone and keeps its gate.
    countRow("FULL");
    EXPECT_EQ(outcome(), "nothing");
    EXPECT_EQ(count("SELECT count(*) FROM local_business_gates WHERE name='COUNT'"), 1);
}


const std::string kCommand = testUuid(697001);
const std::string kRun = testUuid(697002);
const std::string kSession = testUuid(697003);
const std::string kControl = testUuid(697004);
const std::string kOpening = testUuid(697005);
const std::string kDate = "2025-03-01";
// The opening instant given to the evidence rows. The "opening moved" case shifts only the opening
// row by one second, which is enough to be refused.
const std::string kOpenedAt = "2025-03-01T06:00:00Z";

// The installed checkpoint's rows, by dataset.
using Datasets = std::map<std::string, std::vector<Json>>;

// A Main that applied its approved first count (two products) inside one Full
// Sync and had the upload applied, then finished a USER Full Sync whose
// checkpoint shows the count confirmed and the day open: every piece of
// evidence the restorer reads is in place, so one changed piece shows its check.
class CountEvidenceTest : public test::WritePathTest {
protected:
    void SetUp() override {
        WritePathTest::SetUp();
        // Must come first: it ends by removing the FULL_SYNC gate of run 900 and sets
        // application_, which evidence() dereferences.
        applyCount();
        recordUserFullSync();
        fullSyncs_ = std::make_unique<FullSyncStore>(*storage_);
        // The restorer works for kSession although the count was applied under session
        // testUuid(901), so the final settlement also shows that evidence from an earlier session
        // counts.
        restorer_ = std::make_unique<CountOpeningRestorer>(*storage_, *fullSyncs_, kSession);
    }

    void applyCount() {
        exec("INSERT INTO local_business_gates VALUES('LEASE','" + testUuid(901) + "')");
        runningFullSync(testUuid(900), testUuid(901));
        // The running Full Sync and the COUNT gate have to be recorded before the command is
        // applied, because the application runs under that permit.
        exec("INSERT INTO local_business_gates VALUES('COUNT','" + kCount + "')");
        const auto stored = test::applyApprovedInitialCount(*storage_, clock_, kCount, kCommand, 2);
        ASSERT_TRUE(stored);
        exec("DELETE FROM local_business_gates WHERE name='FULL_SYNC'");
        storeReceipt(*stored, "APPLIED");
        // Keeps the envelope that was really produced, so that the checkpoint rows can quote its
        // identity and results exactly.
        application_ = stored->envelope();
    }

    // The run the service records for the USER Full Sync that proved the Main at sequence 1.
    Json userRun(const std::string& state) const {
        // One builder serves both observations of the run. A run that is not finished still holds
        // the gate and has no completion members, so completion_ is read only for SUCCEEDED and
        // must be set by then.
        const bool finished = state == "SUCCEEDED";
        Json run{{"id", kRun},          {"pharmacy_id", scope().pharmacyId()}, {"branch_id", scope().branchId()},
                 {"main_terminal_id", scope().terminalId()}, {"session_id", kSession}, {"reason", "USER"},
                 {"state", state},      {"retry_count", 0},                    {"gate_held", !finished},
                 {"pause_sequence", "1"}, {"pause_hash", FullSyncPause(ProtocolInt64::parse("1"), 0).hash()}};
        if (!finished) return run;
        run["outgoing_sequence"] = "1";
        run["incoming_revision"] = "900";
        run["completion_hash"] = completion_->hash();
        run["completion_checkpoint_id"] = kCheckpoint;
        run["completion_checkpoint_hash"] = completion_->checkpointHash();
        // The result repeats the run's identity, sequence, revision and checkpoint. Change a value
        // here and in the run's own members together.
        run["result"] = Json{{"run_id", kRun},
                             {"pharmacy_id", scope().pharmacyId()},
                             {"branch_id", scope().branchId()},
                             {"main_terminal_id", scope().terminalId()},
                             {"session_id", kSession},
                             {"reason", "USER"},
                             {"outgoing_sequence", "1"},
                             {"incoming_revision", "900"},
                             {"checkpoint_id", kCheckpoint},
                             {"checkpoint_hash", completion_->checkpointHash()},
                             {"completed_at", "2025-03-01T11:00:00Z"}};
        return run;
    }

    void recordUserFullSync() {
        const Json manifest = test::sealedManifest(scope(), kCheckpoint, kRun, kSession, 0, "1");
        installCheckpoint(kCheckpoint, WireJson::javascript(manifest));
        // Revision 900 appears three times: as the applied and acknowledged revision here, in the
        // completion below and in the finished run.
        exec("UPDATE local_sync_state SET applied_revision='900',acknowledged_revision='900' WHERE id=1");
        // Takes the hash from the sealed manifest just installed, so the completion and the
        // checkpoint agree.
        completion_.emplace(kCheckpoint, manifest.at("hash").get<std::string>(), 0, ProtocolInt64::parse("1"),
                            ProtocolInt64::parse("900"));
        const FullSyncStore store(*storage_);
        runTask(store.begin(FullSyncContext(scope(), kSession, kRun, FullSyncReason::user)));
        // Follows the run's life in order: begun, seen RECONCILING, given its checkpoint and
        // completion, then seen SUCCEEDED. Each observation goes through the wire text, so the run
        // is decoded as a real answer would be.
        runTask(store.observe(FullSyncRun::decode(WireJson::javascript(userRun("RECONCILING")))));
        // The attempt's checkpoint identity, as its capture names it.
        exec("UPDATE local_full_sync_attempts SET checkpoint_id='" + kCheckpoint + "' WHERE run_id='" + kRun + "'");
        runTask(store.saveCompletion(kRun, *completion_));
        runTask(store.observe(FullSyncRun::decode(WireJson::javascript(userRun("SUCCEEDED")))));
    }

    // What the service's checkpoint holds once it has incorporated the Main's application.
    Datasets evidence() const {
        // Builds new rows on each call from the same two-product command that was applied, so a
        // case can edit its set freely.
        return test::confirmedInitialCountRows(scope(), {kControl, kOpening, testUuid(697010), kDate, kOpenedAt},
                                               kCount, test::initialCountCommand(kCount, 2), *application_);
    }

    void install(const Datasets& datasets) {
        // Clears the previous case's rows first. Otherwise a dataset that a case removes, such as
        // the cloud application, would still be found in the checkpoint.
        exec("DELETE FROM local_replica_rows WHERE checkpoint_id='" + kCheckpoint + "'");
        for (const auto& [kind, rows] : datasets) {
            for (const Json& row : rows) addReplicaRow(kCheckpoint, kind, row);
        }
    }

    // The failure's text, "RequestIntentConflict", or "settled" / "nothing".
    std::string outcome() {
        try {
            // This type is caught first and reported by name, so the cases depend on the kind of
            // failure and not on its wording.
            return runTask(restorer_->restore()) ? "settled" : "nothing";
        } catch (const RequestIntentConflict&) {
            return "RequestIntentConflict";
        } catch (const ToveraFailure& failure) {
            return failure.message();
        }
    }

    // The instant at which the count is applied. The "acknowledged at another instant" case is one
    // microsecond later and already conflicts.
    test::SetMainClock clock_{"2025-03-01T10:00:00Z"};
    std::optional<OperationEnvelope> application_;
    std::optional<FullSyncCompletion> completion_;
    std::unique_ptr<FullSyncStore> fullSyncs_;
    std::unique_ptr<CountOpeningRestorer> restorer_;
};

// All cases run against one database, with only the checkpoint rows replaced between them. A
// refused restore that left something behind would therefore show up in the checks after the loop.
TEST_F(CountEvidenceTest, SettlesOnlyOnEveryPieceOfEvidenceAndKeepsBothGatesOtherwise) {
    const auto first = [](const std::string& kind) {
        // The explicit reference return matters: without it the lambda would return a copy and a
        // case's edit would be lost. front() needs a row to exist, so use these accessors only for
        // datasets that evidence() fills.
        return [kind](Datasets& rows) -> Json& { return rows[kind].front(); };
    };
    const auto countRow = first("inventory.stock_counts");
    const auto control = first("inventory.branch_day_controls");
    const auto event = first("inventory.branch_day_events");
    const auto opening = first("inventory.business_day_openings");
    const auto application = first("sync.main_command_applications");
    const auto initialization = first("inventory.initialization_applications");
    const auto item = first("inventory.item_initializations");
    struct Case {
        const char* name;
        std::function<void(Datasets&)> change;
        const char* expected;
    };
    // "nothing" is expected while the count or the day is still in progress; evidence that is
    // incomplete or contradicts the Main's own record must fail instead. For the retry count,
    // 2147483648 is one more than the largest int32, 2147483647, and the text "2" is refused
    // although it reads as a valid number.
    const std::vector<Case> cases = {
        {"count still in review", [&](Datasets& r) { countRow(r)["status"] = "PENDING_REVIEW"; }, "nothing"},
        {"no acknowledgement", [&](Datasets& r) { countRow(r).erase("terminal_acknowledged_at"); },
         "Count lacks incorporated Main acknowledgement"},
        {"cancelled though applied", [&](Datasets& r) { countRow(r)["status"] = "CANCELLED"; }, "RequestIntentConflict"},
        {"acknowledged at another instant",
         [&](Datasets& r) { countRow(r)["terminal_acknowledged_at"] = "2025-03-01T10:00:00.000001Z"; },
         "RequestIntentConflict"},
        {"day without its opening", [&](Datasets& r) { control(r)["opened_at"] = nullptr; },
         "Count has not restored a recorded open day"},
        {"day still counting",
         [&](Datasets& r) { control(r)["state"] = "COUNTING_LOCKED", control(r)["active_stock_count_id"] = kCount; },
         "nothing"},
        {"start kept another opening",
         [&](Datasets& r) { event(r)["details"]["initialization_day"]["preserved_opening_id"] = testUuid(1); },
         "Count opening differs from durable start evidence"},
        {"start event of another branch", [&](Datasets& r) { event(r)["branch_id"] = testUuid(2); },
         "Foreign Count restoration evidence"},
        {"two start events",
         [&](Datasets& r) {
             Json again = event(r);
             // A new id makes this a second start event instead of the same row again.
             again["id"] = testUuid(697011);
             r["inventory.branch_day_events"].push_back(again);
         },
         "Count restoration lacks unique incorporated evidence"},
        {"opening of another terminal", [&](Datasets& r) { opening(r)["main_terminal_id"] = testUuid(3); },
         "Foreign or changed recorded opening"},
        {"opening moved", [&](Datasets& r) { opening(r)["opened_at"] = "2025-03-01T06:00:01Z"; },
         "Foreign or changed recorded opening"},
        {"no cloud application", [&](Datasets& r) { r.erase("sync.main_command_applications"); },
         "Count restoration lacks unique incorporated evidence"},
        {"retry count past int32", [&](Datasets& r) { application(r)["applied_retry_count"] = 2147483648LL; },
         "Invalid Full Sync attempt"},
        {"retry count as text", [&](Datasets& r) { application(r)["applied_retry_count"] = "2"; },
         "Invalid Full Sync attempt"},
        {"applied before the attempt sent", [&](Datasets& r) { application(r)["applied_retry_count"] = 1; },
         "RequestIntentConflict"},
        {"movements reordered",
         [&](Datasets& r) {
             // The same two movements stay listed and only their order changes, so the comparison
             // with the Main's application depends on order.
             Json& ids = application(r)["result"]["movement_ids"];
             std::swap(ids[0], ids[1]);
         },
         "RequestIntentConflict"},
        {"another sequence", [&](Datasets& r) { application(r)["local_sequence"] = "2"; }, "RequestIntentConflict"},
        {"initialization not completed", [&](Datasets& r) { initialization(r)["status"] = "RUNNING"; },
         "RequestIntentConflict"},
        {"three manifest items, two established",
         [&](Datasets& r) {
             // Copies a valid item under another product, so the manifest lists three items while
             // two item initializations exist. The mismatch in number is the only fault.
             Json extra = initialization(r)["establishment_manifest"]["items"][0];
             extra["pharmacy_product_id"] = testUuid(4);
             initialization(r)["establishment_manifest"]["items"].push_back(extra);
         },
         "Count establishment witness differs"},
        {"opening quantity differs", [&](Datasets& r) { item(r)["total_opening_quantity"] = "1.000001"; },
         "RequestIntentConflict"},
        {"opening quantity as a number", [&](Datasets& r) { item(r)["total_opening_quantity"] = 1; },
         "Expected string total_opening_quantity"},
        {"item initialization missing", [&](Datasets& r) { r["inventory.item_initializations"].pop_back(); },
         "Count restoration lacks unique incorporated evidence"},
    };
    for (const Case& c : cases) {
        // Starts again from complete evidence, so each expected text belongs to a single change.
        Datasets rows = evidence();
        c.change(rows);
        install(rows);
        EXPECT_EQ(outcome(), c.expected) << c.name;
    }
    // Checked once after all the cases: none of them stored a settlement or released a gate.
    EXPECT_EQ(count("SELECT count(*) FROM local_count_settlements"), 0);
    // The inner query sorts the names so that the joined text is predictable.
    EXPECT_EQ(scalar("SELECT group_concat(name,',') FROM (SELECT name FROM local_business_gates ORDER BY name)"),
              "COUNT,LEASE");

    // The unchanged evidence must settle. This proves that the refusals above came from the
    // changes and not from a gap in the fixture.
    install(evidence());
    EXPECT_EQ(outcome(), "settled");
    // Only COUNT is released; the LEASE gate does not belong to the count and stays.
    EXPECT_EQ(scalar("SELECT group_concat(name,',') FROM local_business_gates"), "LEASE");
    // The stored proof names the command, the Main's application and the day's opening, which ties
    // the settlement to the evidence it was based on.
    EXPECT_EQ(scalar("SELECT json_extract(raw_proof,'$.command_id')||' '||json_extract(raw_proof,'$.application_id')||' '||"
                     "json_extract(raw_proof,'$.opening_id') FROM local_count_settlements WHERE count_id='" + kCount + "'"),
              kCommand + " " + application_->id() + " " + kOpening);
    // The evidence is still installed, but the COUNT gate is gone, so restore stops early as in
    // the first test and repeating it is harmless.
    EXPECT_EQ(outcome(), "nothing") << "a settled count leaves no gate to release";
}

}  // namespace
}  // namespace tovera
