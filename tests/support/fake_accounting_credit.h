#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/fake_accounting_answers.h"

namespace tovera::test {

// The credit routes of the service under "/api/v1/pos/credit" and the
// payment methods: the customer accounts it keeps, their statements (made
// from the customer's own lines), the payments received and the money
// places. A customer payment is checked, applied to the customer's balance,
// listed among the payments and answered from that state; a lost reply
// (the service's loseNextReply) has been applied all the same. Told to post
// to shared books, a payment into one of their drawers or banks is an entry
// there and lowers what the books say the customer owes.
class FakeAccountingCredit : public FakeAccountingFamily, public FakeAccountingPostable {
public:
    static constexpr const char* kPayments = "/api/v1/pos/credit/customer-payments";

    // From now on a customer's balance is aged by its oldest unpaid sale, as aged receivables show it; until
    // then all of it is in the first bucket.
    void ageByOldestSale() { agedByOldestSale_ = true; }
    // A customer on account: id, name, phone, limit and balance (money texts).
    void addCustomer(std::string id, std::string name, std::string phone, std::string limit, std::string balance,
                     int oldestDays = 0);
    // The customers page saved the customer's row: one who buys on account has an account here with the row's name,
    // phone and limit (the room and excess follow it), and one who no longer does has none.
    void keepAccount(const Json& customer);
    void setCompanies(std::vector<Json> companies) { companies_ = std::move(companies); }
    // From now on the companies and what each owes are read here at each ask, in place of those set.
    void readCompaniesFrom(std::function<std::vector<Json>()> companies) { companiesFrom_ = std::move(companies); }
    void setMoneyPlaces(Json places) { places_ = std::move(places); }
    const Json& moneyPlaces() const noexcept { return places_; }
    void setPaymentMethods(std::vector<Json> methods) { methods_ = std::move(methods); }
    void addPayment(Json payment) { payments_.push_back(std::move(payment)); }
    // An insurance company's payment, as its body and booked answer give it, is one of the payments received.
    void listCompanyPayment(const Json& body, const Json& booked);
    // The business day the statements give as "today".
    void setToday(std::string today) { today_ = std::move(today); }

    // A payment a branch took against an account, as the service applies the branch's upload.
    struct BranchPayment {
        std::string customerId;
        std::string amount;
        std::string day;
        // The service's number for it, the one its echo gives the branch.
        std::string number;
        // The drawer or bank of the books the money went into.
        std::string moneyAccountId;
    };
    // The customer owes less: the statement and the payments received list it, and with shared books the money is
    // in its drawer or bank. False when the customer has no account.
    bool takeBranchPayment(const BranchPayment& payment);
    // A sale on account a branch closed: the customer owes `amount` more, on the statement under `document`. False
    // when the customer has no account.
    bool takeSaleOnAccount(const std::string& customerId, const std::string& amount, const std::string& day,
                           const std::string& document);
    // The accounts in order, each row as the accounts list answers it.
    std::vector<Json> accountRows() const;

    // The customer payments applied through the user account, in order.
    const std::vector<Json>& customerPayments() const { return applied_; }
    const std::vector<RecordedRequest>& requests() const { return requests_; }
    std::string balanceOf(const std::string& customerId) const;

    std::optional<FakeAnswer> route(const RecordedRequest& request, const std::string& path) override;

private:
    struct Customer {
        Json row;
        std::vector<Json> lines;
    };

    FakeAnswer accounts() const;
    FakeAnswer statement(const RecordedRequest& request, const std::string& id) const;
    FakeAnswer payments(const RecordedRequest& request) const;
    FakeAnswer pay(const RecordedRequest& request);
    // What one payment received brings to the account, wherever it was taken.
    struct Received {
        BigInteger amount;
        std::string day;
        std::string number;
        std::string id;
        // The books' account of the drawer or bank, when posted to shared books.
        std::optional<std::string> into;
        std::string intoLabel;
        std::string settledWhat;
    };
    void receive(const std::string& customerId, Customer& customer, const Received& received);
    void owe(Json& row, const BigInteger& balance) const;
    std::string placeLabel(const std::string& moneyAccountId) const;
    std::string intoLabel(const Json& body) const;
    static void refigure(Json& row);
    // The bucket of "ages" that holds the balance.
    const char* ageBucket(int oldestDays) const;

    std::vector<std::string> order_;
    std::map<std::string, Customer> customers_;
    std::vector<Json> companies_;
    std::function<std::vector<Json>()> companiesFrom_;
    Json places_ = Json::object();
    std::vector<Json> methods_;
    std::vector<Json> payments_;
    std::vector<Json> applied_;
    std::vector<RecordedRequest> requests_;
    std::string today_ = "2025-06-15";
    bool agedByOldestSale_ = false;
};

}  // namespace tovera::test
