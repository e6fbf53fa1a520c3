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

    const std::string& requestId() const noexcept { return fields_.requestId; }
    // The stock refresh the order was built from.
    const std::string& refreshId() const noexcept { return fields_.refreshId; }
    const std::string& orderId() const noexcept { return fields_.orderId; }
    const std::string& customerId() const noexcept { return fields_.customerId; }
    // "PICK_UP" or "DELIVERY".
    const std::string& orderType() const noexcept { return fields_.orderType; }
    const std::optional<DeliveryFee>& deliveryFee() const noexcept { return fields_.deliveryFee; }
    const std::optional<CallCenterInsurance>& insurance() const noexcept { return fields_.insurance; }
    const std::vector<CallCenterRequestedLine>& lines() const noexcept { return fields_.lines; }

    // Refuses another request: "Original Call Center intent differs" or
    // "Original Call Center requested line differs". Delivery fees take no part.
    void requireSame(const CallCenterOrderIntent& other) const;

private:
    struct Fields {
        std::string requestId;
        std::string refreshId;
        std::string orderId;
        std::string customerId;
        std::string orderType;
        std::optional<DeliveryFee> deliveryFee;
        std::optional<CallCenterInsurance> insurance;
        std::vector<CallCenterRequestedLine> lines;
    };
    static Fields read(const Json& intent);

    Fields fields_;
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

    const std::string& id() const noexcept { return fields_.id; }
    const std::string& mainId() const noexcept { return fields_.mainId; }
    const std::string& orderId() const noexcept { return fields_.orderId; }
    const std::string& customerId() const noexcept { return fields_.customerId; }
    // The server's hash of the request, kept as it came.
    const std::string& requestHash() const noexcept { return fields_.requestHash; }
    // "PENDING", "APPROVED" or "REJECTED".
    const std::string& state() const noexcept { return fields_.state; }
    const CallCenterOrderIntent& intent() const noexcept { return *fields_.intent; }

private:
    struct Fields {
        std::string id;
        std::string mainId;
        std::string orderId;
        std::string customerId;
        std::string requestHash;
        std::string state;
        std::optional<CallCenterOrderIntent> intent;
    };
    static Fields read(const Json& view, std::string_view branchId, const CallCenterViewFilter& filter);

    Fields fields_;
};

}  // namespace tovera
