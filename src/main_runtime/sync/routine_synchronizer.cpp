/*
 * Runs the routine cycle: drain the uploads, pull and apply the feed, acknowledge it, refresh the
 * catalogue if due, and report the revisions reached. Storage commits call wake, which folds a
 * burst into one zero-delay timer; the timer and direct callers both enter through synchronize,
 * where a caller that finds a cycle running joins it. At most one cycle runs at a time, tracked by
 * running_, and rerun_ remembers a commit that came during it. A cycle's failure travels in its
 * report, not as an exception.
 */
#include "main_runtime/sync/routine_synchronizer.h"

#include <QCoro/QCoroFuture>

#include <chrono>

#include "main_runtime/storage/main_storage.h"
#include "main_runtime/sync/catalogue_sync.h"
#include "main_runtime/sync/feed_pull.h"
#include "main_runtime/write/business_gates.h"
#include "platform/scheduler.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/members.h"
#include "transport/main_cloud_client.h"

namespace tovera {
namespace {

// The login is taken by value so that it lives in the coroutine's frame across the wait; the
// client is only pointed at.
QCoro::Task<ProtocolInt64> recordedRevision(MainCloudClient* client, MainLoginResponse login, ProtocolInt64 revision) {
    const TerminalCursor cursor = co_await client->acknowledgeCursor(std::move(login), revision);
    co_return cursor.lastAppliedRevision();
}

}  // namespace

std::unique_ptr<RoutineSynchronizer> RoutineSynchronizer::forMain(MainStorage& storage, MainLoginResponse login,
                                                                  CatalogueSync& catalogue, MainCloudClient& client,
                                                                  FeedOwners owners, Drain drain,
                                                                  Scheduler& scheduler) {
    if (!login.ownsStore(storage.scope())) {
        throw StateError("Routine synchronization requires this owned Main binding");
    }
    // Filled by position: drain, pull, acknowledge. The lambdas own copies of the login but hold
    // just the client's address, so the client must outlive the synchronizer.
    Links links{
        std::move(drain),
        [client = &client, login](ProtocolInt64 since) { return client->pullChanges(login, since); },
        [client = &client, login](ProtocolInt64 revision) { return recordedRevision(client, login, revision); },
    };
    return std::make_unique<RoutineSynchronizer>(storage, FeedApplier(storage, std::move(owners)), std::move(links),
                                                 catalogue, scheduler);
}

RoutineSynchronizer::RoutineSynchronizer(MainStorage& storage, FeedApplier applier, Links links,
                                         CatalogueSync& catalogue, Scheduler& scheduler)
    : storage_(storage),
      applier_(std::move(applier)),
      links_(std::move(links)),
      catalogue_(catalogue),
      scheduler_(scheduler) {}

RoutineSynchronizer::~RoutineSynchronizer() = default;

void RoutineSynchronizer::start() {
    if (closed_) throw StateError("Routine synchronizer closed");
    if (started_) throw StateError("Routine synchronizer already started");
    started_ = true;
    // Starting runs no cycle; the first comes with the next commit or a direct call to
    // synchronize.
    committed_ = connect(&storage_, &MainStorage::committed, this, &RoutineSynchronizer::wake);
}

void RoutineSynchronizer::wake() {
    if (closed_) return;
    // A commit during a cycle, the cycle's own included, may come after the step that would have
    // handled it, so one more cycle follows. Ten such commits still set one flag.
    if (running_) {
        rerun_ = true;
        return;
    }
    if (wakePending_) return;
    wakePending_ = true;
    // A fired timer is inert; it is replaced by the next wake, never destroyed from its own callback.
    wakeTimer_ = scheduler_.once(std::chrono::microseconds{0}, [this] {
        wakePending_ = false;
        QCoro::Task<RoutineReport> cycle = synchronize();
    });
}

QCoro::Task<RoutineReport> RoutineSynchronizer::synchronize() {
    if (closed_) throw StateError("Routine synchronizer closed");
    QFuture<RoutineReport> joined;
    if (running_) {
        joined = *running_;
    } else {
        auto done = std::make_shared<QPromise<RoutineReport>>();
        done->start();
        joined = done->future();
        // Set before run is called, because run executes at once up to its first real wait and may
        // even finish and reset running_ there. For the same reason the wait below uses the local
        // copy of the future.
        running_ = joined;
        // Ends by itself, possibly before it returns; joiners wait on the future.
        QCoro::Task<void> detached = run(done);
    }
    co_return co_await joined;
}

QCoro::Task<void> RoutineSynchronizer::run(std::shared_ptr<QPromise<RoutineReport>> done) {
    const RoutineReport report = co_await cycle();
    // Cleared before the report goes out, so a listener or joiner that calls synchronize starts a
    // new cycle and does not join the finished one.
    running_.reset();
    if (!closed_) emit reported(report);
    done->addResult(report);
    done->finish();
    if (rerun_ && !closed_) {
        rerun_ = false;
        wake();
    }
}

// When a Full Sync is awaited, both the exchange and the catalogue are skipped and only the
// revisions are read. When that check itself fails, held stays false and the failure is set: the
// exchange is skipped, but the catalogue still gets its turn.
QCoro::Task<RoutineReport> RoutineSynchronizer::cycle() {
    RoutineReport report;
    bool held = false;
    try {
        held = co_await awaitsFullSync();
    } catch (...) {
        report.failure = std::current_exception();
    }
    if (held) {
        report.upload.state = UploadState::awaitingResolution;
    } else {
        if (!report.failure) report = co_await exchange(std::move(report));
        try {
            // Named: GCC 12 destroys temporaries of a co_await expression twice.
            QCoro::Task<std::optional<bool>> refreshing = catalogue_.refreshIfDue();
            co_await std::move(refreshing);
        } catch (...) {
            logFailure("routine_catalogue", std::current_exception());
        }
    }
    try {
        report.appliedRevision = co_await applier_.appliedRevision();
        report.acknowledgedRevision = co_await applier_.acknowledgedRevision();
    } catch (...) {
        // The earlier failure wins, as it is the one that stopped the exchange.
        if (!report.failure) report.failure = std::current_exception();
    }
    co_return report;
}

QCoro::Task<RoutineReport> RoutineSynchronizer::exchange(RoutineReport report) {
    try {
        // A failure ends the remaining steps but keeps what was reached: if the pull fails, the
        // report still carries the drain's result, and nothing is acknowledged in this cycle.
        report.upload = co_await links_.drain(kUploadLimit);
        QCoro::Task<FeedPullRun> pulling = pullAndApply(applier_, links_.pull, kPageLimit);
        const FeedPullRun pulled = co_await std::move(pulling);
        report.more = !pulled.caughtUp;
        // Copied, because the function is moved into the call and links_ needs its own for later
        // cycles.
        FeedApplier::Confirm confirm = links_.acknowledge;
        co_await applier_.acknowledge(std::move(confirm));
    } catch (...) {
        report.failure = std::current_exception();
        report.feedRefusal = applier_.lastRefusal();
    }
    co_return report;
}

QCoro::Task<bool> RoutineSynchronizer::awaitsFullSync() {
    auto job = [](StorageTransaction& transaction) {
        // Both questions are answered in one transaction, so they describe the same state of the
        // store.
        return gateOwner(transaction.connection(), "FULL_SYNC").has_value() || transaction.freshAfterEarlierSession();
    };
    co_return co_await storage_.read(std::move(job));
}

QCoro::Task<void> RoutineSynchronizer::close() {
    if (closed_) co_return;
    // Set first: from here wake does nothing, synchronize throws, and a cycle still running
    // neither emits its report nor asks for another.
    closed_ = true;
    wakeTimer_.reset();
    wakePending_ = false;
    disconnect(committed_);
    if (!running_) co_return;
    // Copied, because run resets running_ before it finishes the promise awaited here.
    QFuture<RoutineReport> running = *running_;
    co_await running;
}

}  // namespace tovera
