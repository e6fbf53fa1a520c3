#pragma once

#include <string>
#include <string_view>

#include "protocol/core/exact_values.h"
#include "protocol/core/frozen_record.h"
#include "protocol/core/json.h"
#include "protocol/sync/main_store_scope.h"
#include "protocol/core/plain_json.h"

namespace tovera {

// The stock boundary a directive is applied after: the Main's uploads are
// drained through local sequence B, and the application becomes B+1.
class DirectiveBoundaryRequest : public FrozenRecord {
public:
    explicit DirectiveBoundaryRequest(const Json& object);

    const std::string& id() const noexcept { return fields_.id; }
    const std::string& directiveId() const noexcept { return fields_.directiveId; }
    const std::string& payloadHash() const noexcept { return fields_.payloadHash; }
    int expectedRetryCount() const noexcept { return fields_.expectedRetryCount; }
    const ProtocolInt64& sequence() const noexcept { return fields_.sequence; }
    const ProtocolInstant& capturedAt() const noexcept { return fields_.capturedAt; }

private:
    struct Fields {
        std::string id;
        std::string directiveId;
        std::string payloadHash;
        int expectedRetryCount;
        ProtocolInt64 sequence;
        ProtocolInstant capturedAt;
    };
    static Fields read(const Json& object);

    Fields fields_;
};

// A recall's request to join a drain anchored on another recall's boundary.
class DirectiveDrainAuthorizationRequest : public FrozenRecord {
public:
    explicit DirectiveDrainAuthorizationRequest(const Json& object);

    const std::string& directiveId() const noexcept { return fields_.directiveId; }
    const std::string& payloadHash() const noexcept { return fields_.payloadHash; }
    int expectedRetryCount() const noexcept { return fields_.expectedRetryCount; }
    const std::string& boundaryId() const noexcept { return fields_.boundaryId; }

private:
    struct Fields {
        std::string directiveId;
        std::string boundaryId;
        std::string payloadHash;
        int expectedRetryCount = 0;
    };
    static Fields read(const Json& object);

    Fields fields_;
};

// The service's answer to a boundary request: this Main's scope and session,
// the Full Sync retry count sent under, and every request value echoed.
class DirectiveBoundaryReceipt : public PlainJsonRecord {
public:
    DirectiveBoundaryReceipt(std::string_view answerText, int fullSyncRetryCount,
                             const DirectiveBoundaryRequest& request, const MainStoreScope& scope,
                             std::string_view sessionId);
};

// The service's answer to a drain authorization request: the same five values.
class DirectiveDrainAuthorizationReceipt : public PlainJsonRecord {
public:
    DirectiveDrainAuthorizationReceipt(std::string_view answerText, const DirectiveDrainAuthorizationRequest& request);
};

}  // namespace tovera
