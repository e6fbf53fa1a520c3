#pragma once

#include <QCoro/QCoroTask>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "features/accounting/common/accounting_http.h"
#include "protocol/core/exact_values.h"

namespace tovera {

class AccountingScope;
struct AgedPayables;
struct Bill;
struct BillPage;
struct BillsDue;
struct CreditNote;
struct MoneyAccount;
struct Payment;
struct PaymentPage;
struct SupplierStatement;
struct SupplierTerms;

// An expense account a bill line may post to.
struct BillAccount {
    std::string id;
    std::string name;
    std::string nameAr;

    bool operator==(const BillAccount&) const = default;
};

// The supplier payables of the accounting API, and the inventory's supplier
// rows with their terms. Each call is one request; nothing is kept or
// retried, and the service works out every figure. Only the first page of a
// list is asked for. Bill and payment bodies are built by the screens that send them.
class CloudSuppliersApi {
public:
    explicit CloudSuppliersApi(AccountingHttp client) : client_(std::move(client)) {}

    // At most 200 suppliers of the inventory.
    QCoro::Task<std::vector<SupplierTerms>> suppliers() const;
    // The leaves of the chart a bill line may post to, in the chart's order.
    QCoro::Task<std::vector<BillAccount>> billAccounts() const;
    // Archived accounts included.
    QCoro::Task<std::vector<MoneyAccount>> moneyAccounts() const;
    QCoro::Task<BillPage> bills(std::optional<std::string> supplierId = {},
                                std::optional<std::string> status = {}) const;
    QCoro::Task<Bill> bill(std::string id) const;
    QCoro::Task<PaymentPage> payments(std::optional<std::string> supplierId = {}) const;
    QCoro::Task<Payment> payment(std::string id) const;
    QCoro::Task<std::vector<CreditNote>> creditNotes(std::optional<std::string> supplierId = {}) const;
    QCoro::Task<SupplierStatement> statement(std::string supplierId) const;
    QCoro::Task<AgedPayables> agedPayables(std::optional<std::string> branchId = {}) const;
    // `through` is a "YYYY-MM-DD" day.
    QCoro::Task<BillsDue> billsDue(std::optional<std::string> through = {}) const;

    QCoro::Task<Bill> createBill(Json body) const;
    // "submit", "discard", "approve" and "release" go without a reason;
    // "decline", "hold" and "reverse" with the one the user typed.
    QCoro::Task<Bill> billAction(std::string id, std::string action, std::optional<std::string> reason = {}) const;
    QCoro::Task<Bill> typeInvoice(std::string id, std::string invoiceNumber, std::string invoiceDate) const;
    QCoro::Task<Payment> pay(Json body) const;
    QCoro::Task<Payment> reversePayment(std::string id, std::string reason) const;
    QCoro::Task<void> refund(std::string creditNoteId, BigInteger amount, std::string date,
                             std::string moneyAccountId) const;
    // Both terms are always sent; none clears them.
    QCoro::Task<void> changeTerms(std::string supplierId, std::optional<std::int64_t> paymentDays,
                                  std::optional<std::string> withholdingType) const;

private:
    AccountingHttp client_;
};

// A fresh client over the scope's workspace.
CloudSuppliersApi suppliersApiOf(const AccountingScope& scope);

}  // namespace tovera
