/*
 * Applies waste commands through the fixture's owner and checks the stock, the stored result and
 * the refusals. A successful application takes the quantity off the lot, stores a result under the
 * command id and is replayed from there when the command comes again. The refusal tests change the
 * command, the service's Waste or the local gates one point at a time and compare the failure
 * text. Several tests build on earlier steps in the same database, so the order of their steps
 * matters.
 */
#include "main_runtime/waste/waste_command_owner.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "main_runtime/waste/waste_command_fixture.h"
#include "protocol/core/decode.h"
#include "protocol/core/wire_json.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

// The command with its payload replaced, text and hash included.
Json withPayload(Json work, const Json& payload) {
    // work is a copy, so the caller's command changes only if it assigns the result back.
    work["payload"] = payload;
    work["payload_text"] = WireJson::javascript(payload);
    work["payload_hash"] = WireJson::canonicalHash(payload);
    return work;
}

TEST_F(WasteCommandTest, ARoutinePassWritesTheWasteOffOnceUnderTheLeaseAlone) {
    const Json work = commandWork(kCommand, manifestObject(), 1);
    // False before the application and true after it, as the check further down shows.
    EXPECT_FALSE(runTask(owner_->prepared(item(work))));
    const std::optional<StoredLocalResult> first = apply(work);
    ASSERT_TRUE(first);
    const Json result = syncObject(first->resultJson());
    EXPECT_EQ(result["waste_id"], kWaste);
    EXPECT_EQ(result["local_state"], "APPLIED_PENDING_UPLOAD");
    EXPECT_FALSE(result.contains("cancellation_outcome"));
    EXPECT_EQ(result["waste_snapshot"]["status"], "PENDING");
    EXPECT_EQ(WireJson::javascript(result["application"]),
              WireJson::javascript(Json{{"command_id", kCommand},
                                        {"payload_version", 1},
                                        {"payload_hash", work["payload_hash"]},
                                        {"expected_retry_count", 0},
                                        {"applied_at", "2025-03-01T10:00:00Z"},
                                        {"effects", Json::array({{{"movement_id", testUuid(1201)},
                                                                  {"occurred_at", "2025-03-01T10:00:00Z"}}})}}));
    // The envelope takes the first new id, 1200, and the movement the second, 1201.
    EXPECT_EQ(first->envelope().id(), testUuid(1200));
    EXPECT_EQ(first->envelope().operation().operationType(), "MAIN_COMMAND_APPLICATION");
    // 40 units less the 6 of the manifest.
    EXPECT_EQ(workingQuantity(), "34.000000");
    EXPECT_EQ(document("WASTE_COMMAND_LOCAL_APPLICATION", kCommand), first->resultJson());
    EXPECT_TRUE(runTask(owner_->prepared(item(work))));

    const std::optional<StoredLocalResult> again = apply(work);
    // The repeat returns the stored result word for word, and the count of reads stays at 1
    // because the service is not asked again.
    EXPECT_EQ(again->resultJson(), first->resultJson());
    EXPECT_EQ(service_.wasteReads, 1);
    // Same command id but another payload hash: a known command may not come back with a different
    // content.
    Json other = work;
    other["payload_hash"] = std::string(64, 'e');
    EXPECT_EQ(refusal(other), "RequestIntentConflict");
    // The reverse case: the manifest is the same under a new command id, but the Waste already
    // belongs to kCommand.
    EXPECT_EQ(refusal(commandWork(testUuid(1120), manifestObject(), 1)),
              "Original Waste application cannot acquire a replacement command");
    EXPECT_EQ(workingQuantity(), "34.000000");
}

TEST_F(WasteCommandTest, AnAttemptRefusedAtItsCommitKeepsOnlyItsFrozenApplicationForTheRetry) {
    Json work = commandWork(kCommand, manifestObject(), 1);
    // One minute before the fixture's clock, so the attempt is no longer live.
    work["expires_at"] = "2025-03-01T09:59:00Z";
    EXPECT_EQ(refusal(work), "Fresh Waste application requires its original live attempt");
    // The intent outlives the refusal, while the effect and the outbox entry, which belong to the
    // commit, are absent.
    EXPECT_EQ(count("SELECT count(*) FROM local_main_command_intents"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM local_effects"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM local_outbox"), 0);

    // The clock moves on five minutes so that a newly made application would differ from the kept
    // one.
    clock_->set("2025-03-01T10:05:00Z");
    work["expires_at"] = "2025-03-01T12:00:00Z";
    const std::optional<StoredLocalResult> committed = apply(work);
    EXPECT_EQ(count("SELECT count(*) FROM local_main_command_intents"), 1);
    // Still 10:00 and not 10:05, and the envelope below still has the first id: the retry commits
    // the application frozen at the first attempt.
    EXPECT_EQ(syncObject(committed->resultJson())["application"]["applied_at"], "2025-03-01T10:00:00Z");
    EXPECT_EQ(committed->envelope().id(), testUuid(1200));
}

TEST_F(WasteCommandTest, RefusalsOfTheCommandTheWasteAndTheAttempt) {
    struct Case {
        std::string fault;
        // Edits a valid command and a matching PENDING Waste, so that each row departs from them
        // in one respect.
        std::function<void(Json& work, Json& waste)> change;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"failed attempt", [](Json& work, Json&) { work["state"] = "FAILED"; },
         "Original pending Waste attempt required"},
        {"cancelled command", [](Json& work, Json&) { work["state"] = "CANCELLED"; },
         "Original pending Waste attempt required"},
        {"other aggregate type", [](Json& work, Json&) { work["aggregate_type"] = "WASTE"; },
         "Original scoped Waste command required"},
        {"payload text differs",
         [](Json& work, Json&) { work["payload_text"] = WireJson::javascript(manifestObject("7.000000")); },
         "Original scoped Waste command required"},
        {"other aggregate id", [](Json& work, Json&) { work["aggregate_id"] = testUuid(1121); },
         "Waste manifest scope/aggregate differs"},
        {"other reason", [](Json&, Json& waste) { waste["reason_code"] = "EXPIRED"; },
         "Waste decision differs from original manifest"},
        {"other quantity", [](Json&, Json& waste) { waste["base_unit_quantity"] = "6.000001"; },
         "Waste decision differs from original manifest"},
        {"already confirmed",
         [](Json&, Json& waste) {
             // Status and movement are set together, so the Waste is a consistent confirmed one
             // and is refused for no longer being pending.
             waste["status"] = "CONFIRMED";
             waste["stock_movement_id"] = testUuid(1122);
         },
         "Waste decision differs from original manifest"},
        {"expired", [](Json& work, Json&) { work["expires_at"] = "2025-03-01T09:59:00Z"; },
         "Fresh Waste application requires its original live attempt"},
        {"created later", [](Json& work, Json&) { work["created_at"] = "2025-03-01T10:30:00Z"; },
         "Fresh Waste application requires its original live attempt"},
        {"empty notes against absent ones",
         [](Json& work, Json& waste) {
             // The only accepted row, and it has to stay last: once the Waste is written off, a
             // later row with a new command id would meet the refusal for a replacement command
             // instead of its own.
             Json payload = work["payload"];
             payload["notes"] = "";
             work = withPayload(work, payload);
             waste.erase("notes");
         },
         "accepted"},
    };
    int next = 1300;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.fault);
        // Every row has its own command id, so an intent kept from a refused row cannot conflict
        // with the next.
        Json work = commandWork(testUuid(next++), manifestObject(), 1);
        service_.waste = wasteObject("PENDING");
        row.change(work, service_.waste);
        EXPECT_EQ(refusal(work), row.expected);
    }
    // Only the last row took stock, 40 less 6, and only it left a request.
    EXPECT_EQ(workingQuantity(), "34.000000");
    EXPECT_EQ(count("SELECT count(*) FROM local_requests"), 1);
}

TEST_F(WasteCommandTest, AnAcknowledgedCommandNeverAppliedHereIsLeftAlone) {
    // No failure and no result: the command is passed over before the Waste is read or an intent
    // is stored.
    EXPECT_FALSE(apply(commandWork(kCommand, manifestObject(), 1, 0, "ACKNOWLEDGED")));
    EXPECT_EQ(service_.wasteReads, 0);
    EXPECT_EQ(count("SELECT count(*) FROM local_main_command_intents"), 0);
}

TEST_F(WasteCommandTest, AnotherSessionsLeaseOrAnotherGateStopsTheRoutineApplication) {
    const Json work = commandWork(kCommand, manifestObject(), 1);
    // The lease row stays and only its owner changes, so the refusal is about who holds it.
    exec("UPDATE local_business_gates SET owner='" + testUuid(1123) + "' WHERE name='LEASE'");
    EXPECT_EQ(refusal(work), "Foreign Waste Main lease");
    // The lease is given back first, so that the DAY gate alone causes the next refusal.
    exec("UPDATE local_business_gates SET owner='" + kSession + "' WHERE name='LEASE'");
    exec("INSERT INTO local_business_gates VALUES('DAY','" + testUuid(1124) + "')");
    EXPECT_EQ(refusal(work), "BranchBusinessBlocked");
    exec("DELETE FROM local_business_gates WHERE name='DAY'");
    // The same command goes through once both obstacles are gone, so neither refusal used it up.
    EXPECT_TRUE(apply(work));
}

TEST_F(WasteCommandTest, AFullSyncAppliesItWithItsPermitAndARoutinePassMayNotMeanwhile) {
    // From here the FULL_SYNC gate is held for the permit's run at attempt 1.
    const FullSyncTechnicalPermit permit = fullSync("APPLYING");
    const Json work = commandWork(kCommand, manifestObject(), 1);
    EXPECT_EQ(refusal(work), "BranchBusinessBlocked");
    FullSyncTechnicalPermit stale = permit;
    // Run and session still match; only the attempt differs, 2 against the stored 1, and that is
    // enough to be refused.
    stale.fullSyncRetryCount = 2;
    EXPECT_EQ(refusal(work, stale), "BranchBusinessBlocked");
    // The matching permit lets the command through while the gate is still held.
    ASSERT_TRUE(apply(work, permit));
    EXPECT_EQ(workingQuantity(), "34.000000");
}

}  // namespace
}  // namespace tovera::test
