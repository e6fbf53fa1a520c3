#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "protocol/core/frozen_record.h"
#include "protocol/core/json.h"
#include "protocol/core/plain_json.h"

namespace tovera {

// A user's request to recall one manufacturing batch for the whole pharmacy.
// Its stored text is the body that is sent.
class RecallIssueRequest : public FrozenRecord {
public:
    explicit RecallIssueRequest(const Json& object);

    const std::string& rawRequest() const noexcept { return storedText(); }
    const std::string& pharmacyId() const noexcept { return fields_.pharmacyId; }
    const std::string& manufacturingBatchId() const noexcept { return fields_.manufacturingBatchId; }
    const std::string& reason() const noexcept { return fields_.reason; }
    const std::optional<std::string>& sourceReference() const noexcept { return fields_.sourceReference; }

private:
    struct Fields {
        std::string pharmacyId;
        std::string manufacturingBatchId;
        std::string reason;
        std::optional<std::string> sourceReference;
    };
    static Fields read(const Json& object);

    Fields fields_;
};

// The recall the service issued, checked against the request and the user.
class RecallIssuedRoot : public PlainJsonRecord {
public:
    RecallIssuedRoot(std::string rawResponse, std::string_view userId, const RecallIssueRequest& request);

    const std::string& id() const noexcept { return fields_.id; }

private:
    struct Fields {
        std::string id;
    };
    static Fields read(const Json& root, std::string_view userId, const RecallIssueRequest& request);

    Fields fields_;
};

// The service's raw answer to a recall issue.
struct RecallIssueResponse {
    int statusCode = 0;
    std::string rawResponse;

    // "Direct Recall issuance201 required" unless the recall was created.
    RecallIssuedRoot verify(const RecallIssueRequest& request, std::string_view userId) const;
};

}  // namespace tovera
