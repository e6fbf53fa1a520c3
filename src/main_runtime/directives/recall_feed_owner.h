#pragma once

#include <optional>
#include <string>

#include "protocol/core/json.h"
#include "protocol/sync/main_store_scope.h"

namespace tovera {

class BranchChange;
class FeedTransaction;
class MainStorage;

// Checks the service's echoes of this Main's directive applications (recall
// roots, lines, expiry write-offs, supplier returns and the stock they moved)
// against the application the Main uploaded and the stock it saw just before,
// and keeps each as a projection. A difference stops the page.
class MainRecallFeedOwner {
public:
    explicit MainRecallFeedOwner(MainStorage& storage) : storage_(storage) {}

    // Inside the feed page's transaction.
    void apply(const BranchChange& change, const FeedTransaction& transaction) const;

private:
    struct Authority {
        Json object;
        // The uploaded application's envelope id, when the change echoes one.
        std::optional<std::string> operationId;
    };

    Authority authority(const BranchChange& change, const FeedTransaction& transaction) const;
    std::optional<Json> knownRoot(const BranchChange& change, const FeedTransaction& transaction) const;
    void root(const BranchChange& change, const Json& authority, const FeedTransaction& transaction) const;
    // False for a stale stock change, which is accepted without writing.
    bool stock(const BranchChange& change, const Json& authority, const std::string& operationId,
               const FeedTransaction& transaction) const;

    MainStorage& storage_;
};

}  // namespace tovera
