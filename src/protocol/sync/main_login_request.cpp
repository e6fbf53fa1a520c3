/*
 * Holds the sign-in fields and writes them as the request body, checking the two ids only at that
 * point.
 */
#include "protocol/sync/main_login_request.h"

#include "protocol/core/members.h"

namespace tovera {

MainLoginRequest::MainLoginRequest(std::string accountNumber, std::string username, std::string password,
                                   std::string deviceId, std::string requestId)
    : accountNumber_(std::move(accountNumber)),
      username_(std::move(username)),
      password_(std::move(password)),
      deviceId_(std::move(deviceId)),
      requestId_(std::move(requestId)) {}

Json MainLoginRequest::toJson() const {
    // A throwaway object lets uuidField check both ids and name the bad key in its error. Account
    // number, username and password are sent unchecked.
    const Json ids = {{"deviceId", deviceId_}, {"requestId", requestId_}};
    uuidField(ids, "deviceId");
    uuidField(ids, "requestId");
    return {{"accountNumber", accountNumber_},
            {"username", username_},
            {"password", password_},
            {"deviceId", deviceId_},
            {"requestId", requestId_}};
}

}  // namespace tovera
