/*
 * Drives the receiving controller through load, inspect, review and confirm over the fixture's
 * runtime, and compares three records after the steps: what the controller reports, the saved
 * screen state and the receipts in the outbox. A review saves its action in phase REVIEW, confirm
 * moves it to EXECUTING before the receipt is committed, and success turns the action and its
 * result into a history entry. The tests break that path at chosen points with a backend that
 * fails on demand, then check what is left for a recovery. They share the fixture's storage, so a
 * second controller sees what the first one saved.
 */
#include "features/transfers/transfer_receiving_controller.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>

#include "main_runtime/data/screen_states.h"
#include "main_runtime/storage/main_storage.h"
#include "protocol/core/decode.h"
#include "protocol/core/failure_log.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/failures.h"
#include "support/refusal.h"
#include "support/run_task.h"
#include "transfer_receiving_fixture.h"

namespace tovera::test {
namespace {

using namespace receipt_samples;

// The Main's backend with faults the test arms: the save after a number of
// good ones fails once, and so does the receipts read after a number of good ones.
class FaultyBackend final : public MainTransferReceivingBackend {
public:
    using MainTransferReceivingBackend::MainTransferReceivingBackend;

    // The argument is the number of saves that still succeed: 0 fails the next one, 1 lets one
    // through and fails the second.
    void failSave(int skipped) { saveFailsAfter_ = skipped; }
    void failReceipts(int skipped) { receiptsFailAfter_ = skipped; }
    int receives() const { return receives_; }

    QCoro::Task<void> saveUi(Json state) override {
        // The throw comes before the base call, so a failed save leaves the stored state exactly
        // as it was.
        if (due(saveFailsAfter_)) throw StateError("Storage is closed");
        QCoro::Task<void> saving = MainTransferReceivingBackend::saveUi(std::move(state));
        co_await std::move(saving);
    }
    QCoro::Task<std::vector<Json>> receipts() override {
        if (due(receiptsFailAfter_)) throw StateError("Storage is closed");
        QCoro::Task<std::vector<Json>> reading = MainTransferReceivingBackend::receipts();
        std::vector<Json> read = co_await std::move(reading);
        co_return read;
    }
    QCoro::Task<std::string> receive(TransferReceiptAction action) override {
        // Counted before the base call, so an attempt that throws is counted as well.
        ++receives_;
        QCoro::Task<std::string> receiving = MainTransferReceivingBackend::receive(std::move(action));
        std::string result = co_await std::move(receiving);
        co_return result;
    }

private:
    // Compares the count before lowering it. Armed with 1, the first call sees 1, leaves 0 and
    // returns false; the second sees 0, disarms and returns true; later calls find no count and
    // return false. Each armed fault therefore fires once, and a retry goes through.
    static bool due(std::optional<int>& count) {
        if (!count || (*count)-- != 0) return false;
        count.reset();
        return true;
    }

    std::optional<int> saveFailsAfter_;
    std::optional<int> receiptsFailAfter_;
    int receives_ = 0;
};

class TransferControllerTest : public TransferReceivingTest {
protected:
    std::unique_ptr<TransferReceivingController> faulty() {
        auto made = std::make_unique<FaultyBackend>(*runtime_);
        // The raw pointer is taken before the move hands over ownership, so backend_ may be used
        // only while the returned controller lives. A second call points it at the newer backend.
        backend_ = made.get();
        return controller(std::move(made));
    }
    // Goes through the fixture's backend() and not backend_, so it also works in tests that never
    // build a FaultyBackend.
    std::optional<Json> storedState() { return runTask(backend()->readUi()); }
    void storeState(Json state) { runTask(backend()->saveUi(std::move(state))); }
    // Loaded and inspected, with the draft under review.
    std::unique_ptr<TransferReceivingController> reviewing() {
        auto screen = faulty();
        runTask(screen->load());
        runTask(screen->inspect(kTransfer));
        runTask(screen->review(draft()));
        // An EXPECT, because the ASSERT macros return without a value and cannot be used in a
        // function that returns one.
        EXPECT_EQ(messageOf(screen->error()), "none");
        return screen;
    }

    // Not owned, and null until faulty() has run.
    FaultyBackend* backend_ = nullptr;
};

TEST_F(TransferControllerTest, AReviewedReceiptIsSavedThenCarriedOutOnceAndRecorded) {
    auto screen = faulty();
    int notices = 0;
    QObject::connect(screen.get(), &TransferReceivingController::changed, [&] { ++notices; });
    runTask(screen->load());
    EXPECT_TRUE(screen->loaded());
    EXPECT_FALSE(screen->phase());
    EXPECT_TRUE(screen->history().empty());
    EXPECT_EQ(notices, 2);

    runTask(screen->inspect(kTransfer));
    ASSERT_TRUE(screen->view());
    runTask(screen->review(draft()));
    ASSERT_EQ(messageOf(screen->error()), "none");
    ASSERT_TRUE(screen->pending());
    EXPECT_EQ(screen->pending()->id(), testUuid(701));
    EXPECT_EQ(screen->phase(), "REVIEW");
    std::optional<Json> state = storedState();
    ASSERT_TRUE(state);
    std::vector<std::string> keys;
    for (const auto& [key, value] : state->items()) keys.push_back(key);
    // The key order is part of the check: sorted keys would read history, pending, phase, version,
    // so this holds only while Json keeps the order of insertion.
    EXPECT_EQ(keys, (std::vector<std::string>{"version", "phase", "pending", "history"}));
    EXPECT_EQ(state->at("phase"), "REVIEW");
    EXPECT_EQ(state->at("pending").at("id"), testUuid(701));
    // A review only saves the screen state; nothing reaches the outbox before the confirm.
    EXPECT_TRUE(receiptsInOutbox().empty());

    // A pending receipt keeps its transfer: a new inspection does nothing.
    runTask(screen->inspect(countedId(0x81, 9)));
    EXPECT_EQ(messageOf(screen->error()), "none");
    EXPECT_EQ(screen->view()->id, kTransfer);

    runTask(screen->confirm());
    ASSERT_EQ(messageOf(screen->error()), "none");
    EXPECT_FALSE(screen->pending());
    EXPECT_FALSE(screen->phase());
    EXPECT_FALSE(screen->view());
    ASSERT_EQ(screen->history().size(), 1u);
    EXPECT_EQ(screen->history()[0].at("action").at("id"), testUuid(701));
    const std::string result = screen->history()[0].at("raw_result").get<std::string>();
    EXPECT_EQ(receiptsInOutbox().size(), 1u);
    ASSERT_EQ(screen->receipts().size(), 1u);
    EXPECT_EQ(screen->receipts()[0].at("sync_state"), "pending");
    state = storedState();
    EXPECT_TRUE(state->at("pending").is_null());
    EXPECT_TRUE(state->at("phase").is_null());
    EXPECT_EQ(state->at("history")[0].at("raw_result"), result);
    // The recalled batch's new lot goes straight into quarantine.
    const Json payload = parseJsonText(screen->history()[0].at("action").at("raw_payload").get<std::string>());
    const std::string lot = payload.at("lines")[0].at("inventory_lot_id").get<std::string>();
    const std::string metadata = runTask(runtime_->services().storage().read([lot](StorageTransaction& transaction) {
        auto row = transaction.connection().prepare("SELECT raw_json FROM local_receipt_metadata WHERE id=?");
        row.bindText(1, lot);
        // A missing row reads as an empty object, so the check below fails on an empty quantity
        // and not on a parse error.
        return row.step() ? row.text(0) : std::string("{}");
    }));
    EXPECT_EQ(parseJsonText(metadata).value("quarantine_projection", ""), "4.000000");

    // The upload's word moves on once the service applied it.
    synchronize();
    runTask(screen->refreshReceipts());
    EXPECT_EQ(screen->receipts()[0].at("sync_state"), "applied");
}

TEST_F(TransferControllerTest, ABadQuantityOrABlockedTransferWritesNothing) {
    auto screen = faulty();
    runTask(screen->load());
    // Without an inspected transfer a review is refused with the same message that a blocked one
    // gets further down.
    runTask(screen->review(draft()));
    EXPECT_EQ(messageOf(screen->error()), "Available Main transfer required");

    runTask(screen->inspect(kTransfer));
    TransferReceivingDraft zero = draft();
    zero.portions[0].second = "0";
    runTask(screen->review(zero));
    EXPECT_EQ(messageOf(screen->error()), "Positive receipt portion required");
    EXPECT_FALSE(screen->pending());
    // No state at all is stronger than a null pending: the refused review never saved anything.
    EXPECT_FALSE(storedState());

    Json approved = dispatched();
    approved["status"] = "APPROVED";
    receiving_->transfer(approved);
    runTask(screen->inspect(kTransfer));
    // Inspecting a blocked transfer still yields a view that carries the reason; it is the review
    // that refuses it.
    EXPECT_EQ(screen->view()->blocked, "TRANSFER_NOT_RECEIVABLE");
    runTask(screen->review(draft()));
    EXPECT_EQ(messageOf(screen->error()), "Available Main transfer required");
    EXPECT_FALSE(storedState());
    EXPECT_TRUE(receiptsInOutbox().empty());
}

TEST_F(TransferControllerTest, StaleEvidenceAtConfirmWritesNothingAndTheReceiptStaysExecuting) {
    auto screen = reviewing();
    // Another receipt took the remainder on the service meanwhile.
    Json taken = dispatched();
    // The service now reports nothing left to receive, while the pending action still rests on the
    // transfer as it was inspected.
    taken["status"] = "RECEIVED";
    taken["row_version"] = "9";
    for (Json& allocation : taken["allocations"]) {
        allocation["received_quantity"] = allocation["base_unit_quantity"];
        allocation["remaining_quantity"] = "0.000000";
    }
    receiving_->transfer(taken);
    runTask(screen->confirm());
    EXPECT_NE(messageOf(screen->error()), "none");
    EXPECT_EQ(screen->phase(), "EXECUTING");
    // EXECUTING was saved before the receipt was refused, so a restart would find the action still
    // pending although the outbox is empty.
    EXPECT_EQ(storedState()->at("phase"), "EXECUTING");
    EXPECT_TRUE(screen->history().empty());
    EXPECT_TRUE(receiptsInOutbox().empty());
    // Neither a cancel nor a new review touches it.
    runTask(screen->cancelReview());
    runTask(screen->review(draft("RCV-2")));
    // A new review would have taken the next id, 702, so 701 shows that the first action was kept.
    EXPECT_EQ(screen->pending()->id(), testUuid(701));
    EXPECT_EQ(screen->phase(), "EXECUTING");
}

TEST_F(TransferControllerTest, ACancelledReviewKeepsTheViewAndACommittedOneMustRecover) {
    auto screen = reviewing();
    runTask(screen->cancelReview());
    ASSERT_EQ(messageOf(screen->error()), "none");
    EXPECT_FALSE(screen->pending());
    EXPECT_TRUE(screen->view());
    EXPECT_TRUE(storedState()->at("pending").is_null());

    runTask(screen->review(draft()));
    // The cancelled review used up 701; a fresh review gets its own id even for the same draft.
    ASSERT_EQ(screen->pending()->id(), testUuid(702));
    // Commits the action directly in the backend, so the controller still stands at REVIEW while
    // the receipt already exists. Cancelling now would drop the only pending record of a committed
    // receipt, which is why it must be refused and the saved action kept.
    runTask(backend()->receive(*screen->pending()));
    runTask(screen->cancelReview());
    EXPECT_EQ(messageOf(screen->error()), "Original committed receipt must recover");
    EXPECT_EQ(screen->phase(), "REVIEW");
    EXPECT_EQ(storedState()->at("pending").at("id"), testUuid(702));
}

TEST_F(TransferControllerTest, ACrashAfterTheCommitRecoversTheStoredResultWithOneHistoryEntry) {
    auto screen = reviewing();
    // The EXECUTING save goes through; the one after the commit fails as a crash would stop it.
    backend_->failSave(1);
    FailureLogCapture log;
    runTask(screen->confirm());
    EXPECT_EQ(messageOf(screen->error()), "Storage is closed");
    EXPECT_EQ(screen->phase(), "EXECUTING");
    EXPECT_TRUE(screen->history().empty());
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].channel, "tovera.transfer_receiving_controller");
    ASSERT_EQ(receiptsInOutbox().size(), 1u);
    // Receiving the same action again adds no second receipt, as the outbox count at the end
    // confirms, so its answer serves as the committed result to compare with.
    const std::string committed = runTask(backend()->receive(*screen->pending()));

    // The new controller shares only the storage with the first one, as a restarted process would.
    auto restarted = controller();
    runTask(restarted->load());
    EXPECT_EQ(restarted->phase(), "EXECUTING");
    ASSERT_TRUE(restarted->pending());
    // The action must come back with identical text, since recovery repeats that action and does
    // not build a new one.
    EXPECT_EQ(restarted->pending()->text(), screen->pending()->text());
    runTask(restarted->recover());
    ASSERT_EQ(messageOf(restarted->error()), "none");
    EXPECT_FALSE(restarted->pending());
    ASSERT_EQ(restarted->history().size(), 1u);
    EXPECT_EQ(restarted->history()[0].at("raw_result"), committed);
    EXPECT_EQ(receiptsInOutbox().size(), 1u);
    EXPECT_EQ(restarted->receipts().size(), 1u);
}

TEST_F(TransferControllerTest, AFailedReceiptsReadAfterTheCommitKeepsTheRecordedReceipt) {
    auto screen = reviewing();
    // Armed after the setup, so no read made while loading or reviewing can use up the fault.
    backend_->failReceipts(0);
    runTask(screen->confirm());
    EXPECT_EQ(messageOf(screen->error()), "Storage is closed");
    EXPECT_FALSE(screen->pending());
    EXPECT_FALSE(screen->view());
    EXPECT_EQ(screen->history().size(), 1u);
    // The history was saved before the receipts were listed, so the error concerns the list alone
    // and leaves nothing pending to recover.
    EXPECT_EQ(storedState()->at("history").size(), 1u);
}

TEST_F(TransferControllerTest, TheSavedStateMustBeOneThisControllerWrites) {
    struct Case {
        const char* name;
        Json state;
        std::string failure;
    };
    const Json action = Json{{"id", testUuid(799)}};
    const std::vector<Case> cases{
        {"another version", Json{{"version", 2}, {"phase", nullptr}, {"pending", nullptr}, {"history", Json::array()}},
         "Unsupported transfer recovery state"},
        {"history not a list", Json{{"version", 1}, {"phase", nullptr}, {"pending", nullptr}, {"history", Json::object()}},
         "Unsupported transfer recovery state"},
        {"pending in no phase", Json{{"version", 1}, {"phase", "DONE"}, {"pending", action}, {"history", Json::array()}},
         "Unsupported transfer recovery state"},
        {"phase without pending", Json{{"version", 1}, {"phase", "REVIEW"}, {"pending", nullptr}, {"history", Json::array()}},
         "none"},
    };
    for (const Case& c : cases) {
        // Each case overwrites the saved state, and a new controller is built to load it.
        storeState(c.state);
        auto screen = controller();
        runTask(screen->load());
        EXPECT_EQ(messageOf(screen->error()), c.failure) << c.name;
        EXPECT_EQ(screen->loaded(), c.failure == "none") << c.name;
        if (c.failure == "none") {
            EXPECT_EQ(screen->phase(), "REVIEW") << c.name;
            continue;
        }
        // After a refused load the controller must not start new work, which could overwrite a
        // state it did not understand.
        runTask(screen->inspect(kTransfer));
        EXPECT_EQ(messageOf(screen->error()), "Load original durable transfer recovery first") << c.name;
        EXPECT_FALSE(screen->view()) << c.name;
    }
}

TEST_F(TransferControllerTest, ASecondPressWhileOneRunsAndCallsAfterDisposeAreDropped) {
    auto screen = reviewing();
    QCoro::Task<void> confirming = screen->confirm();
    // The task is not awaited yet, so busy is already set when confirm returns; the two calls that
    // follow rely on that.
    EXPECT_TRUE(screen->busy());
    runTask(screen->confirm());
    runTask(screen->review(draft("RCV-2")));
    runTask(std::move(confirming));
    EXPECT_EQ(messageOf(screen->error()), "none");
    // Counts calls to the backend, which the outbox alone could not show, because a repeated
    // receive of one action adds no entry there.
    EXPECT_EQ(backend_->receives(), 1);
    EXPECT_EQ(screen->history().size(), 1u);
    EXPECT_EQ(receiptsInOutbox().size(), 1u);

    int notices = 0;
    QObject::connect(screen.get(), &TransferReceivingController::changed, [&] { ++notices; });
    screen->dispose();
    runTask(screen->load());
    runTask(screen->inspect(kTransfer));
    runTask(screen->refreshReceipts());
    EXPECT_EQ(notices, 0);
    // The confirm had cleared the view, so an inspection that still ran after dispose would show
    // up here.
    EXPECT_FALSE(screen->view());
}

TEST_F(TransferControllerTest, AControllerReleasedWhileItListsTheIncomingTransfersGoesOnlyAfterTheList) {
    auto screen = faulty();
    runTask(screen->load());
    // A QPointer turns null when its object is destroyed, so it can watch the controller without
    // owning it.
    const QPointer<TransferReceivingController> kept(screen.get());
    QCoro::Task<IncomingTransfers> listing = kept->incoming();
    // The first release takes the controller out of the unique_ptr without deleting it; the second
    // is the controller's own and leaves the time of deletion to it. Deleting it here would leave
    // the running list with a destroyed object.
    screen.release()->release();  // the page went away while the list was on its way
    runTask(std::move(listing));
    // Qt holds deferred deletions back until control returns to an event loop, and the test body
    // runs in none, so they are delivered explicitly; the null receiver covers every object.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(kept.isNull());
}

}  // namespace
}  // namespace tovera::test
