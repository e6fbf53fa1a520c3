#pragma once

#include <QCoro/QCoroTask>

#include <functional>

#include "protocol/core/exact_values.h"

namespace tovera {

class BranchFeedPage;
class FeedApplier;

// The page of changes after a revision, from the cloud service.
using FeedPull = std::function<QCoro::Task<BranchFeedPage>(ProtocolInt64)>;

// How a run of pulls ended.
struct FeedPullRun {
    int pages = 0;
    // The last page pulled held no change.
    bool caughtUp = false;
};

// Pulls up to `limit` pages after the applied revision and applies them in
// feed order. While one apply commits, the next pages are pulled; the pages
// waiting when it ends are applied together in one transaction. The first
// failure in feed order ends the run and goes to the caller once nothing of
// it is still in flight; a page pulled after a page that failed is dropped.
QCoro::Task<FeedPullRun> pullAndApply(const FeedApplier& applier, FeedPull pull, int limit);

}  // namespace tovera
