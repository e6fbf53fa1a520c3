#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "protocol/core/json.h"
#include "support/fake_cloud.h"
#include "support/fake_human_service.h"
#include "support/payment_method_rules.h"

namespace tovera::test {

// The lot-price, lot-discount and payment-method routes of the fake
// user-account service. A lot is one branch batch stock with its box price,
// its discount and the history of both; a change names the value it expects
// to replace and answers 409 when another user changed it meanwhile. A
// request id seen before answers as it did the first time and applies
// nothing again. Payment methods keep a row version (409 on another), refuse
// a taken name ("NAME_TAKEN"), the removal of a method that paid orders
// ("PAYMENT_METHOD_IN_USE") and any change but the status of a built-in one.
// Each route needs its section and, for a branch, that the caller works in it.
class FakeHumanPricing {
public:
    using Account = FakeHumanService::Account;

    struct Lot {
        std::string branchId;
        std::string productName;
        std::optional<std::string> batch;
        std::optional<std::string> expiry;
        std::optional<std::string> price;
        std::optional<std::string> percent;
        // Barcodes and GTINs a scan finds the lot by.
        std::vector<std::string> codes;
        std::string available = "24";
        // The unit `available` counts, as the service names it; none leaves it unnamed.
        std::optional<std::string> baseUnit;
        // The branch batch stock it is; none: one of the service's own.
        std::optional<std::string> stockId;
    };

    explicit FakeHumanPricing(FakeHumanService& accounts) : accounts_(accounts) {}

    static bool serves(const std::string& path);
    FakeAnswer route(const RecordedRequest& request, const Account& caller);

    // Returns the lot's branch batch stock id.
    std::string addLot(Lot lot);
    const Json& lot(const std::string& stockId) const { return lots_.at(stockId).row; }
    // The lot's stock now holds `available` base units, as the branch's Main moved it.
    void setAvailable(const std::string& stockId, std::string available) {
        lots_.at(stockId).row["available_base_quantity"] = std::move(available);
    }
    // Another user changes the lot's price or discount, with a history entry.
    void changePriceElsewhere(const std::string& stockId, std::optional<std::string> price);
    void changePercentElsewhere(const std::string& stockId, std::optional<std::string> percent);
    // From now on each price change applied for a user is told here: the lot's stock id, its price before and after.
    void followPriceChanges(std::function<void(const std::string& stockId, const Json& before, const Json& after)> follow) {
        followPrices_ = std::move(follow);
    }
    // From now on each discount change applied for a user is told here: the lot's stock id and its percent after.
    void followDiscountChanges(std::function<void(const std::string& stockId, const Json& percent)> follow) {
        followDiscounts_ = std::move(follow);
    }
    // How many changes the service applied, by any user.
    int priceChanges() const { return priceChanges_; }
    int discountChanges() const { return discountChanges_; }

    // A payment method at row version 1 from `members` over an active,
    // unused, immediate method with no arrival; returns its id.
    std::string addMethod(Json members);
    void addBank(std::string id, std::string name);
    // The method as the service holds it now, or null once removed.
    const Json* method(const std::string& id) const;
    const std::vector<Json>& methods() const { return methods_; }
    // Another user changes the method: its version moves on.
    void changeMethodElsewhere(const std::string& id, Json members);
    int methodChanges() const { return methodChanges_; }

private:
    struct Held {
        Json row;
        std::vector<std::string> codes;
    };

    FakeAnswer lotList(const RecordedRequest& request, const Account& caller, const std::string& branchId,
                       bool discounts) const;
    // A change of the lot's box price, else of its percent.
    FakeAnswer changeLot(const RecordedRequest& request, const Account& caller, const std::string& stockId, bool price);
    FakeAnswer methodRoute(const RecordedRequest& request);
    FakeAnswer addMethodFrom(const Json& body);
    FakeAnswer changeMethod(const RecordedRequest& request, const std::string& id);
    FakeAnswer removeMethod(const std::string& id);
    void record(Json& row, const char* kind, const Json& before, const Json& after, const std::string& user,
                const Json& reason);
    Json* storedMethod(const std::string& id);

    FakeHumanService& accounts_;
    std::map<std::string, Held> lots_;
    // In the order they were added.
    std::vector<std::string> lotOrder_;
    std::vector<Json> methods_;
    Json banks_ = Json::array();
    // Lot changes and method additions, by request id.
    KeptRequests requests_;
    int added_ = 0;
    int priceChanges_ = 0;
    int discountChanges_ = 0;
    int methodChanges_ = 0;
    std::function<void(const std::string&, const Json&, const Json&)> followPrices_;
    std::function<void(const std::string&, const Json&)> followDiscounts_;
};

}  // namespace tovera::test
