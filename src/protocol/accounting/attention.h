#pragma once

#include <optional>
#include <string>
#include <vector>

#include "protocol/core/json.h"

namespace tovera {

// A document whose journal entry the service could not post by itself; it
// waits until a person fixes the cause, posts it again or dismisses it.
// Missing or mistyped members take their defaults: reading never fails.
struct AttentionItem {
    std::string id;
    std::string sourceId;
    std::string sourceType;
    std::string entryDate;
    std::string reason;
    // The wire object as it came; only its text members are read.
    Json detail = Json::object();
    std::optional<std::string> sourceRef;

    // The detail member when it is text.
    std::optional<std::string> detailText(std::string_view key) const;
    std::optional<std::string> basis() const { return detailText("basis"); }

    static AttentionItem fromJson(const Json& value);
    // The reply's "items" (none or null: no items), skipping elements that are no objects.
    static std::vector<AttentionItem> listFromJson(const Json& reply);
};

}  // namespace tovera
