/*
 * Takes one receipt at a time from inspection through review to execution, saving its progress so
 * that an interrupted one can be finished. load() must succeed first; then inspect() fills view_,
 * review() prepares pending_, and confirm() or cancelReview() settles it, while recover() resumes
 * one left executing. These steps run through work(), which admits one at a time and keeps a
 * failure in error_. refreshReceipts() and incoming() run beside it with their own marks, so that
 * release() can delay deletion until all are done.
 */
#include "features/transfers/transfer_receiving_controller.h"

#include <utility>

#include "protocol/core/failure_log.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"

namespace tovera {

namespace {

constexpr const char* kLogTag = "transfer_receiving_controller";

}  // namespace

TransferReceivingController::TransferReceivingController(std::unique_ptr<MainTransferReceivingBackend> backend,
                                                         IdMaker newId, QObject* parent)
    : QObject(parent), backend_(std::move(backend)), newId_(std::move(newId)) {}

TransferReceivingController::~TransferReceivingController() = default;

void TransferReceivingController::hold(TransferReceiptAction action) {
    pending_ = std::move(action);
    // Drops the JSON cached for the previous action; otherwise pendingObject() would go on
    // returning it and save() would write the wrong receipt.
    pendingObject_.reset();
}

// Needs a pending action when nothing is cached. The JSON is made once and reused by the saves and
// the history entry.
const Json& TransferReceivingController::pendingObject() {
    if (!pendingObject_) pendingObject_ = pending_->toJson();
    return *pendingObject_;
}

void TransferReceivingController::notify() {
    if (!disposed_) emit changed();
}

void TransferReceivingController::requireLoaded() const {
    if (!loaded_) throw StateError("Load original durable transfer recovery first");
}

QCoro::Task<void> TransferReceivingController::work(std::function<QCoro::Task<void>()> step) {
    // A step asked for while another runs is dropped, not queued, and leaves error_ as it was.
    if (busy_ || disposed_) co_return;
    busy_ = true;
    error_ = nullptr;
    notify();
    try {
        // A coroutine lambda reads its captures from the closure object. `step` lives in this
        // frame until the await ends, which keeps them valid.
        QCoro::Task<void> running = step();
        co_await std::move(running);
    } catch (...) {
        error_ = std::current_exception();
    }
    // Cleared before the signal, so listeners see the controller idle when they draw again.
    busy_ = false;
    notify();
    deleteWhenReleasedAndIdle();
}

void TransferReceivingController::deleteWhenReleasedAndIdle() {
    if (deleteWhenIdle_ && !busy_ && !refreshing_ && listings_ == 0) deleteLater();
}

QCoro::Task<void> TransferReceivingController::readReceipts() {
    QCoro::Task<std::vector<Json>> reading = backend_->receipts();
    std::vector<Json> read = co_await std::move(reading);
    receipts_ = std::move(read);
}

QCoro::Task<void> TransferReceivingController::save() {
    Json state{{"version", 1},
               {"phase", phase_ ? Json(*phase_) : Json()},
               {"pending", pending_ ? pendingObject() : Json()},
               {"history", Json(history_)}};
    QCoro::Task<void> saving = backend_->saveUi(std::move(state));
    co_await std::move(saving);
}

QCoro::Task<void> TransferReceivingController::execute() {
    // The write-ahead record: nothing is carried out before EXECUTING is on disk.
    QCoro::Task<void> recording = save();
    co_await std::move(recording);
    // A copy, because pending_ is emptied before the second save and must be restored if that
    // fails. If receive() itself throws, pending_ and the executing phase remain, so recover() can
    // send the same action again.
    const TransferReceiptAction action = *pending_;
    QCoro::Task<std::string> receiving = backend_->receive(action);
    const std::string result = co_await std::move(receiving);
    // Has to come before pending_ is reset, since it records the pending object.
    history_.push_back(Json{{"action", pendingObject()}, {"raw_result", result}});
    pending_.reset();
    phase_.reset();
    try {
        QCoro::Task<void> saving = save();
        co_await std::move(saving);
    } catch (...) {
        // Committed but not recorded: memory agrees with the database again and recover records it.
        logFailure(kLogTag, std::current_exception());
        // The same action again, so its object stays as decoded.
        pending_ = action;
        phase_ = kExecuting;
        history_.pop_back();
        throw;
    }
    // The inspected quantities date from before this receipt, so the view is dropped.
    view_.reset();
    QCoro::Task<void> reading = readReceipts();
    co_await std::move(reading);
}

QCoro::Task<void> TransferReceivingController::load() {
    QCoro::Task<void> frame = work([this]() -> QCoro::Task<void> {
        // Stays false if anything below throws, and requireLoaded() then refuses the steps that
        // need the saved state.
        loaded_ = false;
        QCoro::Task<std::optional<Json>> reading = backend_->readUi();
        const std::optional<Json> state = co_await std::move(reading);
        if (state) {
            const Json* history = findMember(*state, "history");
            const Json& pending = memberOrNull(*state, "pending");
            const std::string* phase = textMember(*state, "phase");
            const bool phaseKnown = phase != nullptr && (*phase == kReview || *phase == kExecuting);
            // Checked before any member is changed. A pending action needs a known phase, since
            // neither confirm() nor recover() would accept it otherwise; version 1 with an array
            // history and a null pending passes without one.
            if (jsonInt64Member(*state, "version") != 1 || history == nullptr || !history->is_array() ||
                (!pending.is_null() && !phaseKnown)) {
                throw FormatException("Unsupported transfer recovery state");
            }
            if (pending.is_null()) {
                pending_.reset();
            } else {
                hold(TransferReceiptAction(WireJson::javascript(pending)));
            }
            phase_ = phase != nullptr ? std::optional<std::string>(*phase) : std::nullopt;
            history_.assign(history->begin(), history->end());
        }
        QCoro::Task<void> receipts = readReceipts();
        co_await std::move(receipts);
        loaded_ = true;
    });
    co_await std::move(frame);
}

QCoro::Task<void> TransferReceivingController::refreshReceipts() {
    if (busy_ || disposed_ || !loaded_ || refreshing_) co_return;
    refreshing_ = true;
    try {
        QCoro::Task<std::vector<Json>> reading = backend_->receipts();
        std::vector<Json> read = co_await std::move(reading);
        // A step running by now may read the receipts itself, so this older answer is dropped.
        // Failures here are logged and do not touch error_.
        if (!busy_) receipts_ = std::move(read);
    } catch (...) {
        logFailure(kLogTag, std::current_exception());
    }
    refreshing_ = false;
    notify();
    deleteWhenReleasedAndIdle();
}

QCoro::Task<IncomingTransfers> TransferReceivingController::incoming() {
    // A count and not a flag, because several listings may overlap. It falls on failure too,
    // before the error goes on to the caller.
    ++listings_;
    IncomingTransfers listed;
    std::exception_ptr failure;
    try {
        QCoro::Task<IncomingTransfers> reading = backend_->incoming();
        listed = co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
    }
    --listings_;
    deleteWhenReleasedAndIdle();
    if (failure) std::rethrow_exception(failure);
    co_return listed;
}

QCoro::Task<void> TransferReceivingController::inspect(std::string transferId) {
    QCoro::Task<void> frame = work([this, transferId = std::move(transferId)]() -> QCoro::Task<void> {
        requireLoaded();
        if (pending_) co_return;
        // Cleared before the read, so a failed inspection does not leave the previous transfer on
        // show.
        view_.reset();
        QCoro::Task<TransferReceivingView> inspecting = backend_->inspect(transferId);
        TransferReceivingView inspected = co_await std::move(inspecting);
        view_ = std::move(inspected);
        QCoro::Task<void> reading = readReceipts();
        co_await std::move(reading);
    });
    co_await std::move(frame);
}

QCoro::Task<void> TransferReceivingController::review(TransferReceivingDraft draft) {
    QCoro::Task<void> frame = work([this, draft = std::move(draft)]() -> QCoro::Task<void> {
        requireLoaded();
        if (pending_) co_return;
        if (!view_ || view_->blocked) throw StateError("Available Main transfer required");
        QCoro::Task<TransferReceiptAction> preparing = backend_->prepare(newId_(), *view_, draft);
        TransferReceiptAction action = co_await std::move(preparing);
        hold(std::move(action));
        phase_ = kReview;
        QCoro::Task<void> saving = save();
        co_await std::move(saving);
    });
    co_await std::move(frame);
}

QCoro::Task<void> TransferReceivingController::confirm() { return executeFrom(kReview); }

QCoro::Task<void> TransferReceivingController::recover() { return executeFrom(kExecuting); }

QCoro::Task<void> TransferReceivingController::executeFrom(std::string phase) {
    QCoro::Task<void> frame = work([this, phase = std::move(phase)]() -> QCoro::Task<void> {
        requireLoaded();
        // confirm() passes the review phase and recover() the executing one; a call in the wrong
        // phase ends quietly.
        if (!pending_ || phase_ != phase) co_return;
        // Set before execute(), whose first save must already write the executing phase.
        phase_ = kExecuting;
        QCoro::Task<void> executing = execute();
        co_await std::move(executing);
    });
    co_await std::move(frame);
}

QCoro::Task<void> TransferReceivingController::cancelReview() {
    QCoro::Task<void> frame = work([this]() -> QCoro::Task<void> {
        requireLoaded();
        if (!pending_ || phase_ != kReview) co_return;
        QCoro::Task<bool> asking = backend_->committed(*pending_);
        const bool stored = co_await std::move(asking);
        // A receipt the backend has already committed cannot be cancelled; pending_ and its phase
        // stay as they are.
        if (stored) throw StateError("Original committed receipt must recover");
        const TransferReceiptAction action = *pending_;
        pending_.reset();
        phase_.reset();
        try {
            QCoro::Task<void> saving = save();
            co_await std::move(saving);
        } catch (...) {
            logFailure(kLogTag, std::current_exception());
            // The saved state may still hold the review, so memory returns to it. The cached JSON
            // belongs to this same action and stays valid.
            pending_ = action;
            phase_ = kReview;
            throw;
        }
    });
    co_await std::move(frame);
}

void TransferReceivingController::dispose() {
    // A running step still goes on to its end, but it no longer signals, and new steps return at
    // once.
    disposed_ = true;
    disconnect(this, &TransferReceivingController::changed, nullptr, nullptr);
}

void TransferReceivingController::release() {
    dispose();
    deleteWhenIdle_ = true;
    // Deletes now if idle; otherwise the last running operation makes this same check when it
    // ends.
    deleteWhenReleasedAndIdle();
}

}  // namespace tovera
