/*
 * Drives PaidReturnController against a scripted backend and checks what it keeps, sends and
 * refuses. The fixture and the backend share one script: a test writes stored returns and saved UI
 * state into it, loads the controller, then looks at the recorded calls, the controller's answers
 * or the UI state written back. Holding the backend's next call stops a step halfway, so that
 * further operations can arrive while the controller is busy. Such a held task is kept in a
 * variable and run to its end only after release().
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "features/returns/paid_return_controller.h"
#include "features/returns/scripted_return_backend.h"
#include "protocol/core/failures.h"
#include "support/refusal.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

Json storedReturn(const std::string& id, const std::string& stage) {
    return Json{{"id", id}, {"order_id", "order-1"}, {"stage", stage}, {"quote", nullptr}, {"intent", Json::object()}};
}

class PaidReturnControllerTest : public ::testing::Test {
protected:
    // The raw pointer is taken before the backend is moved into the controller, which owns it from
    // then on. backend_ is therefore good only as long as controller_ lives.
    PaidReturnControllerTest() {
        auto backend = std::make_unique<ScriptedReturnBackend>(script_);
        backend_ = backend.get();
        controller_ = std::make_unique<PaidReturnController>(std::move(backend));
    }

    // Makes one return active beside a second one, "other", with "earlier" as the raw result, so
    // that a test can see whether leaving or clearing the return drops that result. A second call
    // in the same test replaces the state and loads it into the same controller.
    void activate(const std::string& id, const std::string& stage) {
        script_->returns = {storedReturn(id, stage), storedReturn("other", "PREPARED")};
        script_->ui = Json{{"version", 1}, {"active_id", id}, {"raw_result", "earlier"}};
        runTask(controller_->load());
    }

    // Initialised before the constructor body, which hands it to the backend. Changes a test makes
    // later are seen at the next load.
    std::shared_ptr<ScriptedReturnBackend::Script> script_ = std::make_shared<ScriptedReturnBackend::Script>();
    ScriptedReturnBackend* backend_;
    std::unique_ptr<PaidReturnController> controller_;
};

TEST_F(PaidReturnControllerTest, DraftPortionsTakeOnlyPositiveExactQuantitiesOfOneOrder) {
    struct Case {
        std::string quantity;
        std::string failure;
    };
    // 1.0000001 has seven decimals and is refused rather than rounded. Each refusal leaves its own
    // message and an empty draft.
    for (const Case& row : {Case{"0", "Positive returned quantity required"},
                            Case{"-1", "Positive returned quantity required"},
                            Case{"1.0000001", "Excess decimal scale"}, Case{"abc", "Expected decimal text"}}) {
        controller_->addDraftPortion("order-1", {"line-1", "alloc-1", row.quantity});
        EXPECT_EQ(messageOf(controller_->failure()), row.failure) << row.quantity;
        EXPECT_TRUE(controller_->draftPortions().empty()) << row.quantity;
    }

    controller_->addDraftPortion("order-1", {"line-1", "alloc-1", "1"});
    controller_->addDraftPortion("order-1", {"line-1", "alloc-2", "2"});
    // A second portion of the same allocation replaces the first and goes to the end: alloc-1
    // becomes 0.5, not 1.5, and now follows alloc-2.
    controller_->addDraftPortion("order-1", {"line-1", "alloc-1", "0.5"});
    EXPECT_EQ(messageOf(controller_->failure()), "none");
    const auto portions = controller_->draftPortions();
    ASSERT_EQ(portions.size(), 2u);
    EXPECT_EQ(portions[0].saleAllocationId, "alloc-2");
    EXPECT_EQ(portions[1].saleAllocationId, "alloc-1");
    EXPECT_EQ(portions[1].quantity, "0.5");

    controller_->addDraftPortion("order-2", {"line-9", "alloc-9", "1"});
    EXPECT_EQ(messageOf(controller_->failure()), "One original order per return draft");
    EXPECT_EQ(controller_->draftPortions().size(), 2u);

    // The draft is bound to its order only while it holds portions. Taking out both frees it, so
    // the order refused above is now accepted and the old failure goes.
    controller_->removeDraftPortion("alloc-1");
    controller_->removeDraftPortion("alloc-2");
    EXPECT_FALSE(controller_->draftOrderId());
    controller_->addDraftPortion("order-2", {"line-9", "alloc-9", "1"});
    EXPECT_EQ(controller_->draftOrderId(), "order-2");
    EXPECT_EQ(messageOf(controller_->failure()), "none");
}

TEST_F(PaidReturnControllerTest, AnOperationArrivingWhileBusyIsDroppedNotQueued) {
    runTask(controller_->load());
    // The hold catches the backend call of the first prepare, so that task stays suspended, with
    // the controller busy, until release().
    backend_->holdNext();
    const ReturnDraft draft(false, "order-1", "user-1", {{"line-1", "alloc-1", "1"}});
    auto first = controller_->prepare(draft, ReturnNote("NOT_NEEDED", "SEALED", std::string("  kept  ")));
    EXPECT_TRUE(controller_->busy());
    // These return at once and leave nothing behind: no second prepare is sent later, and the
    // portion does not reach the draft.
    runTask(controller_->prepare(draft, std::nullopt));
    runTask(controller_->load());
    controller_->addDraftPortion("order-1", {"line-1", "alloc-1", "1"});
    EXPECT_TRUE(controller_->draftPortions().empty());
    backend_->release();
    runTask(std::move(first));

    EXPECT_EQ(std::count(backend_->calls().begin(), backend_->calls().end(), "prepare"), 1);
    EXPECT_EQ(controller_->activeId(), "prepared-return");
    // The blanks around the note are trimmed before it is kept, and the saved state holds the same
    // trimmed text under the prepared return's id.
    EXPECT_EQ(controller_->noteOf(std::string("prepared-return"))->note(), "kept");
    EXPECT_EQ(script_->ui->at("notes").at("prepared-return"),
              (Json{{"reason", "NOT_NEEDED"}, {"pack", "SEALED"}, {"note", "kept"}}));
    EXPECT_FALSE(controller_->busy());
}

// The person confirmed the refund: a check of the approval under way at that moment must not swallow it.
TEST_F(PaidReturnControllerTest, AConfirmedRefundArrivingWhileBusyRunsOnceAsTheRunningStepEnds) {
    activate("return-1", "PREPARED");
    backend_->holdNext();
    auto checking = controller_->checkApproval();
    ASSERT_TRUE(controller_->busy());
    // Both confirmations return at once while the check is held. Only the later one is kept, so
    // the single call that follows carries false and not true.
    runTask(controller_->execute(true));
    runTask(controller_->execute(false));
    EXPECT_EQ(std::count(backend_->calls().begin(), backend_->calls().end(), "execute"), 0);
    backend_->release();
    // Finishing the check's task is enough to run the waiting refund; nothing else starts it.
    runTask(std::move(checking));

    EXPECT_EQ(std::count(backend_->calls().begin(), backend_->calls().end(), "execute"), 1);
    EXPECT_EQ(backend_->lastCash, false) << "the last confirmation stands";
    EXPECT_EQ(controller_->rawResult(), R"({"result":"done"})");
    EXPECT_EQ(backend_->calls().back(), "read") << "the view is read again after the refund";
    EXPECT_FALSE(controller_->busy());
}

TEST_F(PaidReturnControllerTest, APressWhileTheRefundItselfRunsIsThatRefundNotASecond) {
    activate("return-1", "PREPARED");
    backend_->holdNext();
    auto refunding = controller_->execute(true);
    ASSERT_TRUE(controller_->busy());
    // A confirmation during a check is kept for later, but one given while execute itself is held
    // is not. After release the count stays at one, so the refund is not made twice.
    runTask(controller_->execute(true));
    backend_->release();
    runTask(std::move(refunding));

    EXPECT_EQ(std::count(backend_->calls().begin(), backend_->calls().end(), "execute"), 1);
    EXPECT_FALSE(controller_->busy());
}

TEST_F(PaidReturnControllerTest, ARefreshReadsTheSavedStateAndStopsOnAnotherVersion) {
    // The note of return-1 is read although it has no text. The reason of return-2 and the pack of
    // return-3 are not accepted, and each of those notes is left out alone without failing the
    // load.
    script_->ui = Json{{"version", 1},
                       {"active_id", "return-1"},
                       {"raw_result", nullptr},
                       {"notes", Json{{"return-1", Json{{"reason", "SIDE_EFFECTS"}, {"pack", "OPENED"}}},
                                      {"return-2", Json{{"reason", "BORED"}, {"pack", "SEALED"}}},
                                      {"return-3", Json{{"reason", "OTHER"}, {"pack", "CRUSHED"}}}}}};
    runTask(controller_->load());
    EXPECT_EQ(controller_->activeId(), "return-1");
    EXPECT_EQ(controller_->noteOf(std::string("return-1"))->pack(), "OPENED");
    EXPECT_FALSE(controller_->noteOf(std::string("return-2")));
    EXPECT_FALSE(controller_->noteOf(std::string("return-3")));

    // A new controller has no view from an earlier load, so the empty view below shows that
    // version 2 stopped this one.
    PaidReturnController fresh(std::make_unique<ScriptedReturnBackend>(script_));
    script_->ui = Json{{"version", 2}};
    runTask(fresh.load());
    EXPECT_EQ(messageOf(fresh.failure()), "Unsupported return UI state");
    EXPECT_FALSE(fresh.view());
}

TEST_F(PaidReturnControllerTest, OnlyAResolvedActiveReturnIsClearedOrLeft) {
    // AUTHORIZED is not resolved: neither choosing another return nor clearing moves the active
    // one, and its raw result stays.
    activate("return-1", "AUTHORIZED");
    runTask(controller_->selectOriginal("other"));
    runTask(controller_->selectOriginal("missing"));
    runTask(controller_->clearResolved());
    EXPECT_EQ(controller_->activeId(), "return-1");
    EXPECT_EQ(controller_->rawResult(), "earlier");

    // CANCELLED is resolved, so the return may be left, though not for an id that is not stored.
    // Moving to "other" drops the raw result, which belonged to the return left behind.
    activate("return-1", "CANCELLED");
    runTask(controller_->selectOriginal("missing"));
    EXPECT_EQ(controller_->activeId(), "return-1");
    runTask(controller_->selectOriginal("other"));
    EXPECT_EQ(controller_->activeId(), "other");
    EXPECT_FALSE(controller_->rawResult());

    // COMMITTED_PENDING_UPLOAD counts as resolved too. Clearing it also writes a null active_id to
    // the saved state, so the next load does not bring it back.
    activate("return-1", "COMMITTED_PENDING_UPLOAD");
    runTask(controller_->clearResolved());
    EXPECT_FALSE(controller_->activeId());
    EXPECT_TRUE(script_->ui->at("active_id").is_null());
}

TEST_F(PaidReturnControllerTest, StepsOfTheActiveReturnNeedOneAndKeepTheirFailures) {
    runTask(controller_->load());
    // With no active return these three steps reach no backend call; the one "read" is the load's.
    runTask(controller_->execute(true));
    runTask(controller_->recover());
    runTask(controller_->cancel());
    EXPECT_EQ(backend_->calls(), std::vector<std::string>{"read"});

    activate("return-1", "PREPARED");
    // The failed refund is still followed by a read, and that read must not wipe the message. The
    // next refund that succeeds does.
    script_->failNext = std::make_exception_ptr(StateError("Original return required"));
    runTask(controller_->execute(true));
    EXPECT_EQ(messageOf(controller_->failure()), "Original return required");
    EXPECT_EQ(backend_->calls().back(), "read");
    runTask(controller_->execute(false));
    EXPECT_EQ(messageOf(controller_->failure()), "none");
    EXPECT_EQ(backend_->lastCash, false);
    EXPECT_EQ(controller_->rawResult(), R"({"result":"done"})");
}

TEST_F(PaidReturnControllerTest, TheOpenedSaleIsReadInFullAtEveryRefreshUntilAnotherIsOpened) {
    runTask(controller_->load());
    EXPECT_EQ(backend_->lastOpened, std::nullopt);
    runTask(controller_->open("order-1"));
    EXPECT_EQ(backend_->lastOpened, "order-1");
    EXPECT_EQ(controller_->openedOrderId(), "order-1");
    // Counted before the same order is opened again, as an order already open must cost no further
    // read.
    const auto reads = std::count(backend_->calls().begin(), backend_->calls().end(), "read");
    runTask(controller_->open("order-1"));
    EXPECT_EQ(std::count(backend_->calls().begin(), backend_->calls().end(), "read"), reads) << "already open";
    runTask(controller_->load());
    EXPECT_EQ(backend_->lastOpened, "order-1");
    runTask(controller_->open("order-2"));
    EXPECT_EQ(backend_->lastOpened, "order-2");
}

TEST_F(PaidReturnControllerTest, ADisposedControllerStartsNothingAndTellsNobody) {
    // The controller object outlives dispose(), so later calls still reach it; they must neither
    // emit changed nor touch the backend.
    QSignalSpy changes(controller_.get(), &PaidReturnController::changed);
    controller_->dispose();
    runTask(controller_->load());
    controller_->addDraftPortion("order-1", {"line-1", "alloc-1", "1"});
    EXPECT_EQ(changes.count(), 0);
    EXPECT_TRUE(backend_->calls().empty());
}

}  // namespace
}  // namespace tovera::test
