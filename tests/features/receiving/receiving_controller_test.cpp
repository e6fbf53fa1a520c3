/*
 * Drives the receiving controller over the Main's real storage, with a backend that can fail a
 * chosen save or refuse a receipt. A confirm checks the draft, saves the action as pending,
 * carries out the receipt and then saves the outcome, and the tests place a fault at different
 * points of that order. After each fault they compare what the controller holds, what the stored
 * screen state says and what is in the outbox. A second controller over the same runtime plays a
 * restart, since it knows only what was stored.
 */
#include <gtest/gtest.h>

#include "features/receiving/receiving_fixture.h"
#include "main_runtime/data/screen_states.h"
#include "main_runtime/storage/main_storage.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/failures.h"
#include "support/fake_supplier_service.h"
#include "support/refusal.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

// The Main's backend with faults the test arms: the next saves of the screen
// state fail from a given one on, or the next receipt is refused.
class FaultyBackend final : public MainReceivingBackend {
public:
    using MainReceivingBackend::MainReceivingBackend;

    // The save after `skipped` more succeed fails, once.
    void failSave(int skipped) { saveFailsAfter_ = skipped; }
    void refuseReceive() { refuse_ = true; }
    int receives() const { return receives_; }

    QCoro::Task<void> saveUi(Json state) override {
        // The count is compared before it is lowered. After failSave(1) the first save sees 1 and
        // goes through, and the second sees 0 and throws. Clearing the count there lets later
        // saves succeed, so recovery can be tested with the same backend.
        if (saveFailsAfter_ && (*saveFailsAfter_)-- == 0) {
            saveFailsAfter_.reset();
            throw StateError("Storage is closed");
        }
        QCoro::Task<void> saving = MainReceivingBackend::saveUi(std::move(state));
        co_await std::move(saving);
    }
    QCoro::Task<std::string> receive(ReceivingAction action) override {
        // Refused calls are counted too, so a count of 0 proves that the controller never got as
        // far as the receipt.
        ++receives_;
        if (refuse_) {
            refuse_ = false;
            throw StateError("Receipt source time differs from recorded opening");
        }
        QCoro::Task<std::string> receiving = MainReceivingBackend::receive(std::move(action));
        co_return co_await std::move(receiving);
    }

private:
    std::optional<int> saveFailsAfter_;
    bool refuse_ = false;
    int receives_ = 0;
};

class ReceivingControllerTest : public PurchaseReceivingTest {
protected:
    std::unique_ptr<ReceivingController> faulty() {
        auto made = std::make_unique<FaultyBackend>(*runtime_);
        // The controller takes ownership of the backend, so this pointer is good only while the
        // controller made here is alive.
        backend_ = made.get();
        int n = 0;
        // The counter lives inside the lambda, so the ids of each controller made here start at
        // testUuid(701).
        return std::make_unique<ReceivingController>(std::move(made), [n]() mutable { return testUuid(700 + ++n); });
    }
    std::optional<Json> storedState() {
        // This reads the storage directly and not through the controller. It is empty when no
        // state was ever saved, which differs from a saved state whose pending entry is null.
        return runTask(ScreenStates(runtime_->services().storage()).read(MainReceivingBackend(*runtime_).key()));
    }
    FaultyBackend* backend_ = nullptr;
};

TEST_F(ReceivingControllerTest, AConfirmedReceiptIsCommittedOnceRecordedAndTheNextGetsNewIds) {
    auto screen = faulty();
    int notices = 0;
    QObject::connect(screen.get(), &ReceivingController::changed, [&] { ++notices; });
    runTask(screen->load());
    ASSERT_TRUE(screen->view());
    EXPECT_EQ(notices, 2);

    runTask(screen->confirm(invoice({boxes()})));
    ASSERT_EQ(messageOf(screen->failure()), "none");
    EXPECT_FALSE(screen->pending());
    ASSERT_EQ(screen->history().size(), 1u);
    EXPECT_EQ(screen->history()[0].at("action").at("id"), testUuid(701));
    EXPECT_TRUE(screen->history()[0].at("raw_result").is_string());
    EXPECT_EQ(receiptsInOutbox().size(), 1u);
    ASSERT_EQ(screen->view()->receipts.size(), 1u);
    EXPECT_EQ(screen->view()->receipts[0].at("receipt_number"), "INV-1");
    EXPECT_EQ(screen->view()->receipts[0].at("sync_state"), "pending");
    const std::optional<Json> state = storedState();
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->at("pending").is_null());
    EXPECT_EQ(state->at("history").size(), 1u);

    runTask(screen->confirm(invoice({boxes()}, "INV-2")));
    ASSERT_EQ(messageOf(screen->failure()), "none");
    EXPECT_EQ(screen->history()[1].at("action").at("id"), testUuid(702));
    EXPECT_EQ(receiptsInOutbox().size(), 2u);
    // The two lists run in opposite directions: the history appends, so the second receipt is at
    // index 1, while the view puts the newest receipt first.
    EXPECT_EQ(screen->view()->receipts[0].at("receipt_number"), "INV-2");
}

TEST_F(ReceivingControllerTest, ARefusedDraftWritesNothingAndLeavesNothingPending) {
    auto screen = faulty();
    runTask(screen->load());
    ReceivingLineDraft unpriced = boxes();
    unpriced.batchNumber = kNewCentralBatchNumber;
    runTask(screen->confirm(invoice({unpriced})));
    EXPECT_EQ(messageOf(screen->failure()), "A new batch needs its BOX selling price");
    EXPECT_FALSE(screen->pending());
    // The draft is refused before the first save, so there is no stored state at all, not even one
    // with nothing pending.
    EXPECT_FALSE(storedState());
    EXPECT_EQ(backend_->receives(), 0);
}

TEST_F(ReceivingControllerTest, ARefusedReceiptStaysSavedUntilItIsCancelledUncommitted) {
    auto screen = faulty();
    runTask(screen->load());
    backend_->refuseReceive();
    runTask(screen->confirm(invoice({boxes()})));
    EXPECT_EQ(messageOf(screen->failure()), "Receipt source time differs from recorded opening");
    ASSERT_TRUE(screen->pending());
    // The action was saved before the receipt was tried, so the refusal leaves it both in memory
    // and in storage.
    EXPECT_EQ(storedState()->at("pending").at("id"), testUuid(701));

    // Nothing new starts while it is pending.
    runTask(screen->confirm(invoice({boxes()}, "INV-2")));
    // The count is still 1 from the refused receipt, so the second confirm did not reach the
    // backend.
    EXPECT_EQ(backend_->receives(), 1);

    runTask(screen->discardUncommitted());
    ASSERT_EQ(messageOf(screen->failure()), "none");
    EXPECT_FALSE(screen->pending());
    ASSERT_EQ(screen->history().size(), 1u);
    EXPECT_EQ(screen->history()[0].at("state"), "CANCELLED_UNCOMMITTED");
    // The cancelled action is kept whole in the history, so its id can still be traced after
    // pending is cleared.
    EXPECT_EQ(screen->history()[0].at("cancelled_action").at("id"), testUuid(701));
    EXPECT_TRUE(storedState()->at("pending").is_null());
    EXPECT_TRUE(receiptsInOutbox().empty());

    // Without a pending receipt these do nothing at all.
    int notices = 0;
    QObject::connect(screen.get(), &ReceivingController::changed, [&] { ++notices; });
    runTask(screen->recover());
    runTask(screen->discardUncommitted());
    EXPECT_EQ(notices, 0);
}

TEST_F(ReceivingControllerTest, AFailedWriteAheadSaveCarriesNothingOutAndARestartForgetsIt) {
    auto screen = faulty();
    runTask(screen->load());
    // The very next save fails, which is the one that records the action before it is carried out.
    backend_->failSave(0);
    runTask(screen->confirm(invoice({boxes()})));
    EXPECT_EQ(messageOf(screen->failure()), "Storage is closed");
    // The action is pending in memory only. The restarted controller below therefore knows nothing
    // of it, while the first controller can still carry it out.
    EXPECT_TRUE(screen->pending());
    EXPECT_EQ(backend_->receives(), 0);
    EXPECT_FALSE(storedState());

    auto restarted = controller();
    runTask(restarted->load());
    EXPECT_FALSE(restarted->pending());

    runTask(screen->recover());
    ASSERT_EQ(messageOf(screen->failure()), "none");
    EXPECT_EQ(receiptsInOutbox().size(), 1u);
}

TEST_F(ReceivingControllerTest, AnOutcomeSaveThatFailsAfterTheCommitIsRecoveredWithTheFirstResult) {
    auto screen = faulty();
    runTask(screen->load());
    // The save of the pending action goes through and the save of the outcome fails, so the
    // receipt is committed while the stored state still calls it pending.
    backend_->failSave(1);
    FailureLogCapture log;
    runTask(screen->confirm(invoice({boxes()})));
    EXPECT_EQ(messageOf(screen->failure()), "Storage is closed");
    ASSERT_TRUE(screen->pending());
    EXPECT_TRUE(screen->history().empty());
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].channel, "tovera.receiving_controller");
    EXPECT_EQ(receiptsInOutbox().size(), 1u);

    // After a restart the committed receipt cannot be cancelled, only finished.
    auto restarted = controller();
    runTask(restarted->load());
    ASSERT_TRUE(restarted->pending());
    EXPECT_EQ(restarted->pending()->id(), testUuid(701));
    // Cancelling has to look at what was committed and not only at the pending entry, otherwise a
    // receipt that is already in the outbox would be recorded as cancelled.
    runTask(restarted->discardUncommitted());
    EXPECT_EQ(messageOf(restarted->failure()), "Committed receipt must recover its original result");
    EXPECT_TRUE(restarted->pending());

    runTask(restarted->recover());
    ASSERT_EQ(messageOf(restarted->failure()), "none");
    EXPECT_FALSE(restarted->pending());
    ASSERT_EQ(restarted->history().size(), 1u);
    // Recovery finishes the bookkeeping for the receipt already made, so the outbox still holds
    // one and not two.
    EXPECT_EQ(receiptsInOutbox().size(), 1u);
    EXPECT_EQ(restarted->view()->receipts.size(), 1u);
}

TEST_F(ReceivingControllerTest, AStoredStateOfAnotherVersionFailsTheLoadAndLeavesNoView) {
    // The state is stored under the key the controller reads, and its pending and history entries
    // are plain empty ones, so the version is what makes the load fail.
    runTask(ScreenStates(runtime_->services().storage())
                .save(MainReceivingBackend(*runtime_).key(), Json{{"version", 2}, {"pending", nullptr},
                                                                   {"history", Json::array()}}));
    auto screen = controller();
    runTask(screen->load());
    EXPECT_EQ(messageOf(screen->failure()), "Unsupported receiving recovery");
    EXPECT_FALSE(screen->view());
}

TEST_F(ReceivingControllerTest, ANewSupplierIsCreatedThroughTheServiceAndListedOrTheFailureIsKept) {
    FakeSupplierService suppliers(cloud_, scope(), activeLogin().token());
    auto screen = faulty();
    runTask(screen->load());
    // The name is trimmed, and a phone of blanks counts as none, so the field is left out instead
    // of being stored empty.
    const std::optional<std::string> added = runTask(screen->addSupplier("  Delta Pharma ", std::string(" ")));
    ASSERT_EQ(messageOf(screen->failure()), "none");
    EXPECT_EQ(added, testUuid(701));
    ASSERT_EQ(screen->view()->suppliers.size(), 2u);
    bool listed = false;
    for (const Json& supplier : screen->view()->suppliers) {
        if (supplier.at("id") == testUuid(701)) {
            listed = true;
            EXPECT_EQ(supplier.at("legal_name"), "Delta Pharma");
            EXPECT_FALSE(supplier.contains("phone"));
        }
    }
    EXPECT_TRUE(listed);

    suppliers.setRefusing(true);
    EXPECT_EQ(runTask(screen->addSupplier("Gamma", std::nullopt)), std::nullopt);
    EXPECT_NE(messageOf(screen->failure()), "none");
    EXPECT_EQ(suppliers.created(), 1);
}

TEST_F(ReceivingControllerTest, CallsWhileBusyOrAfterDisposeAreDropped) {
    auto screen = faulty();
    // The load is started but not yet run to its end, which holds the controller busy while the
    // next call is made. That call returns nothing and is not queued for later.
    QCoro::Task<void> loading = screen->load();
    EXPECT_TRUE(screen->busy());
    EXPECT_EQ(runTask(screen->addSupplier("Delta", std::nullopt)), std::nullopt);
    runTask(std::move(loading));
    EXPECT_FALSE(screen->busy());

    int notices = 0;
    // Connected only after the load, so that the count shows just what happens once the controller
    // is disposed.
    QObject::connect(screen.get(), &ReceivingController::changed, [&] { ++notices; });
    screen->dispose();
    runTask(screen->refresh());
    runTask(screen->confirm(invoice({boxes()})));
    EXPECT_EQ(notices, 0);
    EXPECT_EQ(backend_->receives(), 0);
}

}  // namespace
}  // namespace tovera::test
