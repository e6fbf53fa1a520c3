/*
 * Checks when a Main device may act on its local database, by starting from a fixture whose
 * evidence is complete and spoiling parts of it. The evidence is spread over SQLite rows, a login
 * token and a settable clock, so a test edits rows with exec, moves the clock or builds another
 * login, then reads back the outcome as text. The checks are handed the connection of an open
 * storage transaction and judge the rows as they stand there. Refusal texts are compared word for
 * word, because the text shows which check refused.
 */
#include "main_runtime/write/main_execution_authority.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "main_runtime/authority_fixture.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/write_failures.h"
#include "protocol/core/wire_json.h"
#include "protocol/full_sync/full_sync_context.h"
#include "protocol/full_sync/full_sync_reports.h"

namespace tovera {
namespace {

using test::runTask;
using test::testUuid;

class MainExecutionAuthorityTest : public test::AuthorityTest {
protected:
    // Replaces the whole stored run record, not just its completion time. The statement has no
    // WHERE clause, so every row of local_full_sync_runs gets the same record, and the change
    // stays for the rest of the test.
    void setCompletedAt(const std::string& instant) {
        exec("UPDATE local_full_sync_runs SET raw_run='" + WireJson::javascript(consumedRun(instant)) + "'");
    }

    // The failure text of `check` run over a read transaction, or "admitted".
    std::string outcome(const std::function<void(SqliteConnection&)>& check) {
        // runTask must finish inside the try, because it rethrows what `check` threw and `check`
        // is captured by reference. A failure of another type is not turned into text; it escapes
        // and fails the test.
        try {
            runTask(storage_->read([&check](StorageTransaction& transaction) { check(transaction.connection()); }));
        } catch (const ToveraFailure& failure) {
            return failure.message();
        }
        // By default a failed EXPECT inside `check` does not throw, so a wrong value there still
        // ends as "admitted" and is reported by its own expectation.
        return "admitted";
    }
};

TEST_F(MainExecutionAuthorityTest, TheLeaseIsVerifiedUntilOnePieceOfEvidenceIsMissing) {
    // The untouched fixture has to verify first, or the refusals below could come from the setup
    // instead of the change under test.
    EXPECT_EQ(leaseRefusal(), "verified");
    EXPECT_EQ(authority().actorKey(), "MAIN_DEVICE/" + kSession + "/" + kDevice);
    EXPECT_EQ(outcome([this](SqliteConnection& db) { authority().verifyLease(db, testUuid(9)); }),
              "Foreign Main lease");

    // `undo` must reverse `change` exactly, since the next case and the check after the loop run
    // on the same database.
    struct Case {
        const char* change;
        const char* undo;
        const char* expected;
    };
    // Renaming the state key hides the session row without losing its content, so it can be put
    // back. A hidden session and a run outside stage CONSUMED give the same text, because either
    // one breaks the bootstrap proof.
    const std::vector<Case> cases{
        {"INSERT INTO local_business_gates VALUES('DAY','x')", "DELETE FROM local_business_gates WHERE name='DAY'",
         "BranchBusinessBlocked"},
        {"UPDATE local_runtime_state SET state_key='MOVED' WHERE state_key='MAIN_SESSION'",
         "UPDATE local_runtime_state SET state_key='MAIN_SESSION' WHERE state_key='MOVED'",
         "Original consumed BOOTSTRAP proof required"},
        {"UPDATE local_full_sync_runs SET stage='FAILED'", "UPDATE local_full_sync_runs SET stage='CONSUMED'",
         "Original consumed BOOTSTRAP proof required"},
    };
    for (const Case& c : cases) {
        exec(c.change);
        EXPECT_EQ(leaseRefusal(), c.expected) << c.change;
        exec(c.undo);
    }
    EXPECT_EQ(leaseRefusal(), "verified");

    // From here on nothing is undone. A missing terminal row and a row that is present but
    // INACTIVE get different texts, so the two causes can be told apart.
    exec("DELETE FROM local_replica_rows WHERE kind='identity.terminals'");
    EXPECT_EQ(leaseRefusal(), "Installed branch/Main principal required");
    Json inactive = terminalRow(scope().terminalId(), "MAIN", nullptr);
    inactive["status"] = "INACTIVE";
    addReplicaRow(kCheckpoint, "identity.terminals", inactive);
    EXPECT_EQ(leaseRefusal(), "Installed branch/Main principal is inactive or foreign");
}

// Token times are seconds since 1970; 1740816000 is 2025-03-01T08:00:00Z. The window includes the
// issue instant, excludes the expiry instant and may span at most 86400 seconds.
TEST_F(MainExecutionAuthorityTest, TheTokenCoversAtMostOneDayFromItsIssueUpToItsExpiry) {
    struct Case {
        Json iat;
        Json exp;
        const char* now;
        const char* expected;
    };
    // 1740902400 is 86400 seconds after the issue and passes; 1740902401 makes the span 86401 and
    // is refused even at 10:00, well inside the window. A clock that equals the expiry is refused
    // too. With an issue ending in 999.5 the clock may read 07:59:59.5 but not one microsecond
    // less, so fractions are not rounded away. A negative or textual issue time gets its own text,
    // and 1e21, which JavaScript writes with an exponent, is refused as not being decimal text.
    const std::vector<Case> cases{
        {1740816000, 1740902400, "2025-03-01T08:00:00Z", "verified"},
        {1740816000, 1740902401, "2025-03-01T10:00:00Z", "Main token expired or clock outside accepted window"},
        {1740816000, 1740902400, "2025-03-02T08:00:00Z", "Main token expired or clock outside accepted window"},
        {1740815999.5, 1740902399, "2025-03-01T07:59:59.5Z", "verified"},
        {1740815999.5, 1740902399, "2025-03-01T07:59:59.499999Z",
         "Main token expired or clock outside accepted window"},
        {-1, 1740902400, "2025-03-01T10:00:00Z", "Accepted token time required"},
        {"1740816000", 1740902400, "2025-03-01T10:00:00Z", "Accepted token time required"},
        {1740816000, 1e21, "2025-03-01T10:00:00Z", "Expected decimal text"},
    };
    for (const Case& c : cases) {
        clock_->set(c.now);
        EXPECT_EQ(leaseRefusal(authorityWith(login(c.iat, c.exp))), c.expected) << c.iat << " " << c.exp << " " << c.now;
    }
}

TEST_F(MainExecutionAuthorityTest, TheVerifiedSyncMustBeLessThanADayOldAndAtMostFiveMinutesAhead) {
    struct Case {
        const char* completedAt;
        const char* now;
        const char* expected;
    };
    // 05:00 to 04:59 the next day is 23 hours 59 minutes and passes, as does one microsecond short
    // of 24 hours; 05:00 to 05:00 is exactly 24 hours and fails. A completion at 10:04 is 4
    // minutes ahead of the 10:00 clock and passes, while 10:06 is 6 minutes ahead and fails.
    const std::vector<Case> cases{
        {"2025-03-01T05:00:00Z", "2025-03-02T04:59:00Z", "verified"},
        {"2025-03-01T08:00:00Z", "2025-03-02T07:59:59.999999Z", "verified"},
        {"2025-03-01T05:00:00Z", "2025-03-02T05:00:00Z", "Daily verified synchronization expired"},
        {"2025-03-01T10:04:00Z", "2025-03-01T10:00:00Z", "verified"},
        {"2025-03-01T10:06:00Z", "2025-03-01T10:00:00Z", "Daily verified synchronization expired"},
    };
    for (const Case& c : cases) {
        setCompletedAt(c.completedAt);
        clock_->set(c.now);
        EXPECT_EQ(leaseRefusal(), c.expected) << c.completedAt << " at " << c.now;
    }
}

// A clock that reads earlier than a time the service stamped is told apart
// from any other refusal, with the gap that stamp proves; the check's own text stays.
TEST_F(MainExecutionAuthorityTest, AClockBehindTheServicesStampsIsRefusedWithTheGapItProves) {
    // `now` sets the device clock and `contextAt` is the instant carried by the sale context. They
    // are separate so that the last case can have a context that is too early under a clock that
    // is not behind.
    struct Case {
        const char* name;
        Json issuedAt;
        const char* completedAt;
        const char* now;
        const char* contextAt;
        const char* expected;
    };
    // The session opened at 07:00; the token below it at 08:00 unless a case issues it at 06:00.
    const std::vector<Case> cases{
        {"token issued later", 1740816000, "2025-03-01T05:00:00Z", "2025-03-01T07:30:00Z", "2025-03-01T07:30:00Z",
         "Main token expired or clock outside accepted window, 30 minutes behind"},
        {"sync completed later", 1740808800, "2025-03-01T07:45:00Z", "2025-03-01T07:30:00Z", "2025-03-01T07:30:00Z",
         "Daily verified synchronization expired, 15 minutes behind"},
        {"session opened later", 1740808800, "2025-03-01T05:00:00Z", "2025-03-01T06:40:00Z", "2025-03-01T06:40:00Z",
         "Authenticated Main execution context required, 20 minutes behind"},
        {"context of an earlier session", 1740816000, "2025-03-01T05:00:00Z", "2025-03-01T10:00:00Z",
         "2025-03-01T06:30:00Z", "Authenticated Main execution context required"},
    };
    // The gap is the stamp minus the clock: 08:00 against 07:30 gives 30 minutes, 07:45 against
    // 07:30 gives 15, and 07:00 against 06:40 gives 20. The second and third cases use a token
    // issued at 06:00 (1740808800), so that the token does not refuse first. In the fourth the
    // clock reads 10:00, after the stamps, so the 06:30 context gets the plain refusal without a
    // gap.
    for (const Case& c : cases) {
        setCompletedAt(c.completedAt);
        clock_->set(c.now);
        // The expiry is the issue plus 86'400 seconds, the longest span a token may have, so no
        // case fails on the token's length.
        const MainExecutionAuthority checked =
            authorityWith(login(c.issuedAt, c.issuedAt.get<std::int64_t>() + 86'400));
        const MainSaleContext context(checked.actorKey(), scope().terminalId(), "2025-03-01", kOpening, "2025-03-01",
                                      ProtocolInstant::parse(c.contextAt));
        std::string refusal = "admitted";
        try {
            runTask(storage_->read([&](StorageTransaction& transaction) {
                checked.verifyContext(transaction.connection(), context);
            }));
        } catch (const ClockBehindService& behind) {
            // This handler has to stay ahead of the ToveraFailure one: a base-class handler placed
            // first would take the failure and lose the gap. duration_cast drops parts of a
            // minute, and the chosen gaps are whole minutes.
            refusal = behind.message() + ", " +
                      std::to_string(std::chrono::duration_cast<std::chrono::minutes>(behind.behind()).count()) +
                      " minutes behind";
        } catch (const ToveraFailure& failure) {
            refusal = failure.message();
        }
        EXPECT_EQ(refusal, c.expected) << c.name;
        // The status reads the same hold from the clock alone, before any context is made.
        const std::optional<std::chrono::microseconds> held = runTask(storage_->read(
            [&](StorageTransaction& transaction) { return checked.clockBehind(transaction.connection()); }));
        // Both answers must agree: clockBehind returns a value exactly when the refusal ends in
        // "behind". The last case ends in "required", so nothing may be returned there.
        EXPECT_EQ(held.has_value(), refusal.ends_with("behind")) << c.name;
    }
    // A routine command stamped now is refused the same way while the session's start is still ahead.
    clock_->set("2025-03-01T06:40:00Z");
    // The token is issued at 06:00 and the run still completed at 05:00, as the last case left it.
    // Of the three stamps only the 07:00 session start is ahead of the 06:40 clock.
    const MainExecutionAuthority early = authorityWith(login(1740808800, 1740895200));
    EXPECT_THROW(runTask(storage_->read([&](StorageTransaction& transaction) {
                     early.verifyRoutineCommand(transaction.connection(), clock_->now());
                 })),
                 ClockBehindService);
}

// The bootstrap run is the evidence only while no later verified run stands before it.
TEST_F(MainExecutionAuthorityTest, TheLatestVerifiedRunIsTheEvidenceEvenWhenItIsNotTheBootstrapRun) {
    const std::string laterRun = testUuid(808);
    // The bootstrap run is still stored and consumed, yet the later run takes its place as
    // evidence and brings a checkpoint mismatch with it.
    storeConsumedRun(laterRun, "NEW_DAY", testUuid(809), Json::object(), true);
    // The installed checkpoint was sealed for the bootstrap run, not for the later one.
    EXPECT_EQ(leaseRefusal(), "Checkpoint request/session/scope/attempt mismatch");
    // Changing the stage is enough to drop the later run from the evidence, with no row deleted.
    // The WHERE clause matters: without it the bootstrap run would be superseded as well.
    exec("UPDATE local_full_sync_runs SET stage='SUPERSEDED' WHERE run_id='" + laterRun + "'");
    EXPECT_EQ(leaseRefusal(), "verified");
}

TEST_F(MainExecutionAuthorityTest, BootstrapSettlesOnlyWithItsProof) {
    exec("INSERT INTO local_business_gates VALUES('BOOTSTRAP','" + kSession + "')");
    EXPECT_EQ(leaseRefusal(), "BranchBusinessBlocked");
    // With the session row hidden the proof is incomplete. Settling then returns false instead of
    // throwing, and leaves the gate standing so that a later call can still settle it.
    exec("UPDATE local_runtime_state SET state_key='MOVED' WHERE state_key='MAIN_SESSION'");
    EXPECT_FALSE(runTask(authority().settleBootstrap()));
    EXPECT_EQ(count("SELECT count(*) FROM local_business_gates WHERE name='BOOTSTRAP'"), 1);
    exec("UPDATE local_runtime_state SET state_key='MAIN_SESSION' WHERE state_key='MOVED'");
    // Once the proof is back, the same call removes the gate and returns true, and the lease
    // verifies with no further step.
    EXPECT_TRUE(runTask(authority().settleBootstrap()));
    EXPECT_EQ(count("SELECT count(*) FROM local_business_gates WHERE name='BOOTSTRAP'"), 0);
    EXPECT_EQ(leaseRefusal(), "verified");
}

TEST_F(MainExecutionAuthorityTest, TheMainsContextIsItsRecordedDayAndIsCheckedAgainInsideTheWrite) {
    const MainExecutionAuthority checked = authority();
    // The context is read in one transaction and used in later ones. That is why verifyContext
    // compares it with the database again: session and recorded day could have changed in between.
    const MainSaleContext context = runTask(storage_->read([&checked](StorageTransaction& transaction) {
        return checked.contextInTransaction(transaction.connection());
    }));
    EXPECT_EQ(context.actor(), checked.actorKey());
    EXPECT_EQ(context.terminalId(), scope().terminalId());
    EXPECT_EQ(context.businessDate(), "2025-03-01");
    EXPECT_EQ(context.openingId(), kOpening);
    EXPECT_EQ(context.calendarDate(), "2025-03-01");
    EXPECT_EQ(outcome([&](SqliteConnection& db) { checked.verifyContext(db, context); }), "admitted");
    EXPECT_EQ(outcome([&](SqliteConnection& db) { EXPECT_EQ(checked.roleOf(db, context), "MAIN"); }), "admitted");

    // This copy differs from the valid context in its instant alone: 06:30 is before the session
    // opened at 07:00. The next copy changes just the business date, to the day before the
    // recorded one.
    const MainSaleContext beforeSession(context.actor(), context.terminalId(), context.businessDate(),
                                        context.openingId(), context.calendarDate(),
                                        ProtocolInstant::parse("2025-03-01T06:30:00Z"));
    EXPECT_EQ(outcome([&](SqliteConnection& db) { checked.verifyContext(db, beforeSession); }),
              "Authenticated Main execution context required");
    const MainSaleContext otherDay(context.actor(), context.terminalId(), "2025-02-28", context.openingId(),
                                   context.calendarDate(), context.at());
    EXPECT_EQ(outcome([&](SqliteConnection& db) { checked.verifyContext(db, otherDay); }),
              "Execution differs from recorded day or pharmacy calendar");
    // An empty actor is refused by the constructor, so such a context never gets as far as a
    // database check.
    EXPECT_THROW(MainSaleContext("", context.terminalId(), "2025-03-01", kOpening, "2025-03-01", context.at()),
                 FormatException);
}

TEST_F(MainExecutionAuthorityTest, AChildNeedsItsLanSessionInsideTheWriteButNotToBePaired) {
    const MainExecutionAuthority checked = authority();
    EXPECT_EQ(outcome([&](SqliteConnection& db) { checked.childContextInTransaction(db, kChild); }),
              "Active paired LAN child session required");
    lan_->publish({kChild});
    const MainSaleContext context = runTask(storage_->read([&](StorageTransaction& transaction) {
        return checked.childContextInTransaction(transaction.connection(), kChild);
    }));
    EXPECT_EQ(context.actor(), "LAN/" + kChild);
    EXPECT_EQ(outcome([&](SqliteConnection& db) { EXPECT_EQ(checked.roleOf(db, context), "SECONDARY"); }),
              "admitted");

    // The context was valid when it was made, but verifyContext refuses it once the session list
    // is empty. Holding a context is therefore not enough for a child to write.
    lan_->publish({});
    EXPECT_EQ(outcome([&](SqliteConnection& db) { checked.verifyContext(db, context); }),
              "Active paired LAN child session required");
    // The session list is still empty here, and pairableRole must answer all the same, since a
    // terminal has no session before it is paired. Main's own terminal is refused, because it is
    // not a child.
    EXPECT_EQ(outcome([&](SqliteConnection& db) { EXPECT_EQ(checked.pairableRole(db, kChild), "SECONDARY"); }),
              "admitted");
    EXPECT_EQ(outcome([&](SqliteConnection& db) { checked.pairableRole(db, scope().terminalId()); }),
              "Installed active child terminal of this Main required");
}

TEST_F(MainExecutionAuthorityTest, PairableTerminalsAreTheInstalledOwnChildrenWithTheirDisplayNames) {
    // This terminal is tied to testUuid(9) and not to this Main, so it must stay out of the list
    // and the count below remains 1.
    addReplicaRow(kCheckpoint, "identity.terminals", terminalRow(testUuid(720), "PAYMENT", testUuid(9)));
    const auto listed = [this] {
        return runTask(storage_->read([checked = authority()](StorageTransaction& transaction) {
            return checked.pairableTerminals(transaction.connection());
        }));
    };
    auto children = listed();
    ASSERT_EQ(children.size(), 1u);
    // Without a display document the name key is left out altogether; it is not set to null or to
    // empty text.
    EXPECT_FALSE(children.front().contains("name"));
    putDocument("MAIN_BRANCH_DISPLAY", scope().branchId(), Json{{"terminal_names", {{kChild, "Till 2"}}}});
    children = listed();
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children.front()["name"], "Till 2");
}

TEST_F(MainExecutionAuthorityTest, TechnicalCommandsPassTheFullSyncGateAndRoutineCommandsDoNot) {
    exec("INSERT INTO local_business_gates VALUES('FULL_SYNC','" + kRun + "')");
    const MainExecutionAuthority checked = authority();
    const ProtocolInstant at = ProtocolInstant::parse("2025-03-01T09:00:00Z");
    EXPECT_EQ(outcome([&](SqliteConnection& db) {
                  checked.verifyTechnicalCommand(db, FullSyncTechnicalPermit{kRun, kSession, 1}, at);
              }),
              "admitted");
    // The run still matches the gate's owner, but the permit names another session, and that alone
    // gets it refused.
    EXPECT_EQ(outcome([&](SqliteConnection& db) {
                  checked.verifyTechnicalCommand(db, FullSyncTechnicalPermit{kRun, testUuid(9), 1}, at);
              }),
              "Foreign Main technical permit");
    // The gate that let the technical command through stops the routine one, with the same instant
    // and the same authority. Deleting the gate row is all it takes to admit it.
    EXPECT_EQ(outcome([&](SqliteConnection& db) { checked.verifyRoutineCommand(db, at); }), "BranchBusinessBlocked");
    exec("DELETE FROM local_business_gates WHERE name='FULL_SYNC'");
    EXPECT_EQ(outcome([&](SqliteConnection& db) { checked.verifyRoutineCommand(db, at); }), "admitted");
    // The instant is checked even with no gate left: 09:00 was admitted just above, and 10:00:01
    // is not.
    EXPECT_EQ(outcome([&](SqliteConnection& db) {
                  checked.verifyRoutineCommand(db, ProtocolInstant::parse("2025-03-01T10:00:01Z"));
              }),
              "Owned Main technical application context required");
}

TEST_F(MainExecutionAuthorityTest, OrdinaryWasteWorkDoesNotBlockSalesAndARecallDoes) {
    const std::string waste = testUuid(730);
    const Json payload{{"waste_id", waste},
                       {"pharmacy_id", scope().pharmacyId()},
                       {"branch_id", scope().branchId()},
                       {"inventory_lot_id", testUuid(731)},
                       {"branch_batch_stock_id", testUuid(732)},
                       {"base_unit_quantity", "2.5"},
                       {"reason_code", "DAMAGED"},
                       {"notes", nullptr}};
    // The command is in state FAILED, so the work is unfinished, and still it must not hold up
    // sales. Its payload_text is the serialized form of the same payload object, and aggregate_id
    // repeats the waste id, so the item agrees with itself.
    const Json command{{"id", testUuid(733)},
                       {"pharmacy_id", scope().pharmacyId()},
                       {"branch_id", scope().branchId()},
                       {"terminal_id", scope().terminalId()},
                       {"operation_type", "WASTE"},
                       {"aggregate_type", "WASTE_OPERATION"},
                       {"aggregate_id", waste},
                       {"payload_version", 1},
                       {"payload_hash", std::string(64, 'd')},
                       {"payload_text", WireJson::javascript(payload)},
                       {"payload", payload},
                       {"state", "FAILED"},
                       {"retry_count", 0}};
    // The work key comes from the row count before the insert, so a second item gets a different
    // key. An item with no top-level state, such as the directive with its nested delivery, is
    // stored as DELIVERED.
    const auto remember = [this](const std::string& kind, const Json& item) {
        exec("INSERT INTO local_required_work(kind,work_key,work_id,identity_json,raw_latest,state) VALUES('" + kind +
             "','" + test::testUuid(count("SELECT count(*) FROM local_required_work")) + "','x','{}','" +
             WireJson::javascript(item) + "','" + item.value("state", "DELIVERED") + "')");
    };
    remember("command", command);
    EXPECT_EQ(leaseRefusal(), "verified");
    const ProtocolInstant at = ProtocolInstant::parse("2025-03-01T09:00:00Z");
    EXPECT_EQ(outcome([&](SqliteConnection& db) { authority().verifyRoutineCommand(db, at); }), "admitted");

    const Json delivery{{"id", testUuid(734)},
                        {"pharmacy_id", scope().pharmacyId()},
                        {"branch_id", scope().branchId()},
                        {"main_terminal_id", scope().terminalId()},
                        {"payload_hash", std::string(64, 'd')},
                        {"state", "DELIVERED"},
                        {"retry_count", 1}};
    // The waste command is still stored, so the change from "verified" to a refusal comes from the
    // recall alone. Delivery and intent share one id and one payload hash, which ties them
    // together.
    remember("directive", Json{{"delivery", delivery},
                               {"intent", {{"id", testUuid(734)}, {"payload_hash", std::string(64, 'd')},
                                           {"kind", "RECALL"}, {"lots", {"1"}}}}});
    EXPECT_EQ(leaseRefusal(), "Required branch work remains unresolved");
    EXPECT_EQ(outcome([&](SqliteConnection& db) { authority().verifyRoutineCommand(db, at); }),
              "Required branch work remains unresolved");
}

TEST_F(MainExecutionAuthorityTest, ADirectiveApplicationNeedsItsReconcilingRunAndOnlyFirstSetupTakesAnInitialRecall) {
    const std::string run = testUuid(750);
    // Stores the run anew in stage APPLYING with the given reason. The same run id is used on each
    // call, so the old rows must go first: attempt before run, with the inserts in the opposite
    // order, as a reference from attempt to run would need.
    const auto reconciling = [&](const std::string& reason) {
        // One pause object supplies both the hash in the run record and the JSON in the attempt
        // row, so the two cannot disagree.
        const FullSyncPause pause(ProtocolInt64::parse("0"), 0);
        const Json record{{"id", run},
                          {"session_id", kSession},
                          {"state", "RECONCILING"},
                          {"pharmacy_id", scope().pharmacyId()},
                          {"branch_id", scope().branchId()},
                          {"main_terminal_id", scope().terminalId()},
                          {"reason", reason},
                          {"retry_count", 0},
                          {"gate_held", true},
                          {"pause_sequence", "0"},
                          {"pause_hash", pause.hash()}};
        const Json context = FullSyncContext(scope(), kSession, run, parseFullSyncReason(reason)).toJson();
        exec("DELETE FROM local_full_sync_attempts WHERE run_id='" + run + "'");
        exec("DELETE FROM local_full_sync_runs WHERE run_id='" + run + "'");
        exec("INSERT INTO local_full_sync_runs VALUES('" + run + "','" + WireJson::javascript(context) +
             "',0,'APPLYING','" + WireJson::javascript(record) + "')");
        exec("INSERT INTO local_full_sync_attempts(run_id,attempt,pause_json) VALUES('" + run + "',0,'" +
             WireJson::javascript(pause.toJson()) + "')");
    };
    exec("INSERT INTO local_business_gates VALUES('FULL_SYNC','" + run + "')");
    // The permit names the run that owns the FULL_SYNC gate, the current session, and attempt 0,
    // the number stored in the attempt row.
    const FullSyncTechnicalPermit permit{run, kSession, 0};
    const ProtocolInstant at = ProtocolInstant::parse("2025-03-01T09:00:00Z");
    const auto directive = [&](const MainExecutionAuthority& checked, bool initialRecall) {
        return outcome([&](SqliteConnection& db) { checked.verifyRetailDirectiveContext(db, permit, at, initialRecall); });
    };

    reconciling("SERVER");
    EXPECT_EQ(directive(authority(), false), "admitted");
    EXPECT_EQ(directive(authority(), true), "Initial Recall requires REQUIRED BOOTSTRAP");
    // Gate and permit stay as they were; leaving stage APPLYING is enough to stop a directive that
    // was admitted a moment ago.
    exec("UPDATE local_full_sync_runs SET stage='CHECKPOINT' WHERE run_id='" + run + "'");
    EXPECT_EQ(directive(authority(), false), "BranchBusinessBlocked");

    // The helper puts the stage back to APPLYING, so the next refusal comes from the BOOTSTRAP
    // reason and not from the stage.
    reconciling("BOOTSTRAP");
    EXPECT_EQ(directive(authority(), false), "Current REQUIRED Main BOOTSTRAP authority required");
    // First setup is imitated by hiding the session row and logging in with bootstrap state
    // REQUIRED. An ordinary directive then passes, but an initial recall is still refused, because
    // the fixture already has an opening recorded.
    exec("UPDATE local_runtime_state SET state_key='MOVED' WHERE state_key='MAIN_SESSION'");
    const MainExecutionAuthority firstSetup = authorityWith(login(1740816000, 1740902400, "REQUIRED"));
    EXPECT_EQ(directive(firstSetup, false), "admitted");
    EXPECT_EQ(directive(firstSetup, true), "Initial Recall cannot replace a recorded opening");
}

TEST_F(MainExecutionAuthorityTest, TheWriterRunsTheVerifierInsideTheCommand) {
    // The verifier comes from a temporary authority and is called later by the writer, so it must
    // not depend on that authority object staying alive.
    BranchWriter writer(*storage_, authority().leaseVerifier());
    EXPECT_NO_THROW(runTask(writer.commit(test::commandIntent("ORDER_STATE", "2", 1), test::evidenceBody())));
    clock_->set("2025-03-02T09:00:00Z");
    EXPECT_THROW(runTask(BranchWriter(*storage_, authority().leaseVerifier())
                             .commit(test::commandIntent("ORDER_STATE", "2", 2), test::evidenceBody())),
                 StateError);
    // The one row belongs to the first commit; the refused command left nothing in the outbox.
    EXPECT_EQ(count("SELECT count(*) FROM local_outbox"), 1);
}

}  // namespace
}  // namespace tovera
