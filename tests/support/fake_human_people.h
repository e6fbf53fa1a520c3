#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "protocol/core/json.h"
#include "support/fake_cloud.h"
#include "support/fake_human_service.h"

namespace tovera::test {

// The people and loyalty routes of the fake user-account service: the
// pharmacy's customers (searched by name or phone, added once per request
// id, changed, deleted unless they have orders; a discount and a credit limit
// kept as money of four places), their addresses (listed, and added with the
// four parts of a place) and points,
// the suppliers and the branches' supplier returns, and the loyalty settings
// with their row version and change history. A customer's discount and points
// exclude each other as the service keeps them; a stale row version answers
// 409; only the owner changes the medicines switch, and turning it on needs
// the warning accepted.
class FakeHumanPeople {
public:
    using Account = FakeHumanService::Account;

    FakeHumanPeople(std::string pharmacyId, std::function<std::string()> newId);

    static bool serves(const std::string& path);
    FakeAnswer route(const RecordedRequest& request, const Account& caller);

    // A customer row as the service keeps it; members not given take their
    // defaults. `orders` customers cannot be deleted. Returns its identifier.
    std::string addCustomer(Json members, bool orders = false);
    // The owed balance that keeps the account on.
    void setBalance(const std::string& customerId, std::string balance) { balances_[customerId] = std::move(balance); }
    // From now on a customer's owed balance is read here at each ask ("" for none), in place of those set.
    void readBalancesFrom(std::function<std::string(const std::string& customerId)> balanceOf) {
        balanceOf_ = std::move(balanceOf);
    }
    // From now on a customer's row is also given here after each creation or change, where the accounts of
    // those who buy on account are kept.
    void keepAccountsWith(std::function<void(const Json& row)> keep) { keepAccount_ = std::move(keep); }
    const Json* customer(const std::string& id) const;
    const std::vector<Json>& customers() const { return customers_; }
    // An address of the customer as the service keeps it; returns its row.
    Json addAddress(const std::string& customerId, Json members);
    // The customer's address rows, as the service lists them.
    std::vector<Json> addresses(const std::string& customerId) const;
    // The customer's points answer, as the service sends it.
    void setPoints(const std::string& customerId, Json loyalty) { points_[customerId] = std::move(loyalty); }

    std::string addSupplier(std::string legalName, std::optional<std::string> phone = std::nullopt,
                            std::optional<std::string> displayName = std::nullopt);
    const std::vector<Json>& suppliers() const { return suppliers_; }
    // A supplier return row as the service lists it; "branch_id" picks it by branch.
    void addSupplierReturn(Json row) { returns_.push_back(std::move(row)); }

    const Json& loyaltySettings() const { return loyalty_; }
    // Another user's change of the programme: the row version moves on.
    void changeLoyaltyElsewhere(const Json& members);
    void addLoyaltyChange(Json change) { loyaltyChanges_.push_back(std::move(change)); }
    int loyaltySaves() const { return loyaltySaves_; }

private:
    FakeAnswer customersRoute(const RecordedRequest& request, const Json& body, const Account& caller,
                              const std::string& rest);
    FakeAnswer listCustomers(const RecordedRequest& request) const;
    FakeAnswer createCustomer(const Json& body, const Account& caller);
    FakeAnswer changeCustomer(Json& row, const Json& body);
    std::string balanceOf(const std::string& customerId) const;
    FakeAnswer deleteCustomer(const std::string& id);
    FakeAnswer suppliersRoute(const RecordedRequest& request, const Json& body);
    FakeAnswer supplierReturns(const RecordedRequest& request) const;
    FakeAnswer loyaltyRoute(const RecordedRequest& request, const Json& body, const Account& caller);
    Json* storedCustomer(const std::string& id);

    std::string pharmacyId_;
    std::function<std::string()> newId_;
    std::vector<Json> customers_;
    std::set<std::string> withOrders_;
    std::map<std::string, std::string> balances_;
    std::function<std::string(const std::string&)> balanceOf_;
    std::function<void(const Json&)> keepAccount_;
    std::map<std::string, std::vector<Json>> addresses_;
    std::map<std::string, Json> points_;
    // Request id to the row it made.
    std::map<std::string, std::string> customerRequests_;
    std::map<std::string, std::string> supplierRequests_;
    std::vector<Json> suppliers_;
    std::vector<Json> returns_;
    Json loyalty_;
    std::vector<Json> loyaltyChanges_;
    int loyaltySaves_ = 0;
};

}  // namespace tovera::test
