/*
 * Runs a loader as a coroutine and turns its outcome into a report or a failure code, with
 * changed() sent at the start and the end. Each load, clear and dispose raises a generation
 * number, and a load may touch the state only while its own number is the current one.
 */
#include "features/reports/report_controller.h"

#include <QPointer>

#include <exception>

#include "protocol/core/failure_log.h"
#include "protocol/core/failures.h"

namespace tovera {

ReportController::ReportController(std::function<bool()> isCurrent, AuthenticationProblem onAuthenticationProblem,
                                   QObject* parent)
    : QObject(parent), isCurrent_(std::move(isCurrent)), onAuthenticationProblem_(std::move(onAuthenticationProblem)) {}

bool ReportController::active() const { return !disposed_ && isCurrent_(); }

// With loads 1 and 2 running, generation_ is 2: when load 1 ends, 1 == 2 fails and its result is
// dropped, whichever ends first. After disposal isCurrent_ is no longer called.
bool ReportController::counts(std::uint64_t generation) const {
    return !disposed_ && isCurrent_() && generation == generation_;
}

QCoro::Task<void> ReportController::load(Loader loader) {
    if (!active()) co_return;
    const std::uint64_t generation = ++generation_;
    loading_ = true;
    // The previous report stays readable while the new one loads; a failure that counts removes
    // it.
    failure_.reset();
    emit changed();

    // The screen that owns the controller may be gone once the loader ends.
    QPointer<ReportController> self(this);
    // C++ forbids co_await inside a catch handler, so a 401 is only noted there and handled after
    // the try. The callback is copied because the controller may be deleted while it runs.
    std::optional<ProblemDetails> unauthenticated;
    AuthenticationProblem callback;
    try {
        QCoro::Task<std::any> loading = loader();
        std::any report = co_await std::move(loading);
        if (self && self->counts(generation)) self->report_ = std::move(report);
    } catch (const ProblemFailure& failure) {
        if (self && self->counts(generation)) {
            const int status = failure.problem().status();
            self->report_.reset();
            self->failure_ = status == 403   ? "ACCESS_DENIED"
                             : status == 401 ? "AUTHENTICATION_REQUIRED"
                             : status == 0   ? "TRANSPORT_UNAVAILABLE"
                                             : "REPORT_FAILED";
            if (status == 401 && self->onAuthenticationProblem_) {
                unauthenticated = failure.problem();
                callback = self->onAuthenticationProblem_;
            }
        }
    } catch (const FormatException&) {
        if (self && self->counts(generation)) {
            self->report_.reset();
            self->failure_ = "INVALID_REPORT_RESPONSE";
        }
    } catch (...) {
        logFailure("report_controller", std::current_exception());
        if (self && self->counts(generation)) {
            self->report_.reset();
            self->failure_ = "REPORT_FAILED";
        }
    }

    std::exception_ptr callbackFailure;
    if (unauthenticated) {
        try {
            QCoro::Task<void> handling = callback(*unauthenticated);
            co_await std::move(handling);
        } catch (...) {
            callbackFailure = std::current_exception();
        }
    }
    // Checked again because the callback may have taken time, during which a newer load, clear()
    // or dispose() can have taken over. loading_ stays true until the callback ends.
    if (self && self->counts(generation)) {
        self->loading_ = false;
        emit self->changed();
    }
    // Rethrown last, so a failing callback still leaves loading_ false and the listeners told.
    if (callbackFailure) std::rethrow_exception(callbackFailure);
}

void ReportController::clear() {
    if (!active()) return;
    ++generation_;
    report_.reset();
    failure_.reset();
    loading_ = false;
    emit changed();
}

// Unlike clear(), this emits nothing.
void ReportController::dispose() {
    disposed_ = true;
    ++generation_;
    report_.reset();
}

}  // namespace tovera
