#pragma once

#include <QCoro/QCoroTask>

#include <optional>
#include <string>
#include <vector>

#include "features/accounting/common/accounting_http.h"

namespace tovera {

class AccountingScope;
struct Expense;
struct ExpensePage;
struct ExpenseTemplate;
struct MoneyAccount;
struct PayoutToClassify;
struct SupplierTerms;
namespace settings {
struct ExpenseCategory;
}

// The filters of one expenses read; each is sent only when given.
struct ExpenseFilter {
    std::optional<std::string> from;
    std::optional<std::string> to;
    std::optional<std::string> categoryId;
    std::optional<std::string> status;
};

// The expense resources of the accounting API, and the reads and the one
// payout change the expense pages need from elsewhere. Each call is one
// request; nothing is kept or retried, and the service decides everything.
class CloudExpensesApi {
public:
    explicit CloudExpensesApi(AccountingHttp client) : client_(std::move(client)) {}

    QCoro::Task<std::vector<MoneyAccount>> moneyAccounts() const;
    QCoro::Task<std::vector<settings::ExpenseCategory>> categories() const;
    // At most 200 suppliers of the inventory.
    QCoro::Task<std::vector<SupplierTerms>> suppliers() const;
    // At most 200 rows; the page's total tells how many match.
    QCoro::Task<ExpensePage> expenses(std::optional<std::string> branchId, ExpenseFilter filter = {}) const;
    QCoro::Task<Expense> expense(std::string id) const;
    QCoro::Task<Expense> create(Json body) const;
    // "submit", "approve", "discard", "decline" or "reverse"; the last two with a reason.
    QCoro::Task<Expense> action(std::string id, std::string verb, std::optional<std::string> reason = std::nullopt) const;
    QCoro::Task<Expense> attach(std::string id, std::string bytes, std::string contentType, std::string fileName) const;
    QCoro::Task<std::string> attachment(std::string id) const;
    QCoro::Task<std::vector<ExpenseTemplate>> templates() const;
    QCoro::Task<ExpenseTemplate> createTemplate(Json body) const;
    QCoro::Task<ExpenseTemplate> updateTemplate(std::string id, Json body) const;
    // None when the service does not know the payout (or has no such route).
    QCoro::Task<std::optional<PayoutToClassify>> payout(std::string payoutId) const;
    QCoro::Task<void> classifyPayout(std::string branchId, std::string payoutId, std::string categoryId) const;

private:
    AccountingHttp client_;
};

// A fresh client over the scope's workspace.
CloudExpensesApi expensesApiOf(const AccountingScope& scope);

}  // namespace tovera
