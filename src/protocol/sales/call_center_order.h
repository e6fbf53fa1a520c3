#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/sales/delivery_fee.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/frozen_record.h"
#include "protocol/core/json.h"
#include "protocol/core/plain_json.h"

namespace tovera {

// One line the call centre asks a branch to sell.
class CallCenterRequestedLine : public FrozenRecord {
public:
    explicit CallCenterRequestedLine(const Json& object);

    const std::string& id() const noexcept { return fields_.id; }
    const std::string& stockId() const noexcept { return fields_.stockId; }
    const std::string& unitId() const noexcept { return fields_.unitId; }
    // In the packaging unit; above zero.
    const Quantity& quantity() const noexcept { return fields_.quantity; }

private:
    struct Fields {
        std::string id;
        std::string stockId;
        std::string unitId;
        Quantity quantity;
    };
    static Fields read(const Json& line);

    Fields fields_;
};

// The insurance of a call-centre order.
class CallCenterInsurance {
public:
    explicit CallCenterInsurance(const Json& object);

    const std::string& companyId() const noexcept { return fields_.companyId; }
    // As received: 0 to 100 with at most two decimals.
    const std::string& copayPercent() const noexcept { return fields_.copayPercent; }
    const std::string& cardNumber() const noexcept { return fields_.cardNumber; }
    const std::string& memberName() const noexcept { return fields_.memberName; }
    const std::optional<std::string>& approvalNumber() const noexcept { return fields_.approvalNumber; }
    // The server's copy of the insurance company, when it resolved one.
    const std::optional<Json>& companyJson() const noexcept { return fields_.companyJson; }

    // The co-pay in hundredths of a percent: 7.5 is 750.
    std::int64_t copayHundredths() const;

    // The same insurance, whatever company copy either carries.
    bool sameAs(const CallCenterInsurance& other) const;

private:
    struct Fields {
        std::string companyId;
        std::optional<Json> companyJson;
        std::string copayPercent;
        std::string cardNumber;
        std::string memberName;
        std::optional<std::string> approvalNumber;
    };
    static Fields read(const Json& object);

    Fields fields_;
};

// The order a call-centre user places for a customer at one branch.
class CallCenterOrderIntent : public FrozenRecord {
public:
    explicit CallCenterOrderIntent(const Json& object);

    const std::string& requestId() const noexcept { return requestId_; }
    // The stock refresh the order was built from.
    const std::string& refreshId() const noexcept { return refreshId_; }
    const std::string& orderId() const noexcept { return orderId_; }
    const std::string& customerId() const noexcept { return customerId_; }
    // "PICK_UP" or "DELIVERY".
    const std::string& orderType() const noexcept { return orderType_; }
    const std::optional<DeliveryFee>& deliveryFee() const noexcept { return deliveryFee_; }
    const std::optional<CallCenterInsurance>& insurance() const noexcept { return insurance_; }
    const std::vector<CallCenterRequestedLine>& lines() const noexcept { return lines_; }

    // Refuses another request: "Original Call Center intent differs" or
    // "Original Call Center requested line differs". Delivery fees take no part.
    void requireSame(const CallCenterOrderIntent& other) const;

private:
    std::string requestId_;
    std::string refreshId_;
    std::string orderId_;
    std::string customerId_;
    std::string orderType_;
    std::optional<DeliveryFee> deliveryFee_;
    std::optional<CallCenterInsurance> insurance_;
    std::vector<CallCenterRequestedLine> lines_;
};

// Which views a caller accepts beyond its branch.
struct CallCenterViewFilter {
    std::optional<std::string> mainId;
    bool pendingOnly = false;
    std::optional<std::string> requestId;
};

// The service's view of one call-centre request, with its decision once made.
class CallCenterOrderView : public PlainJsonRecord {
public:
    CallCenterOrderView(std::string text, std::string_view branchId, const CallCenterViewFilter& filter = {});

    const std::string& id() const noexcept { return id_; }
    const std::string& mainId() const noexcept { return mainId_; }
    const std::string& orderId() const noexcept { return orderId_; }
    const std::string& customerId() const noexcept { return customerId_; }
    // The server's hash of the request, kept as it came.
    const std::string& requestHash() const noexcept { return requestHash_; }
    // "PENDING", "APPROVED" or "REJECTED".
    const std::string& state() const noexcept { return state_; }
    const CallCenterOrderIntent& intent() const noexcept { return *intent_; }

private:
    std::string id_;
    std::string mainId_;
    std::string orderId_;
    std::string customerId_;
    std::string requestHash_;
    std::string state_;
    std::optional<CallCenterOrderIntent> intent_;
};

}  // namespace tovera
