#pragma once

#include <string>

#include "protocol/core/exact_values.h"
#include "protocol/core/frozen_record.h"
#include "protocol/core/json.h"

namespace tovera {

// The Main's result of carrying out one retail directive: the payload of its
// RETAIL_DIRECTIVE_APPLICATION operation. The kind comes from the directive,
// not from the object.
class RetailDirectiveApplication : public FrozenRecord {
public:
    RetailDirectiveApplication(const Json& object, std::string kind);
    // Refuses what the constructor refuses of an object whose values the
    // writer has already taken, without writing it again.
    static void check(const Json& writtenObject, std::string kind);

    const std::string& kind() const noexcept { return fields_.kind; }
    const std::string& directiveId() const noexcept { return fields_.directiveId; }
    const std::string& payloadHash() const noexcept { return fields_.payloadHash; }
    const std::string& boundaryId() const noexcept { return fields_.boundaryId; }
    int expectedRetryCount() const noexcept { return fields_.expectedRetryCount; }
    const std::string& outcome() const noexcept { return fields_.outcome; }
    const ProtocolInstant& appliedAt() const noexcept { return fields_.appliedAt; }

private:
    struct Fields {
        std::string kind;
        std::string directiveId;
        std::string payloadHash;
        std::string boundaryId;
        int expectedRetryCount;
        ProtocolInstant appliedAt;
        std::string outcome;
    };
    static Fields read(const Json& object, std::string kind);

    Fields fields_;
};

}  // namespace tovera
