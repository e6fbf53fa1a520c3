/*
 * Keeps a hint stream open to the cloud service and turns its hints into work: one kind wakes the
 * routine cycle, the others a recovery pass. Connection and passes are separate coroutines that
 * share the state, and a refusal met by either stops both until resume() is called. A generation
 * number marks the current connection, so one that was replaced or dropped finds itself stale and
 * leaves without changing anything.
 */
#include "main_runtime/sync/hint_recovery.h"

#include <QPointer>

#include <utility>

#include "protocol/core/failures.h"
#include "transport/cancel_signal.h"
#include "transport/main_cloud_client.h"

namespace tovera {
namespace {

// The problem of a 401 or 403 refusal; none for any other failure.
std::optional<ProblemDetails> accessRefusal(const std::exception_ptr& failure) {
    // An exception_ptr can only be examined by rethrowing it. `failure` must not be null, which is
    // why connection() tests it first when a stream has simply ended.
    try {
        std::rethrow_exception(failure);
    } catch (const ProblemFailure& problem) {
        const int status = problem.problem().status();
        if (status == 401 || status == 403) return problem.problem();
    } catch (...) {
    }
    return std::nullopt;
}

bool stoppedByRefusal(HintRecoveryState state) {
    return state == HintRecoveryState::authenticationRequired || state == HintRecoveryState::forbidden;
}

}  // namespace

MainHintRecovery::MainHintRecovery(Open open, Recovery recovery, Surface surface, Wake wakeRoutine,
                                   Scheduler& scheduler)
    : open_(std::move(open)),
      recovery_(std::move(recovery)),
      surface_(std::move(surface)),
      wakeRoutine_(std::move(wakeRoutine)),
      scheduler_(scheduler) {}

MainHintRecovery::~MainHintRecovery() {
    // Set before the cancel: a QPointer is cleared only in the QObject base destructor, so a
    // coroutine resumed by the cancel would still pass its `self` check and must be stopped by
    // this flag.
    closed_ = true;
    stopListening();
}

MainHintRecovery::Open MainHintRecovery::openWith(MainCloudClient& client, MainLoginResponse login) {
    return [&client, login](std::shared_ptr<CancelSignal> cancel) { return client.hints(login, std::move(cancel)); };
}

void MainHintRecovery::start() {
    if (started_ || closed_) throw StateError("Main hint listener already started or closed");
    started_ = true;
    connectStream();
    wake();
}

void MainHintRecovery::wake() {
    if (closed_ || stoppedByRefusal(state_)) return;
    // Wakes during a pass merge: three of them cause one further pass, not three.
    if (passRunning_) {
        rerun_ = true;
        return;
    }
    pass_ = recoveryPasses();
}

void MainHintRecovery::resume() {
    if (closed_ || !started_ || !stoppedByRefusal(state_)) return;
    // Leaving the refused state lets wake() work again. No pass is started here, because
    // connection() wakes one once the stream is open.
    setState(HintRecoveryState::disconnected);
    connectStream();
}

QCoro::Task<void> MainHintRecovery::close() {
    if (closed_) co_return;
    closed_ = true;
    ++generation_;
    // Ends the stream but does not interrupt a recovery pass, which is waited for below.
    stopListening();
    // This object outlives close: its owner awaits it before letting go.
    if (listening_) {
        QCoro::Task<void> listening = std::move(*listening_);
        listening_.reset();
        co_await std::move(listening);
    }
    if (pass_) {
        QCoro::Task<void> pass = std::move(*pass_);
        pass_.reset();
        co_await std::move(pass);
    }
    state_ = HintRecoveryState::stopped;
}

void MainHintRecovery::connectStream() {
    // A connection still winding down stays detached; its generation is stale.
    cancel_ = std::make_shared<CancelSignal>();
    listening_ = connection(++generation_);
}

QCoro::Task<void> MainHintRecovery::connection(std::uint64_t generation) {
    // The object may be destroyed during a wait, so `self` is checked after each one before any
    // member is touched.
    QPointer<MainHintRecovery> self(this);
    setState(HintRecoveryState::connecting);
    std::shared_ptr<MainHintStream> stream;
    std::exception_ptr openFailure;
    try {
        QCoro::Task<std::unique_ptr<MainHintStream>> opening = open_(cancel_);
        stream = co_await std::move(opening);
    } catch (...) {
        openFailure = std::current_exception();
    }
    if (!self) co_return;
    if (openFailure) {
        drop(generation, accessRefusal(openFailure));
        co_return;
    }
    if (closed_ || generation != generation_) {
        // This stream was never stored in `stream_`, so stopListening() could not have cancelled
        // it.
        stream->cancel();
        co_return;
    }
    stream_ = stream;
    setState(HintRecoveryState::connected);
    // Catches up on whatever happened while no stream was listening.
    wake();
    while (true) {
        std::optional<CloudHint> hint;
        std::exception_ptr failure;
        try {
            QCoro::Task<std::optional<CloudHint>> next = stream->next();
            hint = co_await std::move(next);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self) co_return;
        // A stream that ends without an error counts as a plain disconnect and is reconnected
        // after the delay.
        if (failure || !hint) {
            drop(generation, failure ? accessRefusal(failure) : std::nullopt);
            co_return;
        }
        if (closed_ || generation != generation_) co_return;
        if (hint->type() == "SYNC_CHANGES") {
            wakeRoutine_();
        } else {
            wake();
        }
    }
}

void MainHintRecovery::drop(std::uint64_t generation, std::optional<ProblemDetails> refusal) {
    if (closed_ || generation != generation_) return;
    // Raised before the cancel so the ended connection cannot drop twice. If a pass drops
    // generation 3, the number becomes 4; the connection's own drop(3) then returns at once and
    // schedules no second reconnect.
    ++generation_;
    stopListening();
    if (refusal) {
        setState(refusal->status() == 401 ? HintRecoveryState::authenticationRequired : HintRecoveryState::forbidden);
        surface_(std::move(*refusal));
        // No timer is set after a refusal, so nothing reconnects until resume().
        return;
    }
    setState(HintRecoveryState::disconnected);
    reconnect_ = scheduler_.once(kReconnectDelay, [this] {
        reconnect_.reset();
        if (!closed_) connectStream();
    });
}

QCoro::Task<void> MainHintRecovery::recoveryPasses() {
    QPointer<MainHintRecovery> self(this);
    passRunning_ = true;
    do {
        // Cleared before the pass, not after, so a wake that arrives while it runs is kept.
        rerun_ = false;
        std::optional<ProblemDetails> refusal;
        try {
            QCoro::Task<void> pass = recovery_();
            co_await std::move(pass);
        } catch (...) {
            // Other failures are dropped: the next hint, reconnect or wake tries again.
            refusal = accessRefusal(std::current_exception());
        }
        if (!self) co_return;
        if (refusal) {
            // Uses the generation current now, so the refusal also ends a connection opened since
            // the pass began.
            drop(generation_, std::move(refusal));
            break;
        }
    } while (rerun_ && !closed_);
    passRunning_ = false;
}

void MainHintRecovery::setState(HintRecoveryState state) {
    state_ = state;
    if (!closed_) emit stateChanged(state);
}

void MainHintRecovery::stopListening() {
    reconnect_.reset();
    if (cancel_) cancel_->raise();
    cancel_.reset();
    if (stream_) stream_->cancel();
    stream_.reset();
}

}  // namespace tovera
