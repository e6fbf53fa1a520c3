#pragma once

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "main_runtime/sales/order_payments.h"
#include "main_runtime/write/branch_writer.h"
#include "main_runtime/write/main_sale_context.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"
#include "protocol/core/new_id.h"
#include "protocol/sync/main_store_scope.h"

namespace tovera {

class BranchChange;
class FeedTransaction;
class MainStorage;
class SqliteConnection;

// Why a customer payment was not taken, in both languages; nothing was written.
class CustomerPaymentRefused : public std::exception {
public:
    CustomerPaymentRefused(std::string english, std::string arabic);

    const std::string& english() const noexcept { return english_; }
    const std::string& arabic() const noexcept { return arabic_; }
    const char* what() const noexcept override { return english_.c_str(); }

private:
    std::string english_;
    std::string arabic_;
};

// One recorded payment on account as the screens show it.
struct CustomerPaymentRecord {
    std::string id;
    std::string number;
    std::string customerName;
    std::string methodName;
    BigInteger amount;
    std::optional<BigInteger> received;
    std::optional<BigInteger> balanceBefore;
    std::optional<std::string> status;  // of the operation's cloud receipt

    static CustomerPaymentRecord fromJson(const Json& document, std::optional<std::string> status);
    // Until the cloud has applied or rejected it.
    bool waiting() const;
};

// Records a customer's payment on account as one local command, also offline.
class CustomerPaymentService {
public:
    using SaleContextOf = std::function<QCoro::Task<MainSaleContext>()>;

    CustomerPaymentService(MainStorage& storage, IdMaker newId, SaleContextOf saleContext, LeaseCheck leaseCheck);

    QCoro::Task<CustomerPaymentRecord> record(std::string amount, std::string customerId, std::string customerName,
                                              PaymentMethodRef method, std::optional<std::string> received,
                                              std::string requestId);
    // Newest first.
    QCoro::Task<std::vector<CustomerPaymentRecord>> list();

private:
    MainStorage& storage_;
    IdMaker newId_;
    SaleContextOf saleContext_;
    LeaseCheck leaseCheck_;
};

// The owner of the feed's "CUSTOMER_PAYMENT/1" echoes: the echo must be the
// payment this Main sent, and the cloud's payment number then replaces the Main's.
class CustomerPaymentFeedOwner {
public:
    explicit CustomerPaymentFeedOwner(MainStoreScope scope);

    void applyFeed(const BranchChange& change, const FeedTransaction& transaction) const;
    // Rewrites only the stored payment's "number", and only when it differs.
    void keepNumber(const FeedTransaction& transaction, const std::string& paymentId, const std::string& number) const;

private:
    MainStoreScope scope_;
};

// The next payment number of the year over the Main's payments: CP-2026-00042.
std::string nextCustomerPaymentNumber(SqliteConnection& db, const std::string& year);

}  // namespace tovera
