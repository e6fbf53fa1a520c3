/*
 * Runs pulls and applies side by side: pages collect in a waiting list while an earlier batch
 * commits, then go out together as the next batch. Failures of pulls and applies are held as
 * values and thrown only at the end, when no apply is still running. The next pull starts from the
 * last pulled revision, so pulling does not wait for storage.
 */
#include "main_runtime/sync/feed_pull.h"

#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "main_runtime/sync/feed_applier.h"
#include "protocol/sync/branch_change.h"

namespace tovera {
namespace {

// How an apply ended: none once it committed, or when nothing was applying.
struct Settled {
    std::exception_ptr failure;
};

QCoro::Task<Settled> settled(std::optional<QCoro::Task<void>> applying) {
    Settled outcome;
    if (!applying) co_return outcome;
    try {
        co_await std::move(*applying);
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    co_return outcome;
}

}  // namespace

QCoro::Task<FeedPullRun> pullAndApply(const FeedApplier& applier, FeedPull pull, int limit) {
    FeedPullRun run;
    ProtocolInt64 since = co_await applier.appliedRevision();
    std::vector<BranchFeedPage> waiting;
    std::optional<QCoro::Task<void>> applying;
    std::exception_ptr pullFailure;
    // An apply's failure comes first in feed order: what was pulled after it is dropped.
    std::exception_ptr applyFailure;
    while (!applyFailure && run.pages < limit && !run.caughtUp) {
        try {
            QCoro::Task<BranchFeedPage> pulling = pull(since);
            BranchFeedPage page = co_await std::move(pulling);
            ++run.pages;
            run.caughtUp = page.changes().empty();
            if (!run.caughtUp) since = page.changes().back().branchRevision();
            waiting.push_back(std::move(page));
        } catch (...) {
            pullFailure = std::current_exception();
            break;
        }
        // With pages A, B and C, A is applied alone; if it is still running when B arrives, B
        // waits, and if it has ended when C arrives, B and C share one transaction.
        if (applying && !applying->isReady()) continue;
        QCoro::Task<Settled> settling = settled(std::exchange(applying, std::nullopt));
        const Settled outcome = co_await std::move(settling);
        applyFailure = outcome.failure;
        if (!applyFailure) applying.emplace(applier.apply(std::exchange(waiting, {})));
    }
    // Reached after a failed pull too: pages pulled before it still get applied.
    if (!applyFailure) {
        QCoro::Task<Settled> settling = settled(std::exchange(applying, std::nullopt));
        const Settled outcome = co_await std::move(settling);
        applyFailure = outcome.failure;
    }
    if (!applyFailure && !waiting.empty()) {
        QCoro::Task<Settled> settling = settled(applier.apply(std::move(waiting)));
        const Settled outcome = co_await std::move(settling);
        applyFailure = outcome.failure;
    }
    // Thrown first, since the pages applied precede the pull that failed.
    if (applyFailure) std::rethrow_exception(applyFailure);
    if (pullFailure) std::rethrow_exception(pullFailure);
    co_return run;
}

}  // namespace tovera
