#pragma once

#include <string>

#include "protocol/core/json.h"

namespace tovera {

// The body of the Main terminal's sign-in. The password is a secret: it is
// sent as typed and never logged or stored.
class MainLoginRequest {
public:
    MainLoginRequest(std::string accountNumber, std::string username, std::string password, std::string deviceId,
                     std::string requestId);

    const std::string& deviceId() const noexcept { return deviceId_; }
    const std::string& requestId() const noexcept { return requestId_; }

    // "accountNumber", "username", "password", "deviceId", "requestId";
    // "Expected UUID deviceId" or "Expected UUID requestId" first.
    Json toJson() const;

private:
    std::string accountNumber_;
    std::string username_;
    std::string password_;
    std::string deviceId_;
    std::string requestId_;
};

}  // namespace tovera
