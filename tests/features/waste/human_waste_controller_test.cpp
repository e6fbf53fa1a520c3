/*
 * Drives HumanWasteController directly, with no screen, against a fake Waste service and a journal
 * kept in the fixture's store. The fixture signs in, adds one stock lot and binds a controller to
 * that login; a test then reads the journal through load() before it creates or decides anything.
 * An action passes from the controller to the fake, which can be told to refuse, hold or lose an
 * answer, and the outcome is read back from the controller's state, the saved actions and the
 * fake's call counts. runTask finishes a task before the next line runs, so steps happen in
 * written order except where a test keeps a task open on purpose.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/auth/human_session_fixture.h"
#include "features/auth/login_bound_page.h"
#include "features/journals/journal_scope.h"
#include "features/waste/human_waste_controller.h"
#include "protocol/core/wire_json.h"
#include "support/event_loop_wait.h"
#include "support/fake_waste_service.h"

namespace tovera::test {
namespace {

class HumanWasteControllerTest : public HumanSessionFixture {
protected:
    HumanWasteControllerTest() {
        signInOwner();
        branch_ = service_.branches().front().id;
        lot_ = waste_.addLot(branch_, "Panadol 500", "6221000000017", "B-7");
        bind();
    }
    // Disposes the old controller before the new one takes its place, bound to the current login
    // response. A newly bound controller has not read the journal, so load() has to follow before
    // it can create.
    void bind() {
        if (workflow_) workflow_->dispose();
        workflow_ = std::make_unique<HumanWasteController>(client_, journal_, bindLogin(*controller_, controller_->response()));
    }
    void load() { runTask(workflow_->loadHistory()); }
    // The outcome is left in the controller: target() holds the new draft on success, failure() a
    // code otherwise. Tests that lose or refuse the creation use the same helper.
    void createDraft(const std::string& quantity = "2") {
        runTask(workflow_->create(branch_, lot_, "", quantity, "DAMAGED"));
    }
    // Gives one "KIND STATE" text per saved action, oldest first, so back() is the latest. A Waste
    // created and then confirmed gives "CREATE VERIFIED", "CONFIRM VERIFIED".
    std::vector<std::string> states() const {
        std::vector<std::string> all;
        for (const StoredWasteAction& action : workflow_->actions()) all.push_back(action.kind() + " " + action.state());
        return all;
    }

    FakeWasteService waste_{cloud_, service_};
    HumanWasteIntents journal_{store_, cloud_.origin()};
    // Members are destroyed in reverse order, so the controller goes before the journal it was
    // built on and the fake service.
    std::unique_ptr<HumanWasteController> workflow_;
    std::string branch_;
    std::string lot_;
};

// The two branches that must be left out each fail on one point: one is a WAREHOUSE, the other an
// INACTIVE retail branch. Binding again after the refresh also gives a controller with an unread
// journal, which the first two checks need.
TEST_F(HumanWasteControllerTest, OnlyActiveRetailBranchesTakeWasteAndNothingIsOfferedBeforeTheJournalIsRead) {
    service_.addBranch("Store", "WAREHOUSE");
    service_.addBranch("Closed", "RETAIL_BRANCH", "INACTIVE");
    const std::string second = service_.addBranch("Harbour");
    runTask(controller_->refreshBranches());
    bind();
    EXPECT_FALSE(workflow_->canCreate()) << "not before the journal is read";
    EXPECT_FALSE(workflow_->ready());
    load();
    ASSERT_EQ(workflow_->branches().size(), 2u);
    EXPECT_EQ(workflow_->branches()[0].id(), branch_);
    EXPECT_EQ(workflow_->branches()[1].id(), second);
    EXPECT_TRUE(workflow_->canCreate());
    EXPECT_FALSE(workflow_->canConfirm()) << "nothing opened";

    // Index 1 is the warehouse: the fixture's own branch comes first and the warehouse was the
    // first one added.
    const std::string warehouse = service_.branches()[1].id;
    runTask(workflow_->create(warehouse, lot_, "", "1", "DAMAGED"));
    EXPECT_EQ(workflow_->failure(), "INVALID_DATA");
    EXPECT_TRUE(workflow_->actions().empty()) << "a branch that takes no Waste stores nothing";
    runTask(workflow_->create(branch_, lot_, "", "0", "DAMAGED"));
    EXPECT_EQ(workflow_->failure(), "INVALID_DATA");
    EXPECT_TRUE(workflow_->actions().empty());
    // Both refusals happen in the controller, so the service saw no call and there is no saved
    // action to recover.
    EXPECT_EQ(waste_.callsOf("create"), 0);
}

// Takes one Waste from DRAFT to PENDING and checks the decisions at both. A draft can be confirmed
// or cancelled but not retried; a pending Waste can be cancelled or retried but not confirmed.
TEST_F(HumanWasteControllerTest, ADraftIsCreatedConfirmedRetriedAndItsDecisionsFollowTheirStatus) {
    load();
    runTask(workflow_->loadRecent(branch_));
    createDraft();
    ASSERT_TRUE(workflow_->target());
    EXPECT_EQ(workflow_->target()->status(), "DRAFT");
    EXPECT_EQ(workflow_->failure(), std::nullopt);
    ASSERT_EQ(workflow_->recent().size(), 1u) << "the recent list reloads after the creation";
    EXPECT_TRUE(workflow_->canConfirm());
    EXPECT_TRUE(workflow_->canCancel());
    EXPECT_FALSE(workflow_->canRetry());

    runTask(workflow_->cancel("   "));
    EXPECT_EQ(workflow_->failure(), "INVALID_DATA") << "a blank reason is refused before sending";
    EXPECT_EQ(waste_.callsOf("cancel"), 0);

    // Opens the draft again from the recent list, so confirm acts on a freshly read target
    // whatever the refused cancel left behind.
    runTask(workflow_->read(branch_, workflow_->recent().front().id()));
    runTask(workflow_->confirm());
    EXPECT_EQ(workflow_->failure(), std::nullopt);
    ASSERT_TRUE(workflow_->target());
    EXPECT_EQ(workflow_->target()->status(), "PENDING");
    EXPECT_EQ(states(), (std::vector<std::string>{"CREATE VERIFIED", "CONFIRM VERIFIED"}));
    EXPECT_FALSE(workflow_->canConfirm());
    EXPECT_TRUE(workflow_->canCancel());
    EXPECT_TRUE(workflow_->canRetry());

    const std::string wasteId = workflow_->target()->id();
    // A retry names the Main command by operation id, version, payload hash and failed attempt
    // number. The command is therefore made to fail first and its values are copied from the fake.
    waste_.failMainCommand(wasteId);
    const Json command = waste_.mainCommand(wasteId);
    runTask(workflow_->retry(WasteRetryRequest(command.at("operation_id"), 1, command.at("payload_hash"), 0)));
    EXPECT_EQ(workflow_->failure(), std::nullopt);
    EXPECT_EQ(waste_.mainCommand(wasteId).at("retry_count"), 1);
    EXPECT_EQ(states().back(), "RETRY VERIFIED");
    // This request equals the verified one, attempt 0 included, although the command's retry_count
    // is now 1. The service's retry count stays at 1.
    runTask(workflow_->retry(WasteRetryRequest(command.at("operation_id"), 1, command.at("payload_hash"), 0)));
    EXPECT_EQ(workflow_->failure(), "UNKNOWN_OR_CONFLICT") << "the same retry again is refused before sending";
    EXPECT_EQ(states().back(), "RETRY VERIFIED");
    EXPECT_EQ(waste_.callsOf("retry"), 1);
}

// The confirmation takes effect at the service but its answer is lost, so the controller must keep
// the doubt and close the Waste instead of assuming either outcome.
TEST_F(HumanWasteControllerTest, ALostConfirmationIsRecoveredWithItsOwnRequestAndAppliedOnce) {
    load();
    createDraft();
    waste_.loseNextAnswer("confirm");
    runTask(workflow_->confirm());
    EXPECT_EQ(workflow_->failure(), "SERVICE_UNAVAILABLE");
    EXPECT_FALSE(workflow_->target());
    EXPECT_EQ(states().back(), "CONFIRM UNKNOWN");
    // Reading the Waste again does not lift the doubt. While its confirmation is unresolved,
    // confirm and cancel both stay shut and recovery is the way on.
    runTask(workflow_->read(branch_, waste_.wastes().front().at("id")));
    EXPECT_TRUE(workflow_->unresolvedTarget());
    EXPECT_FALSE(workflow_->canConfirm());
    EXPECT_FALSE(workflow_->canCancel());
    ASSERT_TRUE(workflow_->canRecover(workflow_->actions().back()));

    // Recovery sends the saved request a second time, hence two confirm calls for one decision.
    runTask(workflow_->recover(workflow_->actions().back().id()));
    EXPECT_EQ(workflow_->failure(), std::nullopt);
    EXPECT_EQ(states().back(), "CONFIRM VERIFIED");
    EXPECT_EQ(waste_.callsOf("confirm"), 2);
    EXPECT_EQ(waste_.wastes().front().at("status"), "PENDING") << "confirmed once";
    EXPECT_EQ(workflow_->target()->status(), "PENDING");
}

// An unknown creation is treated differently from an unknown confirmation: sending it again could
// make a second draft, so it cannot be recovered, only settled by naming the draft it made or
// stating that there is none.
TEST_F(HumanWasteControllerTest, ACreationWhoseAnswerIsLostIsSettledFromTheRecentWasteNeverSentAgain) {
    load();
    runTask(workflow_->loadRecent(branch_));
    waste_.loseNextAnswer("create");
    createDraft("3");
    EXPECT_EQ(workflow_->failure(), "SERVICE_UNAVAILABLE");
    EXPECT_TRUE(workflow_->unknownCreate());
    EXPECT_FALSE(workflow_->canCreate()) << "for every branch";
    // A copy, because the steps below change the saved actions and its id is still needed after
    // them.
    const StoredWasteAction doubt = workflow_->actions().back();
    EXPECT_FALSE(workflow_->canRecover(doubt));
    EXPECT_TRUE(workflow_->canSettleCreation(doubt));

    // The creation did reach the service, so the reloaded list holds its draft. Settling ties the
    // saved action to that draft, opens it and allows creating again.
    runTask(workflow_->loadRecent(branch_));
    ASSERT_EQ(workflow_->recent().size(), 1u);
    runTask(workflow_->settleCreation(doubt.id(), workflow_->recent().front().id()));
    EXPECT_EQ(workflow_->failure(), std::nullopt);
    EXPECT_EQ(states(), std::vector<std::string>{"CREATE VERIFIED"});
    EXPECT_EQ(waste_.wastes().size(), 1u) << "one draft for one intended creation";
    EXPECT_EQ(waste_.callsOf("create"), 1);
    EXPECT_TRUE(workflow_->canCreate());
    ASSERT_TRUE(workflow_->target());
    EXPECT_EQ(workflow_->target()->status(), "DRAFT");

    // Here the service answered 503 and made nothing. Settling without a Waste id ends the action
    // as NOT_CREATED, which also lifts the block on creating.
    waste_.refuseNext("create", FakeAnswer::problem(503, "UNAVAILABLE", "Down"));
    createDraft();
    runTask(workflow_->settleCreation(workflow_->actions().back().id(), std::nullopt));
    EXPECT_EQ(states().back(), "CREATE NOT_CREATED");
    EXPECT_TRUE(workflow_->canCreate());
}

// The HTTP status alone does not decide the code: of the two 409 answers,
// EXPIRY_WRITE_OFF_IN_PROGRESS becomes EXPIRY_IN_PROGRESS while CONFLICT becomes REQUEST_REJECTED,
// the same code as a 500.
TEST_F(HumanWasteControllerTest, EachRefusalBecomesItsProblemCode) {
    struct Row {
        FakeAnswer answer;
        const char* code;
    };
    const std::vector<Row> rows = {
        {FakeAnswer::problem(409, "EXPIRY_WRITE_OFF_IN_PROGRESS", "Expiry write-off runs"), "EXPIRY_IN_PROGRESS"},
        {FakeAnswer::problem(409, "CONFLICT", "Decided"), "REQUEST_REJECTED"},
        {FakeAnswer::problem(403, "FORBIDDEN", "No"), "PERMISSION_DENIED"},
        {FakeAnswer::problem(500, "INTERNAL", "Broken"), "REQUEST_REJECTED"},
    };
    load();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        // Each row needs its own draft, since the refusal before it closed the target and confirm
        // acts on the open one.
        createDraft();
        waste_.refuseNext("confirm", row.answer);
        runTask(workflow_->confirm());
        EXPECT_EQ(workflow_->failure(), row.code);
        EXPECT_FALSE(workflow_->target()) << "a refusal clears the Waste opened";
    }
    // Creations and confirmations alternate in the journal, so index 1 is the confirmation of the
    // first row.
    EXPECT_EQ(states()[1], "CONFIRM REJECTED");

    // A 401 stays out of the table because it also ends the session, after which no further row
    // could run.
    createDraft();
    waste_.refuseNext("confirm", FakeAnswer::problem(401, "UNAUTHENTICATED", "Expired"));
    runTask(workflow_->confirm());
    EXPECT_EQ(workflow_->failure(), "AUTHENTICATION_REQUIRED");
    EXPECT_FALSE(controller_->signedIn()) << "the session of this login ends";
    EXPECT_FALSE(workflow_->ready());
}

TEST_F(HumanWasteControllerTest, TheNewestLotSearchWinsAndASignOutDropsLateResults) {
    load();
    waste_.addLot(branch_, "Brufen 400", "6221000000024", "C-1");
    // A QCoro task runs at once up to its first suspension, so both searches are under way before
    // either is awaited. The second overtakes the first, which then yields nullopt.
    QCoro::Task<std::optional<std::vector<WasteLotChoice>>> first = workflow_->loadLots(branch_, "", "6221000000017");
    QCoro::Task<std::optional<std::vector<WasteLotChoice>>> second = workflow_->loadLots(branch_, "", "6221000000024");
    EXPECT_EQ(runTask(std::move(first)), std::nullopt);
    const std::optional<std::vector<WasteLotChoice>> found = runTask(std::move(second));
    ASSERT_TRUE(found);
    ASSERT_EQ(workflow_->lots().size(), 1u);
    EXPECT_EQ(workflow_->lots().front().productName(), "Brufen 400");

    // The answer is held so that the sign-out falls between request and reply. Waiting for
    // holding() makes sure the request has reached the fake before the logout.
    waste_.refuseNext("lots", FakeAnswer::json(200, "{\"items\":[]}").delivered(FakeAnswer::Delivery::held));
    QCoro::Task<std::optional<std::vector<WasteLotChoice>>> late = workflow_->loadLots(branch_, "", std::nullopt, "B-7");
    ASSERT_TRUE(waitUntil([&] { return cloud_.holding(); }));
    runTask(controller_->logout());
    cloud_.releaseHeld();
    EXPECT_EQ(runTask(std::move(late)), std::nullopt);
    // The loading flag stays set because a dropped result changes no state, the flag included.
    EXPECT_TRUE(workflow_->lotsLoading()) << "the late result is dropped";
    EXPECT_FALSE(workflow_->ready());
    runTask(workflow_->confirm());
    EXPECT_EQ(waste_.callsOf("confirm"), 0);
}

TEST_F(HumanWasteControllerTest, AJournalThatNoLongerDecodesShowsTheHistoryUnavailable) {
    load();
    createDraft();
    // Rebuilds the key under which this login's journal is stored. The check that an entry exists
    // there matters: with a wrong key the damage would land beside the journal and the test would
    // prove nothing.
    const std::string key = std::string(HumanWasteIntents::kJournal) + ".waste." +
                            journalKey(journalScope(cloud_.origin(), *controller_->response()));
    ASSERT_TRUE(store_.entry(key));
    store_.setEntry(key, "{\"version\":2}");
    // Reading a Waste is enough to meet the damaged entry. The history loaded earlier is withdrawn
    // and creating is shut again.
    runTask(workflow_->read(branch_, waste_.wastes().front().at("id")));
    EXPECT_EQ(workflow_->failure(), "HISTORY_UNAVAILABLE");
    EXPECT_FALSE(workflow_->historyLoaded());
    EXPECT_FALSE(workflow_->target());
    EXPECT_FALSE(workflow_->canCreate());
}

}  // namespace
}  // namespace tovera::test
