#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"

namespace tovera {

class StockCountReadback;

// A user's setting of how counts still waiting for review at a new business day are resolved.
class CountPolicyRequest {
public:
    CountPolicyRequest(bool active, std::string_view expectedRowVersion, std::string policy);

    bool active() const noexcept { return active_; }
    const ProtocolInt64& expectedRowVersion() const noexcept { return expectedRowVersion_; }
    const std::string& policy() const noexcept { return policy_; }

    // "policy", "is_active", "expected_row_version", written fresh.
    Json toJson() const;
    // The insertion-order text of toJson().
    std::string rawJson() const;

private:
    bool active_;
    ProtocolInt64 expectedRowVersion_;
    std::string policy_;
};

// The count resolution policy of the pharmacy (no branch) or of one branch.
class CountResolutionPolicy {
public:
    CountResolutionPolicy(const Json& answer, std::string_view pharmacyId);

    const std::optional<std::string>& branchId() const noexcept { return fields_.branchId; }
    // "AUTO_APPROVE" or "AUTO_CANCEL".
    const std::string& policy() const noexcept { return fields_.policy; }
    bool isActive() const noexcept { return fields_.active; }
    const std::string& configuredByUserId() const noexcept { return fields_.configuredByUserId; }
    const ProtocolInt64& rowVersion() const noexcept { return fields_.rowVersion; }
    // The answer's insertion-order text.
    const std::string& storedText() const noexcept { return fields_.storedText; }

private:
    struct Fields {
        std::optional<std::string> branchId;
        std::string policy;
        bool active;
        std::string configuredByUserId;
        ProtocolInt64 rowVersion;
        std::string storedText;
    };
    static Fields read(const Json& answer, std::string_view pharmacyId);

    Fields fields_;
};

// A user's decision on one count waiting for review. The identifiers travel in
// the path and the journal; the body holds the row version and the reason.
class CountReviewRequest {
public:
    CountReviewRequest(std::string branchId, std::string countId, std::string decision,
                       std::string_view expectedRowVersion, std::string mainTerminalId,
                       std::optional<std::string> reason);

    const std::string& countId() const noexcept { return countId_; }
    const std::string& branchId() const noexcept { return branchId_; }
    const std::string& mainTerminalId() const noexcept { return mainTerminalId_; }
    // "APPROVE" or "CANCEL".
    const std::string& decision() const noexcept { return decision_; }
    const std::optional<std::string>& reason() const noexcept { return reason_; }
    const ProtocolInt64& expectedRowVersion() const noexcept { return expectedRowVersion_; }
    const std::string& rawJson() const noexcept { return rawJson_; }

    // A fresh decode of rawJson.
    Json toJson() const;

    // "Count review response differs from original request" unless the count
    // came back as this decision made it.
    void validateResult(const StockCountReadback& answer, std::string_view pharmacyId) const;

private:
    ProtocolInt64 expectedRowVersion_;
    std::string countId_;
    std::string branchId_;
    std::string mainTerminalId_;
    std::string decision_;
    std::optional<std::string> reason_;
    std::string rawJson_;
};

// One count of a branch waiting for review.
class PendingCount {
public:
    PendingCount(const Json& row, std::string_view pharmacyId, std::string_view branchId);

    const std::string& id() const noexcept { return fields_.id; }
    // "INITIAL", "FULL" or "CYCLE".
    const std::string& countType() const noexcept { return fields_.countType; }
    const std::string& status() const noexcept { return fields_.status; }
    const std::string& businessDate() const noexcept { return fields_.businessDate; }
    std::int64_t lineCount() const noexcept { return fields_.lineCount; }
    const std::optional<std::int64_t>& varianceLineCount() const noexcept { return fields_.varianceLineCount; }
    const std::optional<ProtocolInstant>& sealedAt() const noexcept { return fields_.sealedAt; }
    const std::optional<std::string>& sealedBy() const noexcept { return fields_.sealedBy; }

private:
    struct Fields {
        std::string id;
        std::string countType;
        std::string status;
        std::string businessDate;
        std::int64_t lineCount = 0;
        std::optional<std::int64_t> varianceLineCount;
        std::optional<ProtocolInstant> sealedAt;
        std::optional<std::string> sealedBy;
    };
    static Fields read(const Json& row, std::string_view pharmacyId, std::string_view branchId);

    Fields fields_;
};

}  // namespace tovera
