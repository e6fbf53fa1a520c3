/*
 * Checks how cloud receipts are stored against the envelopes waiting in the outbox, and which
 * envelope is next to send. Each test commits real intents to fill the outbox, then adds receipts
 * in one of two ways: the fixture's storeReceipt inserts a row directly, while saveReceipt goes
 * through the rules under test. Saving changes both the receipt row and the outbox row's cloud
 * state, and it also answers the head that follows, so the tests look at all three.
 */
#include "main_runtime/write/sync_store.h"

#include <gtest/gtest.h>

#include "main_runtime/write_path_fixture.h"
#include "protocol/core/wire_json.h"
#include "support/bundle_receipts.h"

namespace tovera {
namespace {

using test::runTask;

class SyncStoreTest : public test::WritePathTest {
protected:
    // Builds a receipt that echoes the envelope, as one for another envelope is refused on saving.
    // A rejection travels as HTTP 422 and every other status as 201. The note has no bearing on
    // the outcome; it only makes two receipts of equal status differ in their raw text, so a
    // replacement can be seen.
    static BundleReceipt answer(const OperationEnvelope& envelope, const std::string& status,
                                const std::optional<std::string>& errorCode = std::nullopt,
                                const std::string& note = "first") {
        Json body = test::receiptEchoing(envelope, status);
        if (errorCode) body["error_code"] = *errorCode;
        body["note"] = note;
        return BundleReceipt::fromHttp(status == "REJECTED" ? 422 : 201, WireJson::javascript(body));
    }

    // The stored receipt's raw text and the outbox row's cloud state.
    std::pair<std::string, std::string> stored(const OperationEnvelope& envelope) {
        // An envelope without a receipt gives an empty text, but its outbox row must exist, so
        // this is only for envelopes that were committed.
        const std::string id = envelope.id();
        return {scalar("SELECT raw_json FROM local_cloud_receipts WHERE operation_id='" + id + "'").value_or(""),
                *scalar("SELECT cloud_state FROM local_outbox WHERE operation_id='" + id + "'")};
    }

    // The failure's message, or "saved".
    std::string save(const OperationEnvelope& envelope, const BundleReceipt& receipt) {
        try {
            runTask(SyncStore(*storage_).saveReceipt(envelope, receipt));
            return "saved";
        } catch (const ToveraFailure& failure) {
            // Only the library's own failures become text to compare. Any other exception leaves
            // this helper and fails the test.
            return failure.message();
        }
    }
};

TEST_F(SyncStoreTest, TheHeadIsTheOldestEnvelopeWithoutAnAppliedReceipt) {
    // With an empty outbox there is no head, and that is an ordinary answer rather than an error.
    EXPECT_FALSE(runTask(SyncStore(*storage_).head()).has_value());
    const StoredLocalResult first = commit(test::commandIntent("ORDER_STATE", "2", 1));
    const StoredLocalResult second = commit(test::commandIntent("ORDER_STATE", "2", 2));
    storeReceipt(first, "APPLIED");
    // RECEIVED is not final, so the second envelope stays the head and is returned together with
    // that receipt. The first one is passed over because it is applied.
    storeReceipt(second, "RECEIVED");

    const auto head = runTask(SyncStore(*storage_).head());
    ASSERT_TRUE(head.has_value());
    EXPECT_EQ(head->envelope.id(), second.envelope().id());
    ASSERT_TRUE(head->receipt.has_value());
    EXPECT_EQ(head->receipt->status(), "RECEIVED");
    EXPECT_EQ(runTask(SyncStore(*storage_).receipt(first.envelope().id()))->status(), "APPLIED");
    EXPECT_FALSE(runTask(SyncStore(*storage_).receipt(test::testUuid(9))).has_value());

    // Alters the sequence inside the stored text only, so the receipt no longer echoes its
    // envelope. The next call shows that a stored receipt is checked again when the head is read,
    // not just when it is saved.
    exec("UPDATE local_cloud_receipts SET raw_json=json_set(raw_json,'$.local_sequence','7') WHERE status='RECEIVED'");
    try {
        runTask(SyncStore(*storage_).head());
        ADD_FAILURE();
    } catch (const FormatException& failure) {
        EXPECT_EQ(failure.message(), "Bundle receipt does not match original immutable envelope");
    }
}

// The result has two levels. An empty outer value means the receipt was saved but the following
// head could not be read; a present value with an empty head means nothing is left to send. A
// caller must not take the first for a failed save.
TEST_F(SyncStoreTest, SavingAReceiptAnswersTheHeadAfterItAndKeepsTheReceiptWhenThatHeadFailsItsCheck) {
    const StoredLocalResult first = commit(test::commandIntent("ORDER_STATE", "2", 1));
    const StoredLocalResult second = commit(test::commandIntent("ORDER_STATE", "2", 2));
    const StoredLocalResult third = commit(test::commandIntent("ORDER_STATE", "2", 3));
    SyncStore store(*storage_);

    const auto afterFirst = runTask(store.saveReceipt(first.envelope(), answer(first.envelope(), "APPLIED")));
    ASSERT_TRUE(afterFirst && afterFirst->head);
    EXPECT_EQ(afterFirst->head->envelope.id(), second.envelope().id());

    // A receipt that leaves its envelope pending answers that envelope again.
    const auto stillSecond = runTask(store.saveReceipt(second.envelope(), answer(second.envelope(), "RECEIVED")));
    ASSERT_TRUE(stillSecond && stillSecond->head);
    EXPECT_EQ(stillSecond->head->envelope.id(), second.envelope().id());
    EXPECT_EQ(stillSecond->head->receipt->status(), "RECEIVED");

    // The second envelope is still the oldest unapplied one, so breaking its receipt makes the
    // head unreadable while the third envelope's receipt is being saved. That receipt has to
    // survive, as the APPLIED cloud state below confirms.
    exec("UPDATE local_cloud_receipts SET raw_json=json_set(raw_json,'$.local_sequence','7') WHERE status='RECEIVED'");
    const auto unreadable = runTask(store.saveReceipt(third.envelope(), answer(third.envelope(), "APPLIED")));
    EXPECT_FALSE(unreadable.has_value());
    EXPECT_EQ(stored(third.envelope()).second, "APPLIED");

    // Removing the broken receipt lets the second envelope be answered afresh. All three are then
    // applied, which is the case where the head is empty.
    exec("DELETE FROM local_cloud_receipts WHERE status='RECEIVED'");
    const auto empty = runTask(store.saveReceipt(second.envelope(), answer(second.envelope(), "APPLIED")));
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->head.has_value());
}

TEST_F(SyncStoreTest, AFinalReceiptIsNeverRelabelledAndOnlyAnUnsupportedRejectionGivesWay) {
    // An empty storedStatus means that no receipt was saved beforehand. `replaced` tells whether
    // the new raw text ends up in the store, which is separate from the outcome: a save may
    // succeed and still keep the old text.
    struct Case {
        const char* name;
        std::optional<std::string> storedStatus;
        std::optional<std::string> storedCode;
        std::string newStatus;
        std::string outcome;
        bool replaced;
        std::string cloudState;
    };
    const std::optional<std::string> none;
    const std::optional<std::string> unsupported = "UNSUPPORTED_OPERATION";
    // Pending receipts give way to anything. A final one accepts its own status again without
    // being rewritten and refuses the opposite one. The exception is a rejection coded
    // UNSUPPORTED_OPERATION, which another final answer replaces; a pending answer such as
    // RECEIVED is accepted but leaves the stored rejection in place.
    const std::vector<Case> cases{
        {"first answer", none, none, "APPLIED", "saved", true, "APPLIED"},
        {"a pending answer", none, none, "APPLYING", "saved", true, "PENDING"},
        {"pending replaced", "RECEIVED", none, "RECONCILIATION_REQUIRED", "saved", true, "PENDING"},
        {"pending to rejected", "APPLYING", none, "REJECTED", "saved", true, "REJECTED"},
        {"applied again", "APPLIED", none, "APPLIED", "saved", false, "APPLIED"},
        {"applied relabelled", "APPLIED", none, "REJECTED", "Cannot relabel finalized cloud receipt", false, "APPLIED"},
        {"rejected relabelled", "REJECTED", "PRICE_CHANGED", "APPLIED", "Cannot relabel finalized cloud receipt",
         false, "REJECTED"},
        {"rejected again", "REJECTED", "PRICE_CHANGED", "REJECTED", "saved", false, "REJECTED"},
        {"unsupported then received", "REJECTED", unsupported, "RECEIVED", "saved", false, "REJECTED"},
        {"unsupported then applied", "REJECTED", unsupported, "APPLIED", "saved", true, "APPLIED"},
        {"unsupported then rejected", "REJECTED", unsupported, "REJECTED", "saved", true, "REJECTED"},
    };
    std::int64_t request = 0;
    for (const Case& c : cases) {
        // A fresh envelope with its own request number for each case, so no case sees a receipt
        // left by an earlier one.
        const StoredLocalResult command = commit(test::commandIntent("ORDER_STATE", "2", ++request));
        const OperationEnvelope& envelope = command.envelope();
        if (c.storedStatus) { ASSERT_EQ(save(envelope, answer(envelope, *c.storedStatus, c.storedCode)), "saved"); }
        const std::string before = stored(envelope).first;

        // Carries no error code and the note "second", so its text differs from the stored receipt
        // even when the status is the same.
        const BundleReceipt given = answer(envelope, c.newStatus, none, "second");
        EXPECT_EQ(save(envelope, given), c.outcome) << c.name;
        const auto [text, cloudState] = stored(envelope);
        EXPECT_EQ(text, c.replaced ? given.rawText() : before) << c.name;
        EXPECT_EQ(cloudState, c.cloudState) << c.name;
    }
}

TEST_F(SyncStoreTest, AReceiptOfAnotherEnvelopeIsRefusedAndNothingIsStored) {
    const StoredLocalResult first = commit(test::commandIntent("ORDER_STATE", "2", 1));
    const StoredLocalResult second = commit(test::commandIntent("ORDER_STATE", "2", 2));
    EXPECT_EQ(save(first.envelope(), answer(second.envelope(), "APPLIED")),
              "Bundle receipt does not match original immutable envelope");
    // The match is checked before anything is written, so neither envelope has gained a receipt.
    EXPECT_EQ(count("SELECT count(*) FROM local_cloud_receipts"), 0);
}

TEST_F(SyncStoreTest, PendingCountsEveryEnvelopeWithoutAnAppliedReceiptRejectedOnesIncluded) {
    EXPECT_EQ(runTask(SyncStore(*storage_).pendingCount()), 0);
    std::int64_t request = 0;
    for (const char* status : {"APPLIED", "REJECTED", "RECEIVED", "APPLIED"}) {
        storeReceipt(commit(test::commandIntent("ORDER_STATE", "2", ++request)), status);
    }
    // The fifth envelope has no receipt at all. Of the five, two are applied, which leaves the
    // rejected, the received and the unanswered one: 3.
    commit(test::commandIntent("ORDER_STATE", "2", ++request));
    EXPECT_EQ(runTask(SyncStore(*storage_).pendingCount()), 3);
}

TEST_F(SyncStoreTest, OnlyARejectionForAnUnsupportedOperationIsUnsupported) {
    const StoredLocalResult command = commit(test::commandIntent("ORDER_STATE", "2", 1));
    const OperationEnvelope& envelope = command.envelope();
    // No receipt yet, a different code and a rejection without a code all answer false; the
    // rejection has to name the code explicitly.
    EXPECT_FALSE(SyncStore::unsupported(std::nullopt));
    EXPECT_TRUE(SyncStore::unsupported(answer(envelope, "REJECTED", "UNSUPPORTED_OPERATION")));
    EXPECT_FALSE(SyncStore::unsupported(answer(envelope, "REJECTED", "PRICE_CHANGED")));
    EXPECT_FALSE(SyncStore::unsupported(answer(envelope, "REJECTED")));
}

}  // namespace
}  // namespace tovera
