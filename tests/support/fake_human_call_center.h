#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "protocol/medical/interaction_check.h"
#include "platform/clock.h"
#include "protocol/core/json.h"
#include "support/fake_cloud.h"
#include "support/fake_human_service.h"
#include "support/medical_parts.h"

namespace tovera::test {

// The call-centre routes of the fake user-account service, for accounts that
// open the call centre and work in the branch: a branch's status, stock views
// of the branch's Main (pending until `stockDelay` has passed on the fake's
// clock since they were asked for, then completed with the branch's stock),
// orders kept by request identity (the same request again answers the order
// kept first, never a second one), decided by the Main `decisionDelay` after
// they were placed when one is set, the insurance companies and the delivery
// fees in use. The interaction check of a branch answers the warnings it is
// given and those of the medical knowledge it knows, checked as the Main checks
// its orders; its alternatives the answer set for the product.
// The service's view of a call-centre request of the branch: "PENDING",
// "APPROVED" (with its order) or "REJECTED" (short of stock).
Json callCenterViewOf(const std::string& branchId, const Json& intent, const std::string& state);
// The interaction check's answer that two products, by their ids and English
// names, are to be avoided together for bleeding.
Json bleedingWarning(const std::string& first, const char* firstName, const std::string& second, const char* secondName);

class FakeHumanCallCenter {
public:
    using Account = FakeHumanService::Account;
    static constexpr const char* kMain = "d0000000-0000-4000-8000-0000000000c1";

    explicit FakeHumanCallCenter(FakeHumanService& accounts) : accounts_(accounts), clock_(&systemClock()) {}

    // The clock stock views and decisions move on; the system's until told.
    void setClock(const Clock& clock) { clock_ = &clock; }

    static bool serves(const std::string& path);
    FakeAnswer route(const RecordedRequest& request, const Account& caller);

    // The branch's Main cannot take orders, for `reason`.
    void setUnavailable(const std::string& branchId, std::string reason) { unavailable_[branchId] = std::move(reason); }
    // Whether the branch's Main has signed in, asked at every call; until told, every branch's has. A branch
    // whose Main never signed in has no Main to name, is not connected and takes no stock check or order.
    void followMain(std::function<bool(const std::string& branchId)> signedIn) { mainSignedIn_ = std::move(signedIn); }
    // A stock row of the branch's Main: the stock id, its batch, the base quantity available and the box price
    // (none: the branch has no price for it).
    void addStock(const std::string& branchId, const std::string& stockId, const std::string& batchId,
                  std::string available, bool initialized = true, std::optional<std::string> boxPrice = "25.0000");
    // The stock now holds `physical` base units on hand, as the branch's Main moved it; what is held or
    // quarantined of it stays so.
    void setStockOnHand(const std::string& branchId, const std::string& stockId, const std::string& physical);
    // The stock's box price is now `boxPrice`, as the branch's Main then answers it.
    void setStockPrice(const std::string& branchId, const std::string& stockId, const std::string& boxPrice);
    void setStockDelay(std::chrono::microseconds delay) { stockDelay_ = delay; }
    // None keeps orders pending until decide().
    void setDecisionDelay(std::optional<std::chrono::microseconds> delay) { decisionDelay_ = delay; }
    // The Main decides the order "APPROVED" or "REJECTED"; an approved one with the header of the order it priced.
    void decide(const std::string& requestId, const std::string& state, std::optional<Json> order = std::nullopt);
    // From now on each order placed is also handed here as the service then serves it to the branch's Main: its
    // pending view, which names `mainTerminalId` and carries the customer's row when the service knows her.
    void forwardOrders(std::string mainTerminalId, std::function<void(Json view)> forward);
    void addInsuranceCompany(Json company) { companies_.push_back(std::move(company)); }
    void setInteractions(Json warnings) { warnings_ = std::move(warnings); }
    // The interaction check also knows the medical parts the Main downloads, its products named as the catalogue
    // names them (id to English name).
    void knowMedicine(const std::vector<MedicalPartBody>& parts, const std::map<std::string, std::string>& names);
    // The alternatives answer of the product (lower-case id), for every branch.
    void setAlternatives(const std::string& productId, Json answer) { alternatives_[productId] = std::move(answer); }

    // The orders placed, by request id, as first received.
    const std::map<std::string, Json>& orders() const { return orders_; }
    int stockViews() const { return static_cast<int>(refreshes_.size()); }
    std::vector<std::string> stockViewIds() const;
    int interactionChecks() const { return interactionChecks_; }

private:
    struct Refresh {
        std::string branchId;
        UtcDateTime askedAt;
    };
    struct Order {
        std::string branchId;
        Json intent;
        UtcDateTime placedAt;
        std::string state = "PENDING";
        // The order the Main priced, once it approved it.
        std::optional<Json> order;
    };

    FakeAnswer status(const std::string& branchId) const;
    bool hasMain(const std::string& branchId) const { return !mainSignedIn_ || mainSignedIn_(branchId); }
    FakeAnswer refresh(const std::string& id) const;
    FakeAnswer view(const std::string& requestId);
    FakeAnswer place(const std::string& branchId, const std::string& body);
    FakeAnswer interactionCheck(const std::string& body);
    FakeAnswer alternatives(const std::string& productId) const;
    void moveOn(Order& order) const;

    FakeHumanService& accounts_;
    const Clock* clock_;
    std::map<std::string, std::string> unavailable_;
    std::function<bool(const std::string&)> mainSignedIn_;
    std::map<std::string, std::vector<Json>> stock_;
    std::chrono::microseconds stockDelay_{0};
    std::optional<std::chrono::microseconds> decisionDelay_;
    std::map<std::string, Refresh> refreshes_;
    std::map<std::string, Order> placed_;
    std::map<std::string, Json> orders_;
    std::vector<Json> companies_;
    Json warnings_ = Json::array();
    std::vector<CheckProduct> medicines_;
    InteractionKnowledge knowledge_;
    std::map<std::string, Json> alternatives_;
    int interactionChecks_ = 0;
    std::string forwardedMain_;
    std::function<void(Json)> forward_;
};

}  // namespace tovera::test
