#pragma once

#include <memory>
#include <optional>
#include <string>

#include "protocol/core/json.h"
#include "protocol/directives/retail_directive_application.h"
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
    // The stored texts an uploaded application was read from: its outbox
    // envelope, then its stored result and that result's envelope.
    struct StoredTexts {
        std::string envelope;
        std::string result;
        std::string resultEnvelope;
        bool operator==(const StoredTexts&) const = default;
    };
    struct Authority {
        Json object;
        // The uploaded application's envelope id, when the change echoes one.
        std::optional<std::string> operationId;
        std::string directiveId;
        StoredTexts texts;
        // Checked on the first echo that needs it.
        std::optional<RetailDirectiveApplication> application;
    };

    std::shared_ptr<Authority> authority(const BranchChange& change, const FeedTransaction& transaction) const;
    std::shared_ptr<Authority> checkedAuthority(std::string envelopeBytes, const FeedTransaction& transaction) const;
    std::optional<Json> knownRoot(const BranchChange& change, const FeedTransaction& transaction) const;
    void root(const BranchChange& change, const Json& authority, const FeedTransaction& transaction) const;
    // False for a stale stock change, which is accepted without writing.
    bool stock(const BranchChange& change, const Json& authority, const std::string& operationId,
               const FeedTransaction& transaction) const;

    MainStorage& storage_;
    // The last application checked. The echoes of one upload come in a run, and
    // each would otherwise parse and check the whole application again; it is
    // reused only while its stored texts are unchanged. Used on the storage
    // worker alone, like the owner.
    mutable std::shared_ptr<Authority> last_;
};

}  // namespace tovera
