#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/core/json.h"

// Expenses, their monthly templates and the drawer payouts waiting for an
// expense category, as the accounting service returns them. Texts read a
// number or a truth value as its text form, optional texts drop the empty
// text, and a missing or mistyped member takes its default; only a page whose
// "items" is neither a list nor null is refused.
namespace tovera {

// The money account an expense was paid from.
struct ExpenseMoney {
    std::string id;
    std::string name;

    static ExpenseMoney fromJson(const Json& value);
};

// A document an expense went through: none without an identifier.
struct ExpenseRef {
    std::string id;
    std::string number;

    static std::optional<ExpenseRef> of(const Json& value);
};

// What an expense posts; shared by expenses and their monthly templates.
struct ExpenseSpec {
    std::string id;
    std::string branchId;
    std::string categoryId;
    std::string categoryName;
    std::string categoryNameAr;
    // The category's expense account.
    std::string categoryAccountCode;
    // Without VAT.
    std::string amountNet;
    // "0.0000" unless a text that is not empty.
    std::string vat;
    std::string total;
    // "MONEY_ACCOUNT", "OWNER" or "PAY_LATER".
    std::string paidFrom;
    std::optional<ExpenseMoney> moneyAccount;
    std::optional<std::string> supplierId;
    std::optional<std::string> supplierName;
    std::optional<std::string> note;
    std::string status;

    // The Arabic category name when asked for and not empty, else the name.
    const std::string& category(bool arabic) const {
        return arabic && !categoryNameAr.empty() ? categoryNameAr : categoryName;
    }

    static ExpenseSpec fromJson(const Json& value);
};

struct Expense : ExpenseSpec {
    std::string number;
    std::string date;
    std::string createdAt;
    // The supplier's e-invoice number.
    std::optional<std::string> invoiceNumber;
    bool hasAttachment = false;
    std::optional<std::string> approvedAt;
    std::optional<std::string> declineReason;
    std::optional<std::string> reverseReason;
    std::optional<std::string> createdByName;
    std::optional<std::string> approvedByName;
    std::optional<std::string> declinedByName;
    std::optional<std::string> reversedByName;
    // The limit that made the expense wait for approval.
    std::optional<std::string> approvalLimit;
    // "NOT_VAT_REGISTERED", "NO_INVOICE_NUMBER" or "DEDUCTIBLE".
    std::optional<std::string> vatBasis;
    // A draft a monthly template made: "statusBasis"."source" is exactly "MONTHLY_EXPENSE".
    bool fromMonthly = false;
    // The supplier bill of a "PAY_LATER" expense.
    std::optional<ExpenseRef> bill;
    std::optional<ExpenseRef> entry;
    std::optional<ExpenseRef> reversalEntry;

    static Expense fromJson(const Json& value);
};

// A monthly expense.
struct ExpenseTemplate : ExpenseSpec {
    std::string name;
    // The day of the month its draft is made; 1 unless a JSON integer.
    std::int64_t dayOfMonth = 1;
    std::optional<std::string> nextDraftOn;
    std::optional<std::string> createdByName;
    std::optional<std::string> pausedByName;

    static ExpenseTemplate fromJson(const Json& value);
};

struct ExpensePage {
    // The object elements of "items"; other elements are skipped.
    std::vector<Expense> items;
    std::int64_t total = 0;

    // "items" neither a list nor null: TypeError "Expected list or null items".
    static ExpensePage fromJson(const Json& value);
};

// A cash drawer payout that still needs an expense category.
struct PayoutToClassify {
    std::string id;
    std::string branchId;
    std::string branchName;
    std::string amount;
    std::string date;
    std::optional<std::string> reason;

    static PayoutToClassify fromJson(const Json& value);
};

}  // namespace tovera
