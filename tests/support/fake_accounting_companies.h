#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/fake_accounting_answers.h"

namespace tovera::test {

// The insurance routes of the credit service a company payment and the
// company and market price dialogs use: the insurance companies (added and
// changed with their row versions), the claims with their lines and what is
// still open on them, the withholding hint, the company payments applied
// over claims, and the products with their latest market prices. A company
// payment is checked, applied and answered from that state; a lost reply
// (the service's loseNextReply) has been applied all the same. The claims
// are listed by company, state and year, downloaded as their workbooks,
// marked sent only while ready, on a day from their making to today, and
// closed only while sent or partly paid, with a reason, writing their open
// rest off as rejected. Told to post to shared books, a payment into one of
// their drawers or banks is an entry there: the money in, the tax the
// company withheld and the lines it rejected, off what the books say it owes;
// and so is a close, writing the open rest off what it owes as rejected.
class FakeAccountingCompanies : public FakeAccountingFamily, public FakeAccountingPostable {
public:
    static constexpr const char* kPayments = "/api/v1/pos/credit/insurance-payments";
    static constexpr const char* kClaims = "/api/v1/pos/credit/claims";

    // A company as the list gives it; its balance follows its claims.
    void addCompany(Json company);
    // A claim with `id`, `number`, `companyId`, `status`, `totals.claimed`,
    // `settled.open` and its `lines` (each with `claimed` and `rejected`); a
    // missing `settled.open` is worked out from what is claimed and settled.
    void addClaim(Json claim);
    // The business day a claim may be marked sent on at the latest.
    void setToday(std::string today) { today_ = std::move(today); }
    // The bytes of the workbook the service makes of a claim.
    static std::string workbookOf(const Json& claim);
    // The (claim id, body) of every mark sent and close applied, in order.
    const std::vector<std::pair<std::string, Json>>& claimChanges() const { return claimChanges_; }
    // A product found by its name, with its market price answer.
    void addProduct(std::string id, std::string name, Json marketPrice);

    // The companies as the list gives them, each with what it owes on its claims now.
    std::vector<Json> listed() const;
    const std::vector<Json>& companyPayments() const { return applied_; }
    // From now on each payment booked is also given here, its body and answer, where the payments received are listed.
    void listPaymentsWith(std::function<void(const Json& body, const Json& answer)> list) { listPayment_ = std::move(list); }
    const std::vector<RecordedRequest>& requests() const { return requests_; }
    // How many requests came to `path` (without its query).
    std::size_t requestsTo(const std::string& path) const;
    const Json& claim(const std::string& id) const { return claims_.at(id); }
    // The companies and the claims' ids, in the order they were added.
    const std::vector<Json>& companyList() const { return companies_; }
    const std::vector<std::string>& claimIds() const { return claimOrder_; }
    const Json& company(const std::string& id) const;
    const Json& marketPrice(const std::string& productId) const { return products_.at(productId).answer; }

    std::optional<FakeAnswer> route(const RecordedRequest& request, const std::string& path) override;

private:
    struct Product {
        std::string name;
        Json answer;
    };

    Json* findCompany(const std::string& id);
    FakeAnswer saveCompany(const RecordedRequest& request, const std::optional<std::string>& id);
    FakeAnswer claims(const RecordedRequest& request) const;
    std::optional<FakeAnswer> claimStep(const RecordedRequest& request, const std::string& id, const std::string& step);
    FakeAnswer markSent(const Json& body, Json& claim);
    FakeAnswer closeClaim(const Json& body, Json& claim);
    FakeAnswer hint(const RecordedRequest& request);
    FakeAnswer pay(const RecordedRequest& request);
    FakeAnswer products(const RecordedRequest& request) const;
    FakeAnswer setPrice(const RecordedRequest& request, const std::string& id);

    std::vector<Json> companies_;
    std::vector<std::string> claimOrder_;
    std::map<std::string, Json> claims_;
    std::vector<std::string> productOrder_;
    std::map<std::string, Product> products_;
    std::vector<Json> applied_;
    std::function<void(const Json&, const Json&)> listPayment_;
    std::vector<std::pair<std::string, Json>> claimChanges_;
    std::vector<RecordedRequest> requests_;
    std::string today_ = "2025-06-15";
};

// Nile Care (1 % withholding, market price on) with two payable claims, a
// paid and a ready one, and a stopped Delta Health with a sent claim;
// one product with a market price and one without.
void seedInsurance(FakeAccountingCompanies& companies);

}  // namespace tovera::test
