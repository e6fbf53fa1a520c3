/*
 * These tests take recalls through the directive owner: a boundary is agreed with the service, a
 * sequence slot is held, the recall is committed locally, its upload is proved applied, and the
 * acknowledgement is posted. prepareDrain covers the first part and apply carries the work to its
 * end, preparing the drain itself when a test has not done so. The tests break that path at one
 * point, then call again and compare service call counts, the slot and the last local sequence to
 * show what was repeated and what was not. Two derived fixtures commit an order first, to place
 * ordinary work before or after the pause.
 */
#include <gtest/gtest.h>

#include <vector>

#include "main_runtime/directives/directive_evidence.h"
#include "main_runtime/directives/directive_owner_fixture.h"
#include "main_runtime/sales/tax_fixtures.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/sync/operation_envelope.h"
#include "protocol/core/decode.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

const std::string kLotA = testUuid(1701);
const std::string kLotB = testUuid(1702);
// A refusal reads as error type, colon, message; this error's message is the same as its type,
// hence the repetition.
constexpr const char* kBlocked = "BranchBusinessBlocked: BranchBusinessBlocked";
constexpr const char* kPending =
    "RecallRecoveryPending: Recall technical recovery is pending; the original attempt remains fenced";

class RecallOwnerTest : public DirectiveOwnerTest {
protected:
    // raw_request is JSON kept as a string inside the intent, so it takes a second parse to reach
    // the boundary's id. The intent must already exist, or value() throws.
    std::string boundaryIdOf(const std::string& directiveId) {
        const Json intent = syncObject(document("MAIN_DIRECTIVE_BOUNDARY_INTENT", directiveId).value());
        return stringField(syncObject(stringField(intent, "raw_request")), "id");
    }
    // The number moves only with a local commit in these tests, so they use it to prove that a
    // second commit did not happen.
    std::int64_t lastSequence() { return std::stoll(scalar("SELECT last_sequence FROM main_metadata").value()); }
};

TEST_F(RecallOwnerTest, ARecallRunsFromItsBoundaryToItsAcknowledgementOnce) {
    addLot(kLotA, "10.000000", "2.000000");
    addLot(kLotB, "4.000000", "4.000000");
    const RemoteRequiredWork work = offer("RECALL", recallPayload());
    prepareDrain({work});
    // The slot is held once the drain is prepared, before anything is applied. Nothing has been
    // committed yet, so it drains through sequence 0 and the recall takes 1.
    const Json frozen = syncObject(slot());
    EXPECT_EQ(frozen.at("directive_id"), kDirective);
    EXPECT_EQ(frozen.at("drain_through_local_sequence"), "0");
    EXPECT_EQ(service_.count("boundary"), 1);

    const StoredLocalResult result = apply(work);
    EXPECT_EQ(result.envelope().localSequence().value(), 1);
    // Stock on hold is not quarantined: lot A moves 10 - 2 = 8, and lot B moves 4 - 4 = 0.
    EXPECT_EQ(quarantineOf(kLotA), "8.000000");
    EXPECT_EQ(quarantineOf(kLotB), "0.000000");
    EXPECT_EQ(slot(), "none");
    EXPECT_TRUE(document("MAIN_DIRECTIVE_ACK_RESULT", kDirective).has_value());
    const Json local = syncObject(result.resultJson());
    EXPECT_EQ(local.at("local_state"), "APPLIED_PENDING_UPLOAD");
    // The stock before covers both lots, but only lot A has an effect, since a lot with nothing to
    // move yields none.
    EXPECT_EQ(local.at("stock_before").size(), 2u);
    EXPECT_EQ(local.at("application").at("effects").size(), 1u);
    EXPECT_EQ(local.at("application").at("business_date"), "2025-03-01");

    // The directive is read afresh from the service, as after a restart. The stored result comes
    // back under the same envelope id, with no new commit, boundary or acknowledgement.
    const StoredLocalResult again = apply(rediscover());
    EXPECT_EQ(again.envelope().id(), result.envelope().id());
    EXPECT_EQ(lastSequence(), 1);
    EXPECT_EQ(service_.count("boundary"), 1);
    EXPECT_EQ(service_.count("ack"), 1);
}

TEST_F(RecallOwnerTest, TheRecallSettlesOnlyOnceItsUploadIsApplied) {
    addLot(kLotA, "10.000000");
    const RemoteRequiredWork work = offer("RECALL", recallPayload());
    // With uploads off the recall is still committed and put in the outbox, but no receipt says it
    // was applied, so apply stops before the acknowledgement.
    uploads_ = false;
    const std::string unapplied = "StateError: Recall application upload is not APPLIED";
    EXPECT_EQ(refusalOf([&] { apply(work); }), unapplied) << "no receipt";
    // The envelope is restored from the outbox so that the receipt below is for the very operation
    // the recall committed.
    const OperationEnvelope sent = OperationEnvelope::restore(
        runTask(storage_->read([](StorageTransaction& transaction) {
            auto row = transaction.connection().prepare("SELECT envelope FROM local_outbox");
            row.step();
            return row.blob(0);
        })));
    inJob([&](StorageTransaction& transaction) { writeReceipt(transaction, sent, "RECEIVED"); });
    EXPECT_EQ(refusalOf([&] { apply(rediscover()); }), unapplied) << "received, not applied";
    EXPECT_EQ(service_.count("ack"), 0);
    EXPECT_FALSE(document("MAIN_DIRECTIVE_ACK_RESULT", kDirective).has_value());
    EXPECT_NE(slot(), "none") << "the sequence slot stays held";

    // The RECEIVED receipt is cleared before uploads resume, so the next apply settles on an
    // APPLIED one. It must find the committed envelope and not make another.
    exec("DELETE FROM local_cloud_receipts");
    uploads_ = true;
    EXPECT_EQ(apply(rediscover()).envelope().id(), sent.id());
    EXPECT_EQ(service_.count("ack"), 1);
    EXPECT_EQ(slot(), "none");
    EXPECT_EQ(lastSequence(), 1) << "settled without a second commit";
}

TEST_F(RecallOwnerTest, ALostBoundaryAnswerIsReadBackAndNeverPostedAgain) {
    addLot(kLotA, "10.000000");
    const RemoteRequiredWork work = offer("RECALL", recallPayload());
    // The request reaches the service and is counted; only its answer is lost. The intent is
    // therefore saved without an accepted record, and the next call has to ask the service what it
    // holds.
    service_.loseAnswer = {"boundary"};
    EXPECT_EQ(refusalOf([&] { prepareDrain({work}); }), "StateError: Answer lost");
    EXPECT_FALSE(document("MAIN_DIRECTIVE_BOUNDARY_ACCEPTED", kDirective).has_value());
    prepareDrain({work});
    const Json accepted = syncObject(document("MAIN_DIRECTIVE_BOUNDARY_ACCEPTED", kDirective).value());
    EXPECT_EQ(accepted.at("source"), "RECOVERY");
    apply(work);
    // One post in all, although the drain was prepared again after the loss and the recall then
    // applied.
    EXPECT_EQ(service_.count("boundary"), 1);
}

TEST_F(RecallOwnerTest, ALostAcknowledgementIsPostedAgainWithoutASecondCommit) {
    addLot(kLotA, "10.000000");
    const RemoteRequiredWork work = offer("RECALL", recallPayload());
    service_.loseAnswer = {"ack"};
    EXPECT_EQ(refusalOf([&] { apply(work); }), "StateError: Answer lost");
    EXPECT_FALSE(document("MAIN_DIRECTIVE_ACK_RESULT", kDirective).has_value());
    EXPECT_NE(slot(), "none");
    apply(rediscover());
    // Unlike a boundary, an acknowledgement is posted again after a lost answer, so the service
    // sees two. The slot stays held until one of them is answered.
    EXPECT_EQ(service_.count("ack"), 2);
    EXPECT_EQ(lastSequence(), 1);
    EXPECT_EQ(slot(), "none");
}

TEST_F(RecallOwnerTest, AdmissionNeedsTheRunsGatesAndAnOpenDay) {
    addLot(kLotA, "10.000000");
    const RemoteRequiredWork work = offer("RECALL", recallPayload());
    // Each unblock must undo its block exactly: the cases share one database, and the last
    // prepareDrain has to succeed on what they leave.
    struct Case {
        const char* name;
        std::string block;
        std::string unblock;
    };
    const std::string otherRun = testUuid(1710);
    // The FULL_SYNC and LEASE gates already stand, owned by this run and this session, so those
    // cases change the owner instead of adding a gate. The day is reopened with json('null')
    // because a plain 'null' would be stored as a string.
    const std::vector<Case> cases{
        {"a COUNT gate", "INSERT INTO local_business_gates VALUES('COUNT','x')",
         "DELETE FROM local_business_gates WHERE name='COUNT'"},
        {"a DAY gate", "INSERT INTO local_business_gates VALUES('DAY','x')",
         "DELETE FROM local_business_gates WHERE name='DAY'"},
        {"a BOOTSTRAP gate outside BOOTSTRAP", "INSERT INTO local_business_gates VALUES('BOOTSTRAP','x')",
         "DELETE FROM local_business_gates WHERE name='BOOTSTRAP'"},
        {"FULL_SYNC of another run", "UPDATE local_business_gates SET owner='" + otherRun + "' WHERE name='FULL_SYNC'",
         "UPDATE local_business_gates SET owner='" + kDirectiveRun + "' WHERE name='FULL_SYNC'"},
        {"LEASE of another session", "UPDATE local_business_gates SET owner='" + otherRun + "' WHERE name='LEASE'",
         "UPDATE local_business_gates SET owner='" + kSession + "' WHERE name='LEASE'"},
        {"a counting day",
         "UPDATE local_documents SET raw_json=json_set(raw_json,'$.state','COUNTING_LOCKED','$.active_stock_count_id','" +
             testUuid(1711) + "') WHERE kind='BRANCH_DAY_CONTROL'",
         "UPDATE local_documents SET raw_json=json_set(raw_json,'$.state','OPEN','$.active_stock_count_id',json('null')) "
         "WHERE kind='BRANCH_DAY_CONTROL'"},
    };
    for (const Case& c : cases) {
        exec(c.block);
        EXPECT_EQ(refusalOf([&] { prepareDrain({work}); }), kBlocked) << c.name;
        // The refusal must come before the intent is saved, or a blocked run would leave a request
        // to recover.
        EXPECT_FALSE(document("MAIN_DIRECTIVE_BOUNDARY_INTENT", kDirective).has_value()) << c.name;
        exec(c.unblock);
    }
    prepareDrain({work});
    EXPECT_TRUE(document("MAIN_DIRECTIVE_BOUNDARY_INTENT", kDirective).has_value());
}

TEST_F(RecallOwnerTest, FurtherRecallsShareTheFirstBoundaryAndApplyOnTheNextSequences) {
    addLot(kLotA, "10.000000");
    const std::string second = testUuid(1720);
    const std::string third = testUuid(1721);
    const RemoteRequiredWork first = offer("RECALL", recallPayload());
    offer("RECALL", recallPayload(1), second);
    offer("RECALL", recallPayload(2), third);
    // The first recall posts the boundary. The other two each post a drain authorization that
    // names it, which gives one boundary call and two authorizations.
    prepareDrain({first, rediscover(second), rediscover(third)});
    EXPECT_EQ(service_.count("boundary"), 1);
    EXPECT_EQ(service_.count("drain-authorization"), 2);
    for (const std::string& id : {second, third}) {
        EXPECT_EQ(service_.directive(id).at("drain_authorization").at("boundary_id"), boundaryIdOf(kDirective));
    }

    EXPECT_EQ(apply(first).envelope().localSequence().value(), 1);
    prepareDrain({rediscover(second), rediscover(third)});
    const StoredLocalResult next = apply(rediscover(second));
    // A recall that moves no stock still commits and takes a sequence number, so the third one
    // drains through 2 and not 1.
    EXPECT_EQ(next.envelope().localSequence().value(), 2);
    EXPECT_EQ(syncObject(next.resultJson()).at("application").at("outcome"), "NO_STOCK_EFFECT");
    prepareDrain({rediscover(third)});
    EXPECT_EQ(syncObject(slot()).at("directive_id"), third);
    EXPECT_EQ(syncObject(slot()).at("drain_through_local_sequence"), "2");
}

TEST_F(RecallOwnerTest, ALostDrainAuthorizationAnswerIsAdoptedFromTheServiceAndNeverPostedAgain) {
    addLot(kLotA, "10.000000");
    const std::string second = testUuid(1720);
    const RemoteRequiredWork first = offer("RECALL", recallPayload());
    offer("RECALL", recallPayload(1), second);
    service_.loseAnswer = {"drain-authorization"};
    EXPECT_EQ(refusalOf([&] { prepareDrain({first, rediscover(second)}); }), "StateError: Answer lost");
    // An intent without its accepted record marks a request whose outcome is not known. The next
    // prepareDrain settles it from the service's own copy, and the count stays at 1.
    EXPECT_TRUE(document(std::string(kDrainIntentKind), second).has_value());
    EXPECT_FALSE(document(std::string(kDrainAcceptedKind), second).has_value());

    prepareDrain({rediscover(), rediscover(second)});
    EXPECT_TRUE(document(std::string(kDrainAcceptedKind), second).has_value());
    EXPECT_EQ(service_.count("drain-authorization"), 1);
    EXPECT_EQ(apply(rediscover()).envelope().localSequence().value(), 1);
    EXPECT_EQ(apply(rediscover(second)).envelope().localSequence().value(), 2);
    EXPECT_EQ(service_.count("drain-authorization"), 1);
}

TEST_F(RecallOwnerTest, AnUnknownCommitIsReportedOnceAndFencedUntilAnExplicitRetry) {
    addLot(kLotA, "10.000000");
    const RemoteRequiredWork work = offer("RECALL", recallPayload());
    // The owner's ids run boundary, operation, then the lot's line and movement: the movement id is refused.
    putDocument("LOCAL_COMPACTED_STOCK_EFFECT", testUuid(5003), Json::object());
    // The refused movement id fails the commit, so the last sequence stays 0. The failure is
    // reported to the service, which marks the delivery FAILED.
    EXPECT_EQ(refusalOf([&] { apply(work); }), kPending);
    EXPECT_EQ(service_.count("failures"), 1);
    EXPECT_EQ(service_.state(kDirective), "FAILED");
    EXPECT_EQ(lastSequence(), 0);
    // Applying the same work again meets the fence left by the first failure: the same refusal,
    // and no second report.
    EXPECT_EQ(refusalOf([&] { apply(work); }), kPending);
    EXPECT_EQ(service_.count("failures"), 1);

    // Only this explicit call opens a new attempt. The document that caused the failure must also
    // go before the next apply, or the movement id would be refused again.
    const DirectiveDeliveryRecord retried = runTask(owner_->retryTechnical(rediscover()));
    EXPECT_EQ(retried.state(), "PENDING");
    EXPECT_EQ(retried.attempt(), 2);
    exec("DELETE FROM local_documents WHERE kind='LOCAL_COMPACTED_STOCK_EFFECT'");
    const StoredLocalResult result = apply(rediscover());
    EXPECT_EQ(result.envelope().localSequence().value(), 1);
    // The retry count is one less than the attempt: attempt 2 is the first retry.
    EXPECT_EQ(syncObject(result.resultJson()).at("application").at("expected_retry_count"), 1);
    EXPECT_EQ(service_.count("failures"), 1);
    EXPECT_EQ(service_.count("retry"), 1);
}

TEST_F(RecallOwnerTest, CorruptEvidenceIsRefusedAndLeftAsItWas) {
    addLot(kLotA, "10.000000");
    const RemoteRequiredWork work = offer("RECALL", recallPayload());
    // The drain has to be prepared first, since the cases alter the intent and slot it writes and
    // take the boundary id from that intent.
    prepareDrain({work});
    struct Case {
        const char* name;
        std::string kind;
        std::string id;
        std::string corruption;
        std::string refusal;
    };
    // The corruption is an SQL expression over raw_json, so the rest of the document stays intact.
    // The slot case writes 7 where the frozen value is 0, as nothing has been committed.
    const std::vector<Case> cases{
        {"a boundary intent of another session", "MAIN_DIRECTIVE_BOUNDARY_INTENT", kDirective,
         "json_set(raw_json,'$.session_id','" + testUuid(1730) + "')", "RequestIntentConflict: RequestIntentConflict"},
        {"a boundary request of another id", "MAIN_DIRECTIVE_BOUNDARY_INTENT", kDirective,
         "replace(raw_json,'" + boundaryIdOf(kDirective) + "','" + testUuid(1732) + "')",
         "FormatException: Original boundary receipt differs"},
        {"a slot drained through another sequence", "MAIN_DIRECTIVE_SEQUENCE_SLOT", scope().terminalId(),
         "json_set(raw_json,'$.drain_through_local_sequence','7')",
         "StateError: Original directive sequence slot has moved"},
    };
    for (const Case& c : cases) {
        const std::string original = document(c.kind, c.id).value();
        exec("UPDATE local_documents SET raw_json=" + c.corruption + " WHERE kind='" + c.kind + "' AND id='" + c.id +
             "'");
        const std::string corrupt = document(c.kind, c.id).value();
        // This guards the case itself. If the expression changed nothing, apply would succeed and
        // commit, and the cases after it would start from the wrong state.
        ASSERT_NE(corrupt, original) << c.name;
        EXPECT_EQ(refusalOf([&] { apply(rediscover()); }), c.refusal) << c.name;
        EXPECT_EQ(document(c.kind, c.id).value(), corrupt) << c.name;
        EXPECT_EQ(lastSequence(), 0) << c.name;
        // The original text is put back so that each case has a single fault, and so that the last
        // apply can commit at sequence 1.
        exec("UPDATE local_documents SET raw_json='" + original + "' WHERE kind='" + c.kind + "' AND id='" + c.id +
             "'");
    }
    EXPECT_EQ(apply(rediscover()).envelope().localSequence().value(), 1);
}

// A Main whose order at sequence 1 was committed before the Full Sync paused there.
class DrainedRecallOwnerTest : public RecallOwnerTest {
protected:
    void beforeRun() override {
        // The order takes sequence 1 and the pause is set to match, so the slot drains through 1
        // and the recall can only be 2.
        commit(commandIntent("ORDER_STATE", "2", 1), evidenceBody(), [](StorageTransaction&, const std::string&) {});
        pause_ = "1";
    }
};

TEST_F(DrainedRecallOwnerTest, TheWorkThroughTheBoundaryMustBeAppliedFirst) {
    addLot(kLotA, "10.000000");
    const RemoteRequiredWork work = offer("RECALL", recallPayload());
    uploads_ = false;
    // The order at sequence 1 has no applied receipt yet, so the recall may not pass it. The slot
    // is already held at this point, and a later apply goes on from there.
    EXPECT_EQ(refusalOf([&] { apply(work); }), "StateError: Drain original work through B before Recall");
    EXPECT_EQ(syncObject(slot()).at("drain_through_local_sequence"), "1");
    uploads_ = true;
    EXPECT_EQ(apply(work).envelope().localSequence().value(), 2);
}

TEST_F(DrainedRecallOwnerTest, AnEnvelopeThroughTheBoundaryChangedSinceTheLastProofIsReadAgain) {
    addLot(kLotA, "10.000000");
    const RemoteRequiredWork work = offer("RECALL", recallPayload());
    uploads_ = false;
    // This first refusal has already made the owner look at the order's envelope. What follows
    // shows that it does not rely on that earlier look.
    EXPECT_EQ(refusalOf([&] { apply(work); }), "StateError: Drain original work through B before Recall");
    // The trigger keeps outbox rows from being changed, so it has to go before the envelope can be
    // altered. The added payload field then breaks the envelope's integrity check.
    exec("DROP TRIGGER immutable_outbox");
    exec("UPDATE local_outbox SET envelope=json_set(CAST(envelope AS TEXT),'$.payload.changed',1) "
         "WHERE local_sequence='1'");
    EXPECT_EQ(refusalOf([&] { apply(work); }), "FormatException: Envelope integrity mismatch");
    EXPECT_EQ(lastSequence(), 1);
}

// A Main whose order at sequence 1 was committed after the Full Sync paused at 0.
class UnpausedRecallOwnerTest : public RecallOwnerTest {
protected:
    void beforeRun() override {
        // The pause is left as the fixture has it, so this order lies beyond it. A drain through
        // the pause would miss the order, so the run is refused before a slot is taken.
        commit(commandIntent("ORDER_STATE", "2", 1), evidenceBody(), [](StorageTransaction&, const std::string&) {});
    }
};

TEST_F(UnpausedRecallOwnerTest, OrdinaryWorkAfterThePauseNeedsANewAttempt) {
    addLot(kLotA, "10.000000");
    const RemoteRequiredWork work = offer("RECALL", recallPayload());
    EXPECT_EQ(refusalOf([&] { prepareDrain({work}); }),
              "FullSyncNewAttemptRequired: FullSyncNewAttemptRequired: Generated non-directive work requires a new "
              "supported pause");
    EXPECT_EQ(slot(), "none");
}

}  // namespace
}  // namespace tovera::test
