/*
 * Tests how a Main applies the service's transfer commands (hold, release and cancellation) and
 * how it checks the service's echoes of them. An apply fetches the transfer's detail, freezes the
 * intended application in local_main_command_intents, judges it against that detail and the local
 * stock, and commits bucket effects together with a result. The tests steer this through
 * outgoing_, which is the detail the fetch returns, through the fixture's clock and through the
 * fields of the work object. The echo tests first commit a command, then build feed changes from
 * its envelope and pass them to the feed owner one at a time.
 */
#include "main_runtime/transfers/transfer_command_owner.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/sync/feed_failures.h"
#include "main_runtime/sync/feed_page.h"
#include "main_runtime/transfers/transfer_command_feed_owner.h"
#include "main_runtime/sync/required_work_samples.h"
#include "main_runtime/transfers/source_effect_fixture.h"
#include "main_runtime/write/required_work_store.h"
#include "main_runtime/write/write_failures.h"
#include "protocol/core/decode.h"
#include "protocol/core/wire_json.h"
#include "support/run_task.h"
#include "support/seeded_main_database.h"

namespace tovera::test {
namespace {

const std::string kDestination = testUuid(808);
const std::string kOutgoing = testUuid(820);
const std::string kLine = testUuid(821);
const std::string kProduct = testUuid(822);
const std::string kAdopted = testUuid(823);
const std::string kAllocation = testUuid(824);
// The hold payload creates this movement and the release payload refers back to it, so both must
// carry the same id.
const std::string kHoldMovement = testUuid(825);
const std::string kReleaseMovement = testUuid(826);
const std::string kHoldCommand = testUuid(827);
const std::string kReleaseCommand = testUuid(828);

// A source Main of the source-effect fixture (its lot: 40 in stock, 10 on
// hold) sending 6 of that lot to another branch, inside the fixture's Full Sync.
class TransferCommandTest : public SourceEffectTest {
protected:
    void SetUp() override {
        // The base fixture must come first, because the services below use its storage and clock.
        SourceEffectTest::SetUp();
        // testUuid(811) is also the manufacturing batch that the recall rows further down name,
        // which is how those recalls reach this lot.
        addAdoptedProduct(testUuid(811), kProduct, kAdopted, testUuid(829));
        authority_ = std::make_unique<MainExecutionAuthority>(authority());
        // The fetch reads outgoing_ when it is called, so a test can change the transfer between
        // two applies. Ids come from a counter starting at testUuid(950), clear of the ids fixed
        // above.
        commands_ = std::make_unique<MainTransferCommandOwner>(MainTransferCommandOwner::Services{
            .storage = *storage_,
            .authority = *authority_,
            .clock = clock_,
            .newId = [this] { return testUuid(950 + made_++); },
            .fetch = [this](std::string transferId) -> QCoro::Task<StockTransferDetail> {
                ++fetches_;
                co_return StockTransferDetail(outgoing_, transferId, scope().pharmacyId(), scope().branchId());
            }});
    }

    // The allocation as a command payload carries it. The detail of the service has a slightly
    // different form, made from this one in outgoingObject().
    static Json allocation(const std::string& quantity) {
        return Json{{"id", kAllocation},
                    {"transfer_line_id", kLine},
                    {"source_inventory_lot_id", kLot},
                    {"hold_movement_id", kHoldMovement},
                    {"base_unit_quantity", quantity},
                    {"unit_cost", "1.5000"},
                    {"effective_expiry_date", "2026-09-30"},
                    {"expiry_precision", "DAY"},
                    {"original_expiry_value", "2026-09-30"}};
    }

    static Json outgoingObject() {
        // The detail names the cost unit_cost_snapshot instead of unit_cost and adds the progress
        // of the allocation. Nothing is received or released yet, so the remainder is the full 6.
        Json detailAllocation = allocation("6.000000");
        detailAllocation.erase("unit_cost");
        detailAllocation["unit_cost_snapshot"] = "1.5000";
        detailAllocation["received_quantity"] = "0.000000";
        detailAllocation["released_quantity"] = "0.000000";
        detailAllocation["remaining_quantity"] = "6.000000";
        return Json{{"id", kOutgoing},
                    {"pharmacy_id", scope().pharmacyId()},
                    {"source_branch_id", scope().branchId()},
                    {"destination_branch_id", kDestination},
                    {"status", "PENDING_TERMINAL_APPLY"},
                    {"row_version", "3"},
                    {"lines", Json::array({{{"id", kLine},
                                            {"stock_transfer_id", kOutgoing},
                                            {"product_id", kProduct},
                                            {"packaging_unit_id", testUuid(830)},
                                            {"requested_quantity", "6.000000"},
                                            {"requested_base_quantity", "6.000000"},
                                            {"approved_base_quantity", "6.000000"}}})},
                    {"allocations", Json::array({detailAllocation})}};
    }

    // The quantity here is independent of outgoing_. A test that wants a larger hold to get past
    // the coverage check must raise the approved quantity of the line as well.
    static Json holdPayload(const std::string& quantity = "6.000000") {
        return Json{{"transfer_id", kOutgoing}, {"correlation_id", testUuid(831)},
                    {"allocations", Json::array({allocation(quantity)})}};
    }

    // A release names one allocation and the movement that held it, and brings its own release and
    // movement ids. A second release needs new values for both.
    static Json releasePayload(const std::string& quantity) {
        return Json{{"action", "RELEASE"},           {"transfer_id", kOutgoing},
                    {"transfer_allocation_id", kAllocation}, {"source_inventory_lot_id", kLot},
                    {"hold_movement_id", kHoldMovement},     {"released_quantity", quantity},
                    {"release_id", testUuid(832)},          {"release_movement_id", kReleaseMovement},
                    {"requested_by_user_id", testUuid(833)}, {"reason", "Damaged on the way"},
                    {"previous_status", "IN_TRANSIT"}};
    }

    // Builds holds, releases and cancellations alike: the payload's action and the version tell
    // them apart, with holds at version 1 and the others at version 2. The hash is taken from the
    // payload given here, so changing the payload afterwards means computing it again. The
    // interval from 09:00 to 12:00 surrounds the fixture's clock, which stands at 10:00.
    static Json commandWork(const std::string& id, const Json& payload, int version, int retry = 0,
                            const std::string& state = "PENDING") {
        Json work = commandObject(scope(), id, state, "TRANSFER_HOLD", version, payload);
        work["aggregate_type"] = "STOCK_TRANSFER";
        work["aggregate_id"] = kOutgoing;
        work["payload_hash"] = WireJson::canonicalHash(payload);
        work["retry_count"] = retry;
        work["created_at"] = "2025-03-01T09:00:00Z";
        work["expires_at"] = "2025-03-01T12:00:00Z";
        return work;
    }

    static RemoteRequiredWork item(const Json& object) {
        return RemoteRequiredWork::command(WireJson::javascript(object), scope(), true);
    }

    std::optional<StoredLocalResult> applyCommand(const Json& object) {
        return runTask(commands_->apply(item(object), permit()));
    }

    // Gives the refusal as text, or "accepted" when nothing is thrown. A failure with an empty
    // message is named by its type. Accepted means only that apply() returned, not that it stored
    // a result.
    std::string refusal(const Json& object) {
        try {
            applyCommand(object);
        } catch (const ToveraFailure& failure) {
            return failure.message().empty() ? failure.typeName() : failure.message();
        }
        return "accepted";
    }

    std::string bucketSum(const std::string& column) {
        return *scalar("SELECT printf('%d', coalesce(sum(CAST(" + column +
                       " AS REAL)), 0)) FROM local_bucket_effects");
    }

    // Stands for the service's current view of the transfer. Tests edit it to change what the next
    // fetch returns.
    Json outgoing_ = outgoingObject();
    std::unique_ptr<MainExecutionAuthority> authority_;
    std::unique_ptr<MainTransferCommandOwner> commands_;
    int made_ = 0;
    int fetches_ = 0;
};

TEST_F(TransferCommandTest, AHoldIsFrozenOnceCommittedOnceAndAnsweredFromItsResult) {
    const Json hold = commandWork(kHoldCommand, holdPayload(), 1);
    // Nothing is prepared until the command has been applied; the same question is answered with
    // yes further down.
    EXPECT_FALSE(runTask(commands_->prepared(item(hold))));
    const std::optional<StoredLocalResult> first = applyCommand(hold);
    ASSERT_TRUE(first);
    const Json result = syncObject(first->resultJson());
    EXPECT_EQ(result["action"], "HOLD");
    EXPECT_EQ(result["local_state"], "APPLIED_PENDING_UPLOAD");
    EXPECT_EQ(result["destination_branch_id"], kDestination);
    EXPECT_EQ(result["application"]["effects"], Json::array({{{"movement_id", kHoldMovement},
                                                               {"occurred_at", "2025-03-01T10:00:00Z"}}}));
    EXPECT_EQ(first->envelope().operation().operationType(), "MAIN_COMMAND_APPLICATION");
    // The effect row is keyed by the movement id from the payload, so the service's own id for the
    // hold is kept locally.
    EXPECT_EQ(*scalar("SELECT hold_delta FROM local_bucket_effects WHERE effect_id='" + kHoldMovement + "'"),
              "6.000000");
    EXPECT_TRUE(runTask(commands_->prepared(item(hold))));

    // The repeat returns the stored result word for word and does not fetch the transfer again, so
    // one fetch serves both calls.
    const std::optional<StoredLocalResult> again = applyCommand(hold);
    EXPECT_EQ(again->resultJson(), first->resultJson());
    EXPECT_EQ(fetches_, 1);
    Json other = hold;
    // The same command id with another payload hash is a conflict, not a repeat, and must not be
    // answered with the stored result.
    other["payload_hash"] = std::string(64, 'e');
    EXPECT_EQ(refusal(other), "RequestIntentConflict");
}

TEST_F(TransferCommandTest, AFrozenAttemptIsReusedAndANewRetryFreezesAgain) {
    outgoing_["status"] = "APPROVED";  // refused after freezing
    const Json first = commandWork(kHoldCommand, holdPayload(), 1, 0);
    EXPECT_EQ(refusal(first), "Original pending source transfer decision required");
    // The clock moves on, but the retry count is still 0. The second attempt therefore finds the
    // frozen intent and keeps its time of 10:00 instead of writing a new one.
    clock_->set("2025-03-01T10:05:00Z");
    EXPECT_EQ(refusal(first), "Original pending source transfer decision required");
    EXPECT_EQ(count("SELECT count(*) FROM local_main_command_intents"), 1);
    EXPECT_EQ(scalar("SELECT json_extract(raw_application,'$.applied_at') FROM local_main_command_intents"),
              "2025-03-01T10:00:00Z");

    outgoing_["status"] = "PENDING_TERMINAL_APPLY";
    // Retry count 1 makes this a new attempt, frozen at the current time of 10:05. The first
    // intent stays beside it, giving two rows.
    const std::optional<StoredLocalResult> committed = applyCommand(commandWork(kHoldCommand, holdPayload(), 1, 1));
    EXPECT_EQ(count("SELECT count(*) FROM local_main_command_intents"), 2);
    EXPECT_EQ(syncObject(committed->resultJson())["application"]["applied_at"], "2025-03-01T10:05:00Z");
}

// Each case starts from a hold that would be accepted and changes the work, the detail or both, so
// the expected message belongs to that one change.
TEST_F(TransferCommandTest, RefusalsOfTheCommandAndItsDecision) {
    struct Case {
        std::string fault;
        std::function<void(Json& work, Json& detail)> change;
        std::string expected;
    };
    // The interval is tight at both ends. A command created one microsecond after the clock's
    // 10:00:00 is refused, and so is one expiring at exactly 10:00:00, which makes the end
    // exclusive.
    const std::vector<Case> cases{
        {"hold at version 2", [](Json& w, Json&) { w["payload_version"] = 2; }, "Transfer command aggregate/version differs"},
        {"another aggregate", [](Json& w, Json&) { w["aggregate_id"] = testUuid(899); },
         "Transfer command aggregate/version differs"},
        {"another aggregate type", [](Json& w, Json&) { w["aggregate_type"] = "WASTE"; },
         "Original scoped transfer command required"},
        {"payload text differs", [](Json& w, Json&) { w["payload_text"] = "{}"; },
         "Original scoped transfer command required"},
        {"acknowledged elsewhere", [](Json& w, Json&) { w["state"] = "ACKNOWLEDGED"; }, "accepted"},
        {"created after now", [](Json& w, Json&) { w["created_at"] = "2025-03-01T10:00:00.000001Z"; },
         "Fresh transfer command is outside its original interval"},
        {"expired", [](Json& w, Json&) { w["expires_at"] = "2025-03-01T10:00:00Z"; },
         "Fresh transfer command is outside its original interval"},
        {"received already", [](Json&, Json& d) { d["status"] = "IN_TRANSIT"; },
         "Original pending source transfer decision required"},
        {"allocations short of the line", [](Json& w, Json&) {
             // The allocation gives 5 where the line approved 6. The payload text has to be
             // written again after the edit, or the case would fail earlier for differing text.
             w["payload"]["allocations"][0]["base_unit_quantity"] = "5.000000";
             w["payload_text"] = WireJson::javascript(w["payload"]);
         },
         "Hold allocations must exactly cover approved transfer lines"},
        {"other cost", [](Json& w, Json&) {
             // The lot was acquired at 1.5000, so a payload claiming 1.6000 does not describe the
             // same lot.
             w["payload"]["allocations"][0]["unit_cost"] = "1.6000";
             w["payload_text"] = WireJson::javascript(w["payload"]);
         },
         "Original source lot snapshot differs or is recalled"},
        {"more than is available", [](Json& w, Json& d) {
             // The lot has 40 in stock and 10 on hold, leaving 30 available, so 31 is one too
             // many. The approved quantity is raised along with it so that the coverage check
             // passes and the stock check is the one to refuse.
             w["payload"]["allocations"][0]["base_unit_quantity"] = "31.000000";
             w["payload_text"] = WireJson::javascript(w["payload"]);
             d["lines"][0]["approved_base_quantity"] = "31.000000";
         },
         "Transfer command exceeds current available/Hold stock"},
    };
    for (const Case& c : cases) {
        // The position in the table gives each case its own command id, from testUuid(860) on.
        // Sharing one id would let a case meet the intent frozen by an earlier one.
        Json work = commandWork(testUuid(860 + (&c - cases.data())), holdPayload(), 1);
        // The detail is rebuilt for every case, because the previous one may have changed it.
        outgoing_ = outgoingObject();
        c.change(work, outgoing_);
        // The hash is computed after the change, so an edited payload is not refused merely for a
        // stale hash.
        work["payload_hash"] = WireJson::canonicalHash(work["payload"]);
        EXPECT_EQ(refusal(work), c.expected) << c.fault;
    }
    // This covers the acknowledged command too: it is accepted without a failure, yet puts nothing
    // in the outbox.
    EXPECT_EQ(count("SELECT count(*) FROM local_outbox"), 0);
}

TEST_F(TransferCommandTest, AReleaseGoesBackToAvailableOrOnIntoQuarantineUnderARecall) {
    ASSERT_TRUE(applyCommand(commandWork(kHoldCommand, holdPayload(), 1)));
    outgoing_["status"] = "PENDING_TERMINAL_APPLY";
    // An active recall on the lot's batch means that released stock may not simply become
    // available again.
    addReplicaRow(kCheckpoint, "inventory.batch_recalls",
                  Json{{"id", testUuid(840)}, {"manufacturing_batch_id", testUuid(811)},
                       {"pharmacy_id", scope().pharmacyId()}, {"status", "ACTIVE"}, {"issuance_kind", "HUMAN"},
                       {"effective_at", "2025-02-01T00:00:00Z"}});
    const Json release = commandWork(kReleaseCommand, releasePayload("4.000000"), 2);
    const std::optional<StoredLocalResult> released = applyCommand(release);
    ASSERT_TRUE(released);
    const Json effect = syncObject(released->resultJson())["application"]["effects"][0];
    // The companion points to the recall that caused it, and its movement carries the stock
    // onwards from available.
    EXPECT_EQ(effect["recall_companion"]["origin_recall_id"], testUuid(840));
    // Two effects describe the release: 4 leave the hold under the release movement, and 4 enter
    // quarantine under the companion's movement. Of the 6 held for this transfer, 2 stay on hold.
    EXPECT_EQ(*scalar("SELECT hold_delta FROM local_bucket_effects WHERE effect_id='" + kReleaseMovement + "'"),
              "-4.000000");
    EXPECT_EQ(*scalar("SELECT quarantine_delta FROM local_bucket_effects WHERE effect_id='" +
                      effect["recall_companion"]["movement_id"].get<std::string>() + "'"),
              "4.000000");

    // The first release is neither applied nor incorporated: it counts against the remainder.
    const Json rest = commandWork(testUuid(841), [] {
        Json payload = releasePayload("4.000000");
        // New release and movement ids make this a second release, not a repeat of the first. It
        // asks for 4 where 6 - 4 = 2 remain.
        payload["release_id"] = testUuid(842);
        payload["release_movement_id"] = testUuid(843);
        return payload;
    }(), 2);
    EXPECT_EQ(refusal(rest), "Original release/cancellation remainder differs");
}

TEST_F(TransferCommandTest, ACompanionThatAppearedAfterFreezingIsNeverRewritten) {
    ASSERT_TRUE(applyCommand(commandWork(kHoldCommand, holdPayload(), 1)));
    const Json release = commandWork(kReleaseCommand, releasePayload("2.000000"), 2);
    // This status makes the first attempt fail after the release was frozen, at a time when no
    // recall exists, so the frozen application has no companion.
    outgoing_["status"] = "APPROVED";
    EXPECT_EQ(refusal(release), "Original pending source transfer decision required");
    outgoing_["status"] = "PENDING_TERMINAL_APPLY";
    addReplicaRow(kCheckpoint, "inventory.batch_recalls",
                  Json{{"id", testUuid(840)}, {"manufacturing_batch_id", testUuid(811)},
                       {"pharmacy_id", scope().pharmacyId()}, {"status", "ACTIVE"}, {"issuance_kind", "HUMAN"},
                       {"effective_at", "2025-02-01T00:00:00Z"}});
    // The retry count has not changed, so the frozen application would be used again, but the
    // recall now calls for a companion that it lacks. It is refused instead of being altered.
    EXPECT_EQ(refusal(release), "Original Recall companion changed; frozen transfer application cannot be rewritten");
    // The same release with retry count 1 freezes afresh and takes the recall into account, so it
    // goes through.
    EXPECT_EQ(refusal(commandWork(kReleaseCommand, releasePayload("2.000000"), 2, 1)), "accepted");
}

TEST_F(TransferCommandTest, AHeldDayGateBlocksTheCommand) {
    // A single DAY row in the gate table is enough to stop an otherwise acceptable hold.
    exec("INSERT INTO local_business_gates VALUES('DAY','" + testUuid(708) + "')");
    EXPECT_EQ(refusal(commandWork(kHoldCommand, holdPayload(), 1)), "BranchBusinessBlocked");
}

TEST_F(TransferCommandTest, ACancellationIsJudgedAgainstTheCancelledHold) {
    const Json hold = commandWork(kHoldCommand, holdPayload(), 1);
    // A cancellation repeats the allocations of the hold and adds a release id and a release
    // movement id to each.
    Json cancelled = allocation("6.000000");
    cancelled["release_id"] = testUuid(844);
    cancelled["release_movement_id"] = testUuid(845);
    Json payload{{"action", "CANCEL"},
                 {"transfer_id", kOutgoing},
                 {"original_operation_id", kHoldCommand},
                 {"original_payload_hash", WireJson::canonicalHash(holdPayload())},
                 {"requested_by_user_id", testUuid(833)},
                 {"reason", "No longer needed"},
                 {"central_hold_applied", false},
                 {"allocations", Json::array({cancelled})}};
    // The number is added to testUuid(870), so each attempt is a separate command and does not
    // meet what an earlier one left behind.
    const auto cancel = [&](unsigned n, const Json& body, int version = 2) {
        return refusal(commandWork(testUuid(870 + n), body, version));
    };
    // The version is judged before the original hold is looked up: the hold is still unknown here,
    // yet the message concerns the version.
    EXPECT_EQ(cancel(0, payload, 1), "Transfer command aggregate/version differs");
    EXPECT_EQ(cancel(1, payload), "Original cancellation command evidence unavailable");

    // Remembering the hold stores the command without applying it. That is the evidence a
    // cancellation is compared with, by allocations, version and hash.
    runTask(RequiredWorkStore(*storage_).remember(item(hold)));
    Json changed = payload;
    // The hold was for 6, and a cancellation has to repeat its allocations exactly, so 5 is
    // refused.
    changed["allocations"][0]["base_unit_quantity"] = "5.000000";
    EXPECT_EQ(cancel(2, changed), "Cancellation changes original allocations");
    // Version 3 passes the first version check that stopped version 1, and fails only when
    // compared with the hold, which was issued at version 1.
    EXPECT_EQ(cancel(3, payload, 3), "Cancellation original version/hash differs");
    const std::optional<StoredLocalResult> zero = runTask(commands_->apply(item(commandWork(testUuid(874), payload, 2)), permit()));
    ASSERT_TRUE(zero);
    // The hold was applied neither here nor, according to central_hold_applied, on the service.
    // There is nothing to undo, so the cancellation commits a result with an empty list of
    // effects.
    EXPECT_EQ(syncObject(zero->resultJson())["application"]["effects"], Json::array());
    EXPECT_EQ(count("SELECT count(*) FROM local_bucket_effects"), 0);

    ASSERT_TRUE(applyCommand(hold));
    // Now the hold has been applied locally but not acknowledged, while the payload still says
    // that the service never applied it. A cancellation without effects would leave those 6 on
    // hold.
    EXPECT_EQ(cancel(5, payload), "Resolve original unacknowledged local Hold before zero-effect cancellation");
}

TEST_F(TransferCommandTest, AReleaseOrCancellationBeyondTheMainsHoldIsRefused) {
    // The service's allocation holds 12; the Main's lot holds 10 in all, its hold of this transfer never applied here.
    for (const char* key : {"base_unit_quantity", "remaining_quantity"}) outgoing_["allocations"][0][key] = "12.000000";
    outgoing_["lines"][0]["approved_base_quantity"] = "12.000000";
    const Json hold = commandWork(kHoldCommand, holdPayload("12.000000"), 1);
    // The cancellation below needs the original hold as evidence. It is only remembered, so the
    // lot keeps its 10 on hold.
    runTask(RequiredWorkStore(*storage_).remember(item(hold)));
    Json cancelled = allocation("12.000000");
    cancelled["release_id"] = testUuid(846);
    cancelled["release_movement_id"] = testUuid(847);
    const Json cancellation{{"action", "CANCEL"},
                            {"transfer_id", kOutgoing},
                            {"original_operation_id", kHoldCommand},
                            {"original_payload_hash", WireJson::canonicalHash(holdPayload("12.000000"))},
                            {"requested_by_user_id", testUuid(833)},
                            {"reason", "No longer needed"},
                            {"central_hold_applied", true},
                            {"allocations", Json::array({cancelled})}};
    // The service's remainder of 12 would allow 11, but the Main has only 10 on hold.
    EXPECT_EQ(refusal(commandWork(testUuid(848), releasePayload("11.000000"), 2)),
              "Transfer command exceeds current available/Hold stock");
    // With central_hold_applied true the cancellation has to give back all 12, which again exceeds
    // the 10 on hold.
    EXPECT_EQ(refusal(commandWork(testUuid(849), cancellation, 2)),
              "Transfer command exceeds current available/Hold stock");
    EXPECT_EQ(count("SELECT count(*) FROM local_outbox"), 0);
    // Exactly 10 is accepted, so the limit is inclusive and the hold may fall to zero.
    EXPECT_EQ(refusal(commandWork(testUuid(850), releasePayload("10.000000"), 2)), "accepted")
        << "releasing all the Main holds";
}

// The service's echoes of a committed application, made from what was uploaded.
class TransferCommandEchoTest : public TransferCommandTest {
protected:
    // For commands that are expected to commit: the result is dereferenced without a check, and a
    // refusal leaves as an exception.
    OperationEnvelope commit(const Json& work) {
        const std::optional<StoredLocalResult> stored = applyCommand(work);
        return stored->envelope();
    }

    // The correlation id ties an echo to the operation that was uploaded. Without a matching
    // operation the feed owner refuses the change.
    Json change(const OperationEnvelope& envelope, const std::string& type, const std::string& id,
                const Json& row) const {
        return Json{{"id", "f0000000-0000-4000-8000-00000000f00d"}, {"branch_id", scope().branchId()},
                    {"branch_revision", "1"}, {"entity_type", type}, {"entity_id", id}, {"operation", "UPSERT"},
                    {"schema_version", "1"}, {"correlation_id", envelope.id()},
                    {"created_at", "2025-03-01T06:00:00Z"}, {"payload", row}};
    }

    // The echoes of a HOLD of 6: the lot goes from 10 to 16 on hold.
    std::vector<Json> holdEchoes(const OperationEnvelope& envelope) const {
        const Json application = envelope.payload();
        // Starts from the seeded lot, so its other fields match the stored ones, and moves only
        // the hold projection and the row version.
        Json lot = SeededMainDatabase::lot(kLot, kStock, "2026-09-30", "40.000000");
        lot["on_hold_projection"] = "16.000000";
        lot["row_version"] = "2";
        // The figures follow from the hold: 10 + 6 = 16 on hold and 40 - 16 = 24 available. The
        // movement is deliberately written in another form, with quantity "6" for "6.000000" and
        // time 12:00:00+02 for 10:00:00Z, so quantities and times must be compared by value and
        // not as text.
        return {
            change(envelope, "MAIN_COMMAND_APPLICATION", envelope.id(),
                   {{"application_id", envelope.id()}, {"command_id", kHoldCommand}, {"outcome", "APPLIED"},
                    {"applied_retry_count", 1}, {"movement_ids", Json::array({kHoldMovement})}}),
            change(envelope, "TERMINAL_APPLY_OPERATION", kHoldCommand,
                   {{"id", kHoldCommand}, {"application_id", envelope.id()}, {"state", "ACKNOWLEDGED"},
                    {"payload_version", 1}, {"payload_hash", application["payload_hash"]}}),
            change(envelope, "STOCK_TRANSFER", kOutgoing,
                   {{"id", kOutgoing}, {"pharmacy_id", scope().pharmacyId()}, {"source_branch_id", scope().branchId()},
                    {"destination_branch_id", kDestination}, {"status", "APPROVED"}, {"row_version", "4"}}),
            change(envelope, "INVENTORY_LOT", kLot, lot),
            change(envelope, "BRANCH_BATCH_STOCK", kStock,
                   {{"id", kStock}, {"physical_on_hand_projection", "40.000000"}, {"on_hold_projection", "16.000000"},
                    {"quarantine_projection", "0.000000"}, {"available_quantity", "24.000000"}, {"row_version", "3"}}),
            change(envelope, "STOCK_MOVEMENT", kHoldMovement,
                   {{"id", kHoldMovement}, {"pharmacy_id", scope().pharmacyId()}, {"inventory_lot_id", kLot},
                    {"sync_bundle_id", envelope.id()}, {"movement_type", "TRANSFER_HOLD"},
                    {"from_bucket", "AVAILABLE"}, {"to_bucket", "ON_HOLD"}, {"correlation_id", testUuid(831)},
                    {"base_unit_quantity", "6"}, {"occurred_at", "2025-03-01 12:00:00+02"}}),
        };
    }

    // Applies one change in a page of its own and gives the refusal as text. UnsupportedFeedOwner
    // has its own handler because its explanation is in reason().
    std::string echoRefusal(const Json& object) {
        const MainTransferCommandFeedOwner owner(*storage_);
        try {
            applyInPage(*storage_, BranchChange::fromJson(object),
                        [&owner](const BranchChange& c, const FeedTransaction& t) { owner.apply(c, t); });
        } catch (const UnsupportedFeedOwner& failure) {
            return failure.reason();
        } catch (const ToveraFailure& failure) {
            return failure.message();
        }
        return "accepted";
    }

    // Reads back the document kept for the change, under its entity type and id, or nothing if
    // none is stored. The lambda holds its own copy of the change.
    std::optional<std::string> projection(const Json& object) {
        return runTask(storage_->read([object](StorageTransaction& transaction) {
            return LocalDocuments(transaction.connection())
                .one(object["entity_type"].get<std::string>(), object["entity_id"].get<std::string>());
        }));
    }
};

TEST_F(TransferCommandEchoTest, FaithfulEchoesOfAHoldAreKept) {
    const OperationEnvelope envelope = commit(commandWork(kHoldCommand, holdPayload(), 1));
    for (const Json& object : holdEchoes(envelope)) {
        EXPECT_EQ(echoRefusal(object), "accepted") << object["entity_type"];
        EXPECT_TRUE(projection(object)) << object["entity_type"];
    }
}

TEST_F(TransferCommandEchoTest, TamperedEchoesAreRefusedAndKeepNothing) {
    const OperationEnvelope envelope = commit(commandWork(kHoldCommand, holdPayload(), 1));
    const std::vector<Json> echoes = holdEchoes(envelope);
    // Returns a copy, so tampering with one case leaves the faithful echoes intact for the next.
    // The type must be in the list, since the iterator is dereferenced without a check.
    const auto of = [&](const std::string& type) {
        return *std::find_if(echoes.begin(), echoes.end(), [&](const Json& e) { return e["entity_type"] == type; });
    };
    struct Case {
        std::string type;
        std::function<void(Json&)> mutate;
        std::string expected;
    };
    // Some cases differ only in how far they get. A hold of 41 exceeds the 40 in stock and is
    // invalid in itself, while 15 is possible but not the 16 this hold leads to. Changing only the
    // id in the payload contradicts the entity id; changing both gives a consistent movement that
    // the command never made.
    const std::vector<Case> cases{
        {"STOCK_MOVEMENT", [](Json& c) { c["operation"] = "TOMBSTONE"; }, "Source command echo owner/schema/scope differs"},
        {"STOCK_MOVEMENT", [](Json& c) { c["branch_id"] = testUuid(897); }, "Source command echo owner/schema/scope differs"},
        {"STOCK_MOVEMENT", [](Json& c) { c["correlation_id"] = testUuid(896); },
         "Source transfer echo lacks original Main operation"},
        {"STOCK_MOVEMENT", [](Json& c) { c["payload"]["id"] = testUuid(895); }, "Source transfer echo identity differs"},
        {"MAIN_COMMAND_APPLICATION", [](Json& c) { c["payload"]["applied_retry_count"] = -1; }, "Invalid Full Sync attempt"},
        {"MAIN_COMMAND_APPLICATION", [](Json& c) { c["payload"]["movement_ids"] = Json::array(); },
         "Source command application echo differs"},
        {"TERMINAL_APPLY_OPERATION", [](Json& c) { c["payload"]["state"] = "PENDING"; }, "Source command ACK echo differs"},
        {"STOCK_TRANSFER", [](Json& c) { c["payload"]["status"] = "IN_TRANSIT"; }, "Source transfer aggregate echo differs"},
        {"INVENTORY_LOT", [](Json& c) { c["payload"]["expiry_precision"] = "MONTH"; }, "Source lot echo changes metadata"},
        {"INVENTORY_LOT", [](Json& c) { c["payload"]["unit_acquisition_cost"] = "1.5001"; }, "Source lot cost differs"},
        {"INVENTORY_LOT", [](Json& c) { c["payload"]["received_at"] = "2025-01-10T08:00:01Z"; }, "Source lot receipt time differs"},
        {"INVENTORY_LOT", [](Json& c) { c["payload"]["on_hold_projection"] = "41.000000"; },
         "Invalid source transfer projection buckets"},
        {"INVENTORY_LOT", [](Json& c) { c["payload"]["on_hold_projection"] = "15.000000"; },
         "Source lot echo does not match original boundary"},
        {"BRANCH_BATCH_STOCK",
         [](Json& c) {
             // These are the figures from before the hold. They still add up, 10 + 30 = 40, so the
             // refusal comes from the expected boundary and not from the sum.
             c["payload"]["on_hold_projection"] = "10.000000";
             c["payload"]["available_quantity"] = "30.000000";
         },
         "Source stock echo boundary differs"},
        {"STOCK_MOVEMENT", [](Json& c) { c["payload"]["from_bucket"] = "ON_HOLD"; }, "Source movement provenance differs"},
        {"STOCK_MOVEMENT", [](Json& c) { c["payload"]["occurred_at"] = "2025-03-01T10:00:01Z"; },
         "Transfer command echo timestamp differs"},
        {"STOCK_MOVEMENT", [](Json& c) { c["entity_id"] = c["payload"]["id"] = testUuid(894); },
         "Unknown source command movement"},
    };
    for (const Case& tampered : cases) {
        Json object = of(tampered.type);
        tampered.mutate(object);
        EXPECT_EQ(echoRefusal(object), tampered.expected) << tampered.type << " " << tampered.expected;
        // No faithful echo is applied in this test, so a document found here could only come from
        // a tampered one.
        EXPECT_FALSE(projection(object)) << tampered.expected;
    }
}

TEST_F(TransferCommandEchoTest, ARecalledReleaseIsEchoedWithItsQuarantineCompanion) {
    commit(commandWork(kHoldCommand, holdPayload(), 1));
    // The recall is added after the hold is committed and before the release, so the release is
    // the command that gets the companion.
    addReplicaRow(kCheckpoint, "inventory.batch_recalls",
                  Json{{"id", testUuid(840)}, {"manufacturing_batch_id", testUuid(811)},
                       {"pharmacy_id", scope().pharmacyId()}, {"status", "ACTIVE"}, {"issuance_kind", "HUMAN"},
                       {"effective_at", "2025-02-01T00:00:00Z"}});
    const OperationEnvelope envelope = commit(commandWork(kReleaseCommand, releasePayload("4.000000"), 2));
    // The ids of the companion's movement, recall and line are read from the committed envelope,
    // because the echoes must name exactly those.
    const Json companion = envelope.payload()["effects"][0]["recall_companion"];
    const std::string recall = companion["recall_id"];
    // The stock makes two moves of 4, from hold to available and from available to quarantine. The
    // release movement is correlated with the release command, the companion's with its new
    // recall. That recall is a SYSTEM one and keeps a link to the original recall and to the
    // movement that triggered it.
    const std::vector<Json> echoes{
        change(envelope, "STOCK_TRANSFER", kOutgoing,
               {{"id", kOutgoing}, {"pharmacy_id", scope().pharmacyId()}, {"source_branch_id", scope().branchId()},
                {"destination_branch_id", kDestination}, {"status", "IN_TRANSIT"}, {"row_version", "6"}}),
        change(envelope, "STOCK_MOVEMENT", kReleaseMovement,
               {{"id", kReleaseMovement}, {"pharmacy_id", scope().pharmacyId()}, {"inventory_lot_id", kLot},
                {"sync_bundle_id", envelope.id()}, {"movement_type", "TRANSFER_HOLD_RELEASE"},
                {"from_bucket", "ON_HOLD"}, {"to_bucket", "AVAILABLE"}, {"correlation_id", kReleaseCommand},
                {"base_unit_quantity", "4.000000"}, {"occurred_at", "2025-03-01T10:00:00Z"}}),
        change(envelope, "STOCK_MOVEMENT", companion["movement_id"],
               {{"id", companion["movement_id"]}, {"pharmacy_id", scope().pharmacyId()}, {"inventory_lot_id", kLot},
                {"sync_bundle_id", envelope.id()}, {"movement_type", "RECALL_TO_QUARANTINE"},
                {"from_bucket", "AVAILABLE"}, {"to_bucket", "QUARANTINE"}, {"correlation_id", recall},
                {"base_unit_quantity", "4"}, {"occurred_at", "2025-03-01T10:00:00Z"}}),
        change(envelope, "BATCH_RECALL", recall,
               {{"id", recall}, {"pharmacy_id", scope().pharmacyId()}, {"manufacturing_batch_id", testUuid(811)},
                {"origin_recall_id", testUuid(840)}, {"trigger_movement_id", kReleaseMovement},
                {"issuance_kind", "SYSTEM"}, {"status", "ACTIVE"}}),
        change(envelope, "BATCH_RECALL_LINE", companion["line_id"],
               {{"id", companion["line_id"]}, {"batch_recall_id", recall}, {"inventory_lot_id", kLot},
                {"branch_id", scope().branchId()}, {"quarantine_movement_id", companion["movement_id"]},
                {"quarantined_quantity", "4"}}),
    };
    for (const Json& object : echoes) EXPECT_EQ(echoRefusal(object), "accepted") << object["entity_type"];
    // The fourth echo is the recall. Its faithful form has already been accepted, and a version
    // claiming HUMAN issuance is still refused.
    Json human = echoes[3];
    human["payload"]["issuance_kind"] = "HUMAN";
    EXPECT_EQ(echoRefusal(human), "Source Recall echo differs");
    // The first echo is the transfer itself. After a release it may say IN_TRANSIT, as above, or
    // CLOSED, but not RECEIVED. The echo of a hold is stricter about IN_TRANSIT, which the
    // tampered cases refuse.
    Json closed = echoes[0];
    closed["payload"]["status"] = "CLOSED";
    EXPECT_EQ(echoRefusal(closed), "accepted");
    closed["payload"]["status"] = "RECEIVED";
    EXPECT_EQ(echoRefusal(closed), "Source transfer aggregate echo differs");
}

}  // namespace
}  // namespace tovera::test
