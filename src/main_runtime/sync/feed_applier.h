#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main_runtime/storage/main_storage.h"
#include "main_runtime/sync/feed_failures.h"
#include "main_runtime/sync/feed_owners.h"
#include "main_runtime/write/feed_transaction.h"
#include "protocol/core/exact_values.h"

namespace tovera {

class BranchFeedPage;
class SqliteConnection;

// Applies pages of the branch change feed exactly once per change and keeps
// the applied and acknowledged revisions of local_sync_state.
class FeedApplier {
public:
    // The applied revision in, the revision the cloud service now records out.
    using Confirm = std::function<QCoro::Task<ProtocolInt64>(ProtocolInt64)>;

    FeedApplier(MainStorage& storage, FeedOwners owners)
        : storage_(storage), owners_(std::move(owners)), refused_(std::make_shared<std::optional<FeedRefusal>>()) {}

    QCoro::Task<ProtocolInt64> appliedRevision() const;
    QCoro::Task<ProtocolInt64> acknowledgedRevision() const;
    // Done once the page's transaction has committed; on failure nothing of it stays.
    QCoro::Task<void> apply(BranchFeedPage page) const;
    // Pages waiting in feed order, each applied as `apply` does, in one durable
    // transaction: the pages before a failing one stay, its failure goes to the caller.
    QCoro::Task<void> apply(std::vector<BranchFeedPage> pages) const;
    // Confirms the applied revision with the cloud service, then records it.
    QCoro::Task<void> acknowledge(Confirm confirm) const;
    // The change the last failed apply refused, with the refusal's words; none when its failure was no refusal
    // of a change. Read after the apply ends.
    std::optional<FeedRefusal> lastRefusal() const { return *refused_; }

private:
    MainStorage& storage_;
    FeedOwners owners_;
    // Written by the apply's job, read once it is awaited.
    std::shared_ptr<std::optional<FeedRefusal>> refused_;
};

}  // namespace tovera
