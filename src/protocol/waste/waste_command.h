#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/core/exact_values.h"
#include "protocol/core/frozen_record.h"
#include "protocol/core/json.h"
#include "protocol/core/plain_json.h"

namespace tovera {

// The payload of a Main "WASTE" command: version 1 takes the quantity out of
// stock, version 2 ("CANCEL") is the version-1 payload plus the cancellation.
class WasteCommandManifest : public FrozenRecord {
public:
    WasteCommandManifest(const Json& payload, std::int64_t payloadVersion);

    // Read from the stored text on each access.
    std::string wasteId() const;
    const Quantity& quantity() const noexcept { return fields_.quantity; }
    // The cancelled version-1 command's payload hash; none for version 1.
    const std::optional<std::string>& originalHash() const noexcept { return fields_.originalHash; }
    int payloadVersion() const noexcept { return fields_.payloadVersion; }

private:
    struct Fields {
        int payloadVersion;
        Quantity quantity;
        std::optional<std::string> originalHash;
    };
    static Fields read(const Json& payload, std::int64_t payloadVersion);

    Fields fields_;
};

// The user's request to write off a quantity of one inventory lot.
class WasteCreateRequest : public FrozenRecord {
public:
    explicit WasteCreateRequest(const Json& object);

    const std::string& inventoryLotId() const noexcept { return fields_.inventoryLotId; }
    const Quantity& quantity() const noexcept { return fields_.quantity; }
    const std::string& reasonCode() const noexcept { return fields_.reasonCode; }
    const std::optional<std::string>& notes() const noexcept { return fields_.notes; }

private:
    struct Fields {
        std::string inventoryLotId;
        Quantity quantity;
        std::string reasonCode;
        std::optional<std::string> notes;
    };
    static Fields read(const Json& object);

    Fields fields_;
};

// The service's record of one waste operation, as an answer or a feed payload.
class WasteOperation : public PlainJsonRecord {
public:
    WasteOperation(const Json& object, std::string_view branchId, std::string_view pharmacyId,
                   const std::optional<std::string>& id = std::nullopt);

    const std::string& id() const noexcept { return fields_.id; }
    const Quantity& quantity() const noexcept { return fields_.quantity; }
    const std::string& status() const noexcept { return fields_.status; }
    const std::optional<std::string>& movementId() const noexcept { return fields_.movementId; }

    // "Created Waste differs from original intent" unless this is what the
    // request asked for, created by the user who sent it.
    void verifyCreate(const WasteCreateRequest& request, std::string_view userId) const;

private:
    struct Fields {
        std::string id;
        Quantity quantity;
        std::string status;
        std::optional<std::string> movementId;
    };
    static Fields read(const Json& object, std::string_view branchId, std::string_view pharmacyId,
                       const std::optional<std::string>& id);

    Fields fields_;
};

// The decision to confirm a waste operation.
class WasteConfirmRequest {
public:
    explicit WasteConfirmRequest(std::string requestId);

    const std::string& requestId() const noexcept { return requestId_; }
    // {"request_id"}.
    Json toJson() const;

private:
    std::string requestId_;
};

// The service's answer to a confirmation.
class WasteConfirmation : public PlainJsonRecord {
public:
    WasteConfirmation(const Json& object, std::string_view userId, std::string_view branchId, int statusCode,
                      std::string_view pharmacyId, const WasteConfirmRequest& request, std::string_view wasteId);

    const std::string& status() const noexcept { return fields_.status; }

private:
    struct Fields {
        std::string status;
    };
    static Fields read(const Json& object, std::string_view userId, std::string_view branchId, int statusCode,
                       std::string_view pharmacyId, const WasteConfirmRequest& request, std::string_view wasteId);

    Fields fields_;
};

// Asks the service to send a failed Main waste command again.
class WasteRetryRequest {
public:
    WasteRetryRequest(std::string operationId, std::int64_t payloadVersion, std::string payloadHash,
                      std::int64_t expectedRetryCount);

    const std::string& operationId() const noexcept { return operationId_; }
    int payloadVersion() const noexcept { return payloadVersion_; }
    const std::string& payloadHash() const noexcept { return payloadHash_; }
    int expectedRetryCount() const noexcept { return expectedRetryCount_; }

    // "operation_id", "payload_version", "payload_hash", "expected_retry_count".
    Json toJson() const;

private:
    std::string operationId_;
    int payloadVersion_ = 0;
    std::string payloadHash_;
    int expectedRetryCount_ = 0;
};

// The service's answer to a retry: the same command at the next attempt.
class WasteRetryResult : public PlainJsonRecord {
public:
    WasteRetryResult(const Json& object, const WasteRetryRequest& request);

    int retryCount() const noexcept { return fields_.retryCount; }

private:
    struct Fields {
        int retryCount = 0;
    };
    static Fields read(const Json& object, const WasteRetryRequest& request);

    Fields fields_;
};

}  // namespace tovera
