#pragma once

#include <QCoro/QCoroTask>

#include <optional>
#include <string>
#include <vector>

#include "main_runtime/credit/customer_payments.h"
#include "protocol/sales/credit_account.h"
#include "protocol/sales/payment_method_ref.h"

namespace tovera {

class MainRuntime;

// One customer who buys on account, as the Main's page lists them.
struct CustomerPaymentAccount {
    CreditAccount account;
    std::string id;
    std::string name;
    std::optional<std::string> phone;
};

// What the Main's customer payment page shows, read whole each time.
struct CustomerPaymentPage {
    std::string currency = "EGP";
    std::string pharmacyName;
    // None exactly when the Main holds no credit snapshot.
    std::optional<std::string> syncedTime;
    // The snapshot's business day when it is not the Main's current one.
    std::optional<std::string> staleDay;
    std::vector<CustomerPaymentAccount> accounts;
    std::vector<PaymentMethodRef> methods;
};

// What the page reads and records; the Main's runtime answers it.
class CustomerPaymentBackend {
public:
    virtual ~CustomerPaymentBackend() = default;
    virtual QCoro::Task<CustomerPaymentPage> read() = 0;
    // The recorded payment with the status its upload has once the immediate upload attempt has ended
    // (without one when that status cannot be read: a committed payment is never a failed save).
    virtual QCoro::Task<CustomerPaymentRecord> save(std::string amount, CustomerPaymentAccount account,
                                                    PaymentMethodRef method, std::optional<std::string> received,
                                                    std::string requestId) = 0;
};

// The backend over the running Main: the sale catalogue, the credit snapshot,
// the branch display document and the business date to read; one local
// command through the writer to record, then an upload of the outbox at once
// (a failed upload is left to routine sync).
class MainCustomerPaymentBackend final : public CustomerPaymentBackend {
public:
    explicit MainCustomerPaymentBackend(MainRuntime& runtime) : runtime_(runtime) {}

    QCoro::Task<CustomerPaymentPage> read() override;
    QCoro::Task<CustomerPaymentRecord> save(std::string amount, CustomerPaymentAccount account, PaymentMethodRef method,
                                            std::optional<std::string> received, std::string requestId) override;

private:
    MainRuntime& runtime_;
};

}  // namespace tovera
