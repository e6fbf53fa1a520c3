#pragma once

#include <string>

#include "protocol/core/frozen_record.h"
#include "protocol/core/json.h"

namespace tovera {

// The three members every technical request of a directive starts with.
struct DirectiveTechnicalFields {
    std::string requestId;
    std::string payloadHash;
    int expectedRetryCount = 0;
};

// Asks the service to deliver a failed retail directive again.
class DirectiveRetryRequest : public FrozenRecord {
public:
    explicit DirectiveRetryRequest(const Json& object);

    const std::string& requestId() const noexcept { return fields_.requestId; }
    const std::string& payloadHash() const noexcept { return fields_.payloadHash; }
    int expectedRetryCount() const noexcept { return fields_.expectedRetryCount; }

private:
    DirectiveTechnicalFields fields_;
};

// Reports that the Main could not tell whether it applied a retail directive.
class DirectiveFailureRequest : public FrozenRecord {
public:
    explicit DirectiveFailureRequest(const Json& object);

    const std::string& requestId() const noexcept { return fields_.requestId; }
    const std::string& payloadHash() const noexcept { return fields_.payloadHash; }
    int expectedRetryCount() const noexcept { return fields_.expectedRetryCount; }

private:
    DirectiveTechnicalFields fields_;
};

}  // namespace tovera
