#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tovera {

// One order line as the call-centre list shows it.
struct CallCenterOrderItem {
    // "" when the product is unknown here.
    std::string name;
    std::optional<std::string> nameAr;
    std::string quantity;
    std::string total;
    std::string unit;
};

// One journalled call-centre request at its latest priced attempt.
struct CallCenterOrderRecord {
    std::string orderNumber;
    std::string grandTotal;
    // "PICK_UP" or "DELIVERY", as the order says.
    std::string orderType;
    int lineCount = 0;
    bool ofThisSession = false;
    // ORDER_APPROVAL or CALL_CENTER_ORDER_REJECTION; none while undecided.
    std::optional<std::string> decisionType;
    // The cloud receipt's status of the decision, or "NOT_RECEIVED".
    std::string receiptStatus;
    std::optional<std::string> customerName;
    std::optional<std::string> customerPhone;
    std::string currencyCode;
    std::vector<CallCenterOrderItem> items;
};

}  // namespace tovera
