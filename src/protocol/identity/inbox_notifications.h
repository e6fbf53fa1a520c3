#pragma once

#include <optional>
#include <string>

#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"
#include "protocol/core/plain_json.h"

namespace tovera {

// One message of a user's inbox, read strictly for the signed-in pharmacy.
// The payload is read through toJson.
class HumanNotification : public PlainJsonRecord {
public:
    HumanNotification(const Json& notification, const std::string& pharmacyId);

    const std::string& id() const noexcept { return id_; }
    const std::string& type() const noexcept { return type_; }
    const std::string& title() const noexcept { return title_; }
    const std::string& body() const noexcept { return body_; }
    // "INFO", "WARNING" or "CRITICAL".
    const std::string& severity() const noexcept { return severity_; }
    // "READ" or "UNREAD".
    const std::string& readState() const noexcept { return readState_; }
    // "PENDING", "DELIVERED" or "FAILED".
    const std::string& deliveryState() const noexcept { return deliveryState_; }
    const ProtocolInstant& createdAt() const noexcept { return createdAt_; }
    // Present exactly when the notification is read.
    const std::optional<ProtocolInstant>& readAt() const noexcept { return readAt_; }

private:
    struct Fields;
    HumanNotification(std::string storedText, Fields&& fields);
    HumanNotification(std::string storedText, const std::string& pharmacyId);

    std::string id_;
    std::string type_;
    std::string title_;
    std::string body_;
    std::string severity_;
    std::string readState_;
    std::string deliveryState_;
    ProtocolInstant createdAt_;
    std::optional<ProtocolInstant> readAt_;
};

}  // namespace tovera
