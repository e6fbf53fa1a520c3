#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/fake_accounting_answers.h"

namespace tovera::test {

class FakeAccountingService;
class FakeSupplierBooks;

// Supplier payments as the service records them, over the shared books:
// POST "/payments" pays bills (with credit notes used) or makes an advance,
// works out the withholding from the service's settings, and moves the bills'
// paid and outstanding amounts, their state and the credit notes' left;
// GET "/payments/<id>" reads one back; POST "/payments/<id>/reverse" undoes
// it all. It also offers the money accounts a payment is made from. Told to
// post to shared books, a payment and its reversal are entries there.
class FakeAccountingSupplierPayments : public FakeAccountingFamily, public FakeAccountingPostable {
public:
    FakeAccountingSupplierPayments(FakeSupplierBooks& books, const FakeAccountingService& service)
        : books_(books), service_(service) {}

    // The rows of GET "/money-accounts" ({"id", "kind", "name", "nameAr", "archived"}).
    void setMoneyAccounts(std::vector<Json> accounts) { accounts_ = std::move(accounts); }
    // A payment matched to a bank line: its reversal is refused 409 "UNRECONCILE_FIRST".
    void reconcile(const std::string& paymentId) { reconciled_.insert(paymentId); }
    // The bodies POST "/payments" took, refused ones included.
    const std::vector<Json>& paid() const noexcept { return paid_; }

    std::optional<FakeAnswer> route(const RecordedRequest& request, const std::string& path) override;

private:
    FakeAnswer pay(const RecordedRequest& request);
    FakeAnswer reverse(const RecordedRequest& request, const std::string& id);
    const Json* account(const std::string& id) const;
    // The entry a payment posts, or its reversal.
    Json entryOf(const Json& payment, bool reversal);

    FakeSupplierBooks& books_;
    const FakeAccountingService& service_;
    std::vector<Json> accounts_;
    std::set<std::string> reconciled_;
    std::vector<Json> paid_;
};

}  // namespace tovera::test
