#pragma once

#include <string>

#include "protocol/core/failures.h"

namespace tovera {

// No owner can take a change: the key has no owner, or an owner or the router
// refuses it for a reason of its own. Rolls back the whole feed page.
class UnsupportedFeedOwner : public ToveraFailure {
public:
    explicit UnsupportedFeedOwner(std::string reason)
        : ToveraFailure("Unsupported feed owner: " + reason), reason_(std::move(reason)) {}
    const char* typeName() const noexcept override { return "UnsupportedFeedOwner"; }

    // The owner key or the reason text.
    const std::string& reason() const noexcept { return reason_; }

private:
    std::string reason_;
};

// A change of the feed that this Main refused to take in, and why: its owner's
// words. The feed stops there until the service sends what the Main holds.
struct FeedRefusal {
    std::string entityType;
    std::string entityId;
    std::string reason;

    bool operator==(const FeedRefusal&) const = default;
};

// A change's identity contradicts what was applied before.
class FeedIdentityConflict : public ToveraFailure {
public:
    FeedIdentityConflict() : ToveraFailure("FeedIdentityConflict") {}
    const char* typeName() const noexcept override { return "FeedIdentityConflict"; }
};

}  // namespace tovera
