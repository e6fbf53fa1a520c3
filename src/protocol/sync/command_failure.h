#pragma once

#include <cstdint>
#include <string>

#include "protocol/core/json.h"
#include "protocol/core/plain_json.h"

namespace tovera {

// The Main's report that it cannot carry out a Main command and committed nothing for it.
class MainCommandFailureRequest {
public:
    MainCommandFailureRequest(std::string id, std::string payloadHash, std::string code, std::string message,
                              std::int64_t payloadVersion, std::int64_t retryCount);

    const std::string& id() const noexcept { return id_; }
    const std::string& payloadHash() const noexcept { return payloadHash_; }
    const std::string& code() const noexcept { return code_; }
    const std::string& message() const noexcept { return message_; }
    int payloadVersion() const noexcept { return payloadVersion_; }
    int retryCount() const noexcept { return retryCount_; }

    // The body for the reporting terminal; the command id travels in the path.
    Json toJson(const std::string& terminalId) const;

private:
    std::string id_;
    std::string payloadHash_;
    std::string code_;
    std::string message_;
    int payloadVersion_;
    int retryCount_;
};

// The service's answer to a failure report: the command, FAILED, at the
// reported attempt. Other keys may hold any JSON, so the answer is kept as its
// plain JSON text.
class MainCommandFailureResult : public PlainJsonRecord {
public:
    MainCommandFailureResult(const Json& answer, const MainCommandFailureRequest& request);

    int retryCount() const noexcept { return retryCount_; }

private:
    int retryCount_;
};

}  // namespace tovera
