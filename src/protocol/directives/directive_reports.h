#pragma once

#include <string>
#include <string_view>

#include "protocol/core/frozen_record.h"
#include "protocol/core/json.h"
#include "protocol/sync/main_store_scope.h"
#include "protocol/core/plain_json.h"

namespace tovera {

// The Main's acknowledgement of a directive application the service applied.
class DirectiveAckRequest : public FrozenRecord {
public:
    explicit DirectiveAckRequest(const Json& object);

    const std::string& applicationId() const noexcept { return applicationId_; }

private:
    std::string applicationId_;
};

// The service's delivery of one directive to this Main.
class DirectiveDeliveryRecord : public PlainJsonRecord {
public:
    DirectiveDeliveryRecord(std::string_view answerText, std::string_view directiveId, const MainStoreScope& scope);

    const std::string& hash() const noexcept { return fields_.hash; }
    const std::string& state() const noexcept { return fields_.state; }
    int attempt() const noexcept { return fields_.attempt; }

private:
    struct Fields {
        std::string hash;
        std::string state;
        int attempt = 0;
    };
    static Fields read(const Json& answer, std::string_view directiveId, const MainStoreScope& scope);

    Fields fields_;
};

// One technical report the service holds for a directive: the stored request
// and the stored answer, which must fit together.
class DirectiveReport : public PlainJsonRecord {
public:
    DirectiveReport(std::string_view reportText, std::string_view directiveId, const MainStoreScope& scope);
};

}  // namespace tovera
