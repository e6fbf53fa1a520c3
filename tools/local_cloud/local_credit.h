#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "protocol/sync/main_store_scope.h"
#include "protocol/sync/operation_envelope.h"
#include "support/fake_cloud.h"
#include "support/fake_customer_payments.h"
#include "support/seeded_main_database.h"

namespace tovera::test {
class SeededBackOffice;
}

namespace tovera::local {

// The pharmacy's one set of customers: the user account's customers page
// lists the ones the Main's catalogue holds, and the Main's checkpoints carry
// every customer of that page, the ones who buy on account under the ids of
// their accounts.
class PharmacyCustomers {
public:
    // Lists the Main's named customers of `seed` on the customers page.
    PharmacyCustomers(test::SeededBackOffice& office, const test::SeededMainDatabase& seed);

    // The seed with each customer of the customers page it lacks, as the Main's catalogue holds a customer.
    test::SeededMainDatabase held(test::SeededMainDatabase seed) const;

private:
    test::SeededBackOffice& office_;
};

// The customers' accounts at the Main, kept in the books' credit alone: the
// Main's credit snapshot is read from them at each ask (for the Main's own
// bearer only), a customer payment the Main uploads lowers the balance there
// and is echoed under the service's number, and a sale on account raises it
// once its order closes, as the snapshot then counts it.
class MainCredit {
public:
    static constexpr const char* kSnapshot = "/api/v1/sync/retail-directives/credit-snapshot";

    MainCredit(test::FakeCloud& cloud, test::SeededBackOffice& office, MainStoreScope scope);
    // Gives the cloud back the handler it had before.
    ~MainCredit();
    MainCredit(const MainCredit&) = delete;
    MainCredit& operator=(const MainCredit&) = delete;

    // The changes the service appends to the branch's feed as it applies one upload of the Main.
    std::vector<Json> changes(const OperationEnvelope& envelope);

private:
    // One on-account share of an order's payments, owed once the order closes.
    struct OwedShare {
        std::string customerId;
        std::string amount;
    };

    test::FakeAnswer snapshot(const test::RecordedRequest& request) const;
    void takePayment(const Json& payment, const Json& echoed);
    // The drawer or bank of the books that money paid by the method goes into.
    std::string moneyAccountOf(const std::string& methodId) const;

    test::FakeCloud& cloud_;
    test::FakeCloud::Handler above_;
    test::SeededBackOffice& office_;
    MainStoreScope scope_;
    test::FakeCustomerPayments payments_;
    std::map<std::string, std::vector<OwedShare>> owed_;
    std::map<std::string, std::string> orderNumbers_;
};

}  // namespace tovera::local
