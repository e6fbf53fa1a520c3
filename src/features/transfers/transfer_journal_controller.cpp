/*
 * Runs the operations of the transfer controllers one at a time and keeps their outcome as a
 * problem code, an optional problem and the journal's entries. An operation passes through run,
 * which maps a failure with mapFailure, reads the journal with reload, and signals a change at the
 * start and the end. Since the controller may be deleted during any wait, a QPointer is tested
 * before members are touched again.
 */
#include "features/transfers/transfer_journal_controller.h"

#include <QPointer>

#include "protocol/core/failure_log.h"
#include "protocol/core/failures.h"

namespace tovera {

TransferJournalController::TransferJournalController(TransferControllerInputs inputs, TransferRunCodes codes,
                                                     QObject* parent)
    : QObject(parent), inputs_(std::move(inputs)), codes_(codes) {}

QCoro::Task<void> TransferJournalController::load() {
    QCoro::Task<void> running = run([]() -> QCoro::Task<void> { co_return; });
    co_await std::move(running);
}

// Ends the controller for good: active() turns false, and listeners to `changed` are dropped at
// once.
void TransferJournalController::dispose() {
    disposed_ = true;
    disconnect(this, &TransferJournalController::changed, nullptr, nullptr);
}

void TransferJournalController::notify() {
    if (!disposed_) emit changed();
}

void TransferJournalController::requireActive(const char* ended) const {
    if (!active()) throw StateError(ended);
}

// A call while busy returns without running or reporting anything, so an operation must not call
// run itself. `operation` is taken by value to keep the lambda's captures alive in this
// coroutine's frame while its task runs.
QCoro::Task<void> TransferJournalController::run(Operation operation) {
    if (!active() || busy_) co_return;
    QPointer<TransferJournalController> self(this);
    busy_ = true;
    problemCode_.reset();
    problem_.reset();
    notify();
    std::exception_ptr failure;
    try {
        QCoro::Task<void> running = operation();
        co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    // co_await is not allowed inside a catch handler, so failures are carried out as exception
    // pointers.
    std::exception_ptr mappingFailed;
    if (failure) {
        try {
            QCoro::Task<void> mapping = mapFailure(failure);
            co_await std::move(mapping);
        } catch (...) {
            mappingFailed = std::current_exception();
        }
        if (!self) co_return;
    }
    // The journal is read after failures too, since a failed send may have left an entry.
    if (active()) {
        QCoro::Task<void> reloading = reload();
        co_await std::move(reloading);
        if (!self) co_return;
    }
    busy_ = false;
    notify();
    if (mappingFailed) std::rethrow_exception(mappingFailed);
}

QCoro::Task<void> TransferJournalController::mapFailure(std::exception_ptr failure) {
    std::optional<ProblemDetails> problem;
    try {
        std::rethrow_exception(failure);
    } catch (const ProblemFailure& refused) {
        problem = refused.problem();
    } catch (const FormatException&) {
        problemCode_ = codes_.malformed;
    } catch (...) {
        logFailure(codes_.logTag, failure);
        problemCode_ = codes_.other;
    }
    if (!problem) co_return;
    problem_ = problem;
    const int status = problem->status();
    problemCode_ = status == 401   ? "AUTHENTICATION_REQUIRED"
                   : status == 403 ? "PERMISSION_DENIED"
                   : status == 0   ? codes_.unreachable
                                   : codes_.otherStatus;
    if (status != 401) co_return;
    QCoro::Task<void> handing = inputs_.binding.onSessionProblem(*problem);
    co_await std::move(handing);
}

QCoro::Task<void> TransferJournalController::reload() {
    QPointer<TransferJournalController> self(this);
    try {
        QCoro::Task<std::vector<StoredTransferIntent>> listing = inputs_.intents->list(session());
        std::vector<StoredTransferIntent> entries = co_await std::move(listing);
        if (self && active()) {
            history_ = std::move(entries);
            historyLoaded_ = true;
        }
    } catch (...) {
        logFailure(codes_.logTag, std::current_exception());
        // An earlier code wins over this one, and the previous history stays in place.
        if (self && !problemCode_) problemCode_ = "HISTORY_UNAVAILABLE";
    }
}

}  // namespace tovera
