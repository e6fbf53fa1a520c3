/*
 * Drives the owner's count review, waiting list and journals through the controller against a fake
 * service, then compares three views of the outcome: the controller's state, the request bodies
 * the service received and the entries in the secure store. A decision is taken on a count that
 * was read first, and its intent is kept under a state such as UNKNOWN, CONFIRMED or REJECTED.
 * While an intent is unsettled, a fresh decision is refused and only a resend of the retained one
 * goes out. Faults are queued on a path just before the call that meets them.
 */
#include "features/auth/owner_flow_fixture.h"
#include "features/journals/journal_scope.h"
#include "protocol/core/wire_json.h"

namespace tovera::test {
namespace {

// One sentence answers several refusals: approving a draft, deciding a count already decided, and
// deciding while an earlier decision is unsettled. The text alone does not tell them apart, so the
// tests also look at bodies and decision counts.
const QString kUnresolved = QStringLiteral("The earlier Count decision is still saved. Check its result before another "
                                           "decision; if the Count changed elsewhere, refresh it first.");

class CountReviewTest : public OwnerFlowFixture {
protected:
    // Looked up afresh on each call, so a test that adds a second branch relies on the first one
    // staying in front.
    std::string branch() const { return service_.branches().front().id; }
    static std::string decisionPath(const std::string& count, const char* decision) {
        return "/api/v1/inventory/counts/" + count + "/" + decision;
    }
    // ASSERT_TRUE needs a function returning void, and its failure leaves this helper only, not
    // the test that called it.
    void open(const std::string& count) {
        runTask(controller_->readCountReview(branch(), count));
        ASSERT_TRUE(controller_->countReview()) << english().toStdString();
    }
    // Asks the service, not the controller, so it shows what was really applied.
    std::string status(const std::string& count) const { return service_.reviewCount(count).at("status"); }
};

TEST_F(CountReviewTest, ADraftTakesACancelButNoApprovalAndNothingIsStoredForTheRefusal) {
    const std::string draft = service_.addSealedCount(branch(), Json::array(), "DRAFT");
    open(draft);
    runTask(controller_->reviewCount("APPROVE"));
    EXPECT_EQ(english(), kUnresolved);
    EXPECT_FALSE(controller_->countReviewIntent());
    EXPECT_TRUE(bodiesTo(decisionPath(draft, "approve")).empty());
    EXPECT_EQ(store_.size(), 1u);  // the session token alone

    runTask(controller_->reviewCount("CANCEL", "Counted the wrong shelf"));
    EXPECT_FALSE(controller_->failure());
    EXPECT_EQ(controller_->countReviewIntent()->state, "CONFIRMED");
    EXPECT_EQ(controller_->countReview()->status(), "CANCELLED");
    // The row version travels as a string, and the decision itself appears only in the path.
    EXPECT_EQ(bodiesTo(decisionPath(draft, "cancel")),
              std::vector<std::string>{R"({"expected_row_version":"3","reason":"Counted the wrong shelf"})"});
    // A decided count takes no fresh decision, and the journal holds its decision.
    runTask(controller_->reviewCount("CANCEL"));
    EXPECT_EQ(english(), kUnresolved);
    // Still one: the second cancel was stopped before it could be applied.
    EXPECT_EQ(service_.countDecisions(draft), 1);
}

TEST_F(CountReviewTest, AnUnansweredDecisionIsSentAgainAsItIsAndAppliesOnce) {
    const std::string sealed = service_.addSealedCount(branch());
    open(sealed);
    // The 503 stands in for the decision, so the count keeps row version 3 and the resend of that
    // version can still succeed.
    service_.refuseNext(decisionPath(sealed, "approve"), FakeAnswer::problem(503, "UNAVAILABLE", "Try later"));
    runTask(controller_->reviewCount("APPROVE"));
    EXPECT_EQ(controller_->countReviewIntent()->state, "UNKNOWN");
    // A new decision is refused while this one is unsettled; the retained one goes again.
    runTask(controller_->reviewCount("CANCEL"));
    EXPECT_EQ(english(), kUnresolved);
    // The last argument asks for the retained decision. CANCEL is passed here, yet the approval
    // goes out again: the checks below find two equal approve bodies and no cancel.
    runTask(controller_->reviewCount("CANCEL", std::nullopt, true));
    EXPECT_EQ(controller_->countReviewIntent()->state, "CONFIRMED");
    EXPECT_EQ(status(sealed), "PENDING_TERMINAL_APPLY");
    EXPECT_EQ(bodiesTo(decisionPath(sealed, "approve")), std::vector<std::string>(2, R"({"expected_row_version":"3"})"));
    EXPECT_TRUE(bodiesTo(decisionPath(sealed, "cancel")).empty());

    // Applied with the answer lost: the same decision again meets the moved row version and is refused.
    const std::string other = service_.addSealedCount(branch());
    open(other);
    // Unlike the 503 above, the service applies this approval before the connection closes.
    service_.deliverNext(decisionPath(other, "approve"), FakeAnswer::Delivery::closeAfterRequest);
    runTask(controller_->reviewCount("APPROVE"));
    EXPECT_EQ(controller_->countReviewIntent()->state, "UNKNOWN");
    runTask(controller_->reviewCount("APPROVE", std::nullopt, true));
    // The resend still carries the old row version, so the intent ends as REJECTED although the
    // approval took effect once.
    EXPECT_EQ(controller_->countReviewIntent()->state, "REJECTED");
    EXPECT_EQ(service_.countDecisions(other), 1);
}

TEST_F(CountReviewTest, ARetainedDecisionForAnotherMainIsRefusedAsAForeignAnswer) {
    const std::string sealed = service_.addSealedCount(branch());
    // Writes the intent straight into the journal, with no request sent, under a Main id chosen
    // here.
    runTask(countReviews_->prepare(*controller_->response(), HumanPaymentIntents::newId(),
                                   CountReviewRequest(branch(), sealed, "APPROVE", "3",
                                                      "d0000000-0000-4000-8000-000000000009", std::nullopt)));
    // Not open(), which would assert that a review was loaded.
    runTask(controller_->readCountReview(branch(), sealed));
    EXPECT_FALSE(controller_->countReview());
    EXPECT_EQ(english(), "This app version does not match the Tovera service; update the app.");
}

TEST_F(CountReviewTest, OnlyTheLatestBranchAskedForFillsTheWaitingList) {
    const std::string harbour = service_.addBranch("Harbour");
    service_.addSealedCount(branch());
    service_.addSealedCount(branch(), Json::array(), "DRAFT");
    const std::string harbourCount = service_.addSealedCount(harbour);
    runTask(controller_->loadPendingCounts(branch()));
    ASSERT_TRUE(controller_->pendingCounts());
    // Two counts were added to this branch, but the draft is not waiting for review.
    EXPECT_EQ(controller_->pendingCounts()->size(), 1u);

    service_.deliverNext("/api/v1/inventory/branches/" + branch() + "/counts", FakeAnswer::Delivery::held);
    QCoro::Task<void> late = controller_->loadPendingCounts(branch());
    // The first request must already be held at the service before the second starts, or the
    // answers could not arrive in reverse order.
    ASSERT_TRUE(waitUntil([this] { return cloud_.holding(); }));
    QCoro::Task<void> latest = controller_->loadPendingCounts(harbour);
    EXPECT_FALSE(controller_->pendingCounts());  // emptied at once
    runTask(std::move(latest));
    // Released only after the later load has finished, so the outdated answer comes last and would
    // overwrite the list if it were accepted.
    cloud_.releaseHeld();
    runTask(std::move(late));
    ASSERT_TRUE(controller_->pendingCounts());
    ASSERT_EQ(controller_->pendingCounts()->size(), 1u);
    // Both branches have one waiting count, so the size proves nothing here; the id shows whose
    // list was kept.
    EXPECT_EQ(controller_->pendingCounts()->front().id(), harbourCount);
    EXPECT_FALSE(controller_->pendingCountsLoading());
    EXPECT_FALSE(controller_->pendingCountsFailed());
}

TEST_F(CountReviewTest, AnEditedJournalIsShownAsAMismatchAndLeftAsItWas) {
    const std::string terminal = service_.addPaymentTerminal(branch());
    const std::string sealed = service_.addSealedCount(branch());
    // These steps leave an entry in all three journals, which the rows below then edit.
    runTask(controller_->readPaymentConfiguration(branch()));
    runTask(controller_->requestEnabledPaymentPolicy(terminal));
    runTask(controller_->readCountPolicy(std::nullopt));
    runTask(controller_->submitCountPolicy("AUTO_APPROVE", true));
    open(sealed);
    runTask(controller_->reviewCount("APPROVE"));
    ASSERT_FALSE(controller_->failure()) << english().toStdString();

    struct Row {
        const char* journal;
        // The subject is part of the entry's key. The count policy is read without a branch, so
        // its branch_id stays empty.
        std::optional<JournalSubject> subject;
        std::function<void()> read;
    };
    const std::vector<Row> rows = {
        {HumanPaymentIntents::kJournal, JournalSubject{"branch_id", branch()},
         [&] { runTask(controller_->readPaymentConfiguration(branch())); }},
        {CountPolicyIntents::kJournal, JournalSubject{"branch_id", std::nullopt},
         [&] { runTask(controller_->readCountPolicy(std::nullopt)); }},
        {CountReviewIntents::kJournal, JournalSubject{"count_id", sealed},
         [&] { runTask(controller_->readCountReview(branch(), sealed)); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.journal);
        // Rebuilds the key from the origin, the session's response and the subject; it must equal
        // the one the controller wrote under, or there is no document to edit.
        const std::string entry =
            std::string(row.journal) + "." + journalKey(journalScope(cloud_.origin(), *controller_->response(), row.subject));
        Json document = Json::parse(store_.entry(entry).value());
        // Only the version changes, so the mismatch comes from that field and not from damaged
        // JSON.
        document["version"] = 2;
        const std::string edited = WireJson::javascript(document);
        store_.setEntry(entry, edited);
        row.read();
        EXPECT_EQ(english(), "This app version does not match the Tovera service; update the app.");
        // Compared as text: the failed read may neither remove the entry nor write it anew.
        EXPECT_EQ(store_.entry(entry), edited);
    }
}

}  // namespace
}  // namespace tovera::test
