/*
 * Issues recalls through the human recall controller against a fake service and checks three
 * things side by side: the failure told, the state in the saved list and the requests that went
 * out. The saved list has to be loaded before an issue is accepted. It lives in the fixture's
 * store, so a second controller over the same store picks up what the first one saved.
 */
#include "features/recall/recall_controller.h"

#include "features/journals/journal_scope.h"
#include "protocol/core/wire_json.h"
#include "features/sale_setup/setup_flow_fixture.h"

namespace tovera::test {
namespace {

class RecallControllerTest : public SetupFlowFixture {
protected:
    void SetUp() override {
        // The base goes first, since the product, the batch and the controller are made with what
        // it sets up.
        SetupFlowFixture::SetUp();
        product_ = catalogue_.addCentralProduct("Panadol 500 mg");
        batch_ = catalogue_.addBatch(product_, "B12");
        recall_ = makeController();
    }
    // The controller comes back without its saved list loaded, so each test decides when load()
    // runs.
    std::unique_ptr<HumanRecallController> makeController() {
        return std::make_unique<HumanRecallController>(HumanRecallController::Setup{
            client_, recalls_, login(), currentIs(login()), handOff(login()), [] { return HumanPaymentIntents::newId(); }});
    }
    // The label stays the same even for another batch, so it is the batch id that tells one issue
    // from the next.
    void issue(const std::string& batch, bool reviewed = true) {
        runTask(recall_->issue(batch, "Panadol 500 mg · B12", "Supplier notice", reviewed, ""));
    }
    // Must build the same key as the controller does, or the planted text would lie where it is
    // not read. Follows the login's response, so it needs a login in place.
    std::string journalEntry() const {
        return std::string(HumanRecallIntents::kJournal) + ".recall." +
               journalKey(journalScope(cloud_.origin(), *controller_->response()));
    }

    std::string product_;
    std::string batch_;
    std::unique_ptr<HumanRecallController> recall_;
};

TEST_F(RecallControllerTest, NothingIsIssuedBeforeTheSavedListLoadsOrWithoutTheReviewTick) {
    EXPECT_FALSE(recall_->ready());
    issue(batch_);
    runTask(recall_->load());
    EXPECT_TRUE(recall_->ready());
    // The list is loaded by now, so the missing review tick is the only thing left to stop this
    // issue.
    issue(batch_, false);
    EXPECT_TRUE(recall_->issues().empty());
    EXPECT_EQ(requestsTo(catalogue_.recallsPath()), 0u);
}

TEST_F(RecallControllerTest, ALostAnswerIsRecoveredWithTheSameRequestAndTheBatchTakesNoSecondRecall) {
    runTask(recall_->load());
    // The request arrives and only its answer is lost, so the issue is saved as UNKNOWN, not as
    // refused.
    catalogue_.loseNext(catalogue_.recallsPath());
    issue(batch_);
    EXPECT_EQ(recall_->failure(), "SERVICE_UNAVAILABLE");
    ASSERT_EQ(recall_->issues().size(), 1u);
    EXPECT_EQ(recall_->issues().front().state(), "UNKNOWN");
    EXPECT_EQ(recall_->issues().front().batchLabel(), "Panadol 500 mg · B12");

    // An issue in doubt holds its batch: this one is turned down before anything is sent, and the
    // request count stays at one.
    issue(batch_);
    EXPECT_EQ(recall_->failure(), "UNKNOWN_OR_CONFLICT");
    EXPECT_EQ(recall_->issues().size(), 1u);
    EXPECT_EQ(requestsTo(catalogue_.recallsPath()), 1u);

    // After a restart of the program, the saved request goes out once more.
    HumanRecallIntents reopened(store_, cloud_.origin());
    auto again = std::make_unique<HumanRecallController>(HumanRecallController::Setup{
        client_, reopened, login(), currentIs(login()), handOff(login()), [] { return HumanPaymentIntents::newId(); }});
    runTask(again->load());
    runTask(again->recover(again->issues().front().id()));
    EXPECT_FALSE(again->failure());
    EXPECT_EQ(again->issues().front().state(), "VERIFIED");
    const std::vector<std::string> sent = bodiesTo(catalogue_.recallsPath());
    ASSERT_EQ(sent.size(), 2u);
    // The repeated request equals the first byte for byte, so the service sees two requests and
    // still holds one recall.
    EXPECT_EQ(sent[0], sent[1]);
    EXPECT_EQ(catalogue_.recalls().size(), 1u);
}

TEST_F(RecallControllerTest, AnUnreadableSavedListBlocksIssuing) {
    // This is valid JSON, but its scope is empty. The list is reported as unavailable and not
    // taken for an empty one, so no issue can start without knowing the earlier ones.
    store_.setEntry(journalEntry(), R"({"version":1,"scope":{},"actions":[]})");
    runTask(recall_->load());
    EXPECT_EQ(recall_->failure(), "HISTORY_UNAVAILABLE");
    EXPECT_FALSE(recall_->ready());
    issue(batch_);
    EXPECT_EQ(requestsTo(catalogue_.recallsPath()), 0u);
}

// The words of a failed issue say what the saved list says of it: a refusal is rejected, any other answer in doubt.
TEST_F(RecallControllerTest, AFailedIssueIsToldAsItIsSaved) {
    const struct {
        int status;
        const char* failure;
        const char* saved;
    } cases[] = {{422, "REQUEST_REJECTED", "REJECTED"}, {500, "UNKNOWN_OR_CONFLICT", "UNKNOWN"}, {599, "UNKNOWN_OR_CONFLICT", "UNKNOWN"}};
    runTask(recall_->load());
    int batch = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        catalogue_.refuseNext(catalogue_.recallsPath(), FakeAnswer::problem(c.status, "REFUSED", "Refused"));
        // Each case has its own batch, B21 to B23, because an issue left UNKNOWN would block the
        // same batch for the next case.
        issue(catalogue_.addBatch(product_, "B" + std::to_string(++batch)));
        EXPECT_EQ(recall_->failure(), c.failure);
        ASSERT_FALSE(recall_->issues().empty());
        EXPECT_EQ(recall_->issues().back().state(), c.saved);
    }
}

TEST_F(RecallControllerTest, ARefusalIsRecordedAndTheBatchMayBeIssuedAgain) {
    runTask(recall_->load());
    catalogue_.refuseNext(catalogue_.recallsPath(), FakeAnswer::problem(409, "CONFLICT", "Refused"));
    issue(batch_);
    EXPECT_EQ(recall_->failure(), "REQUEST_REJECTED");
    EXPECT_EQ(recall_->issues().front().state(), "REJECTED");
    // A rejected issue does not hold its batch as an unknown one does, so this goes through, and
    // both stay in the list.
    issue(batch_);
    EXPECT_FALSE(recall_->failure());
    ASSERT_EQ(recall_->issues().size(), 2u);
    EXPECT_EQ(recall_->issues().back().state(), "VERIFIED");

    // A page whose login ended does nothing more.
    runTask(controller_->logout());
    // A new batch, so that only the ended login can be what stops it.
    issue(catalogue_.addBatch(product_, "B13"));
    EXPECT_EQ(recall_->issues().size(), 2u);
    EXPECT_EQ(catalogue_.recalls().size(), 1u);
}

}  // namespace
}  // namespace tovera::test
