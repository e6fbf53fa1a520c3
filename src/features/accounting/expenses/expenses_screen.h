#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/accounting/common/accounting_page_contract.h"
#include "features/accounting/common/accounting_scope.h"
#include "protocol/accounting/attention.h"
#include "protocol/accounting/expenses.h"
#include "protocol/accounting/settings_choices.h"
#include "protocol/core/exact_values.h"

namespace tovera {

namespace accounting {
class LoadedBody;
}

namespace expenses {
// The months the list offers, newest first: from `current` ("YYYY-MM") back to
// the month of the books' start date, at most 24; the current month alone
// when the start date is unknown.
std::vector<std::string> expenseMonths(const std::string& current, const std::string& startDate);
// The last day of a month "YYYY-MM" as "YYYY-MM-DD".
std::string lastDayOf(const std::string& month);
// The exact sum of the totals of the rows with this status.
BigInteger sumOf(const std::vector<Expense>& rows, const std::string& status);
}  // namespace expenses

// What the list reads for a month: its rows, the drafts, the monthly
// expenses, the attention items and the categories.
struct ExpensesMonth {
    ExpensePage month;
    ExpensePage drafts;
    std::vector<ExpenseTemplate> templates;
    std::vector<AttentionItem> attention;
    std::vector<settings::ExpenseCategory> categories;
};

// The list's filters and what a change of one does; without them the pickers are read-only.
struct ExpensesFilters {
    std::string month;
    std::optional<std::string> branch;
    std::optional<std::string> category;
    std::function<void(std::string)> setMonth;
    std::function<void(std::optional<std::string>)> setBranch;
    std::function<void(std::optional<std::string>)> setCategory;
    std::function<void()> reload;
};

// The body of the list for a month read: filters, key figures, drafts and rows.
QWidget* expensesListBody(const AccountingScope& scope, const AccountingLinks& links, const ExpensesMonth& data,
                          ExpensesFilters filters, bool phone);

// "/accounting/expenses": one month's expenses with filters, key figures, the
// drafts monthly expenses made and that wait to be confirmed, and the rows.
class ExpensesScreen : public QWidget {
    Q_OBJECT
public:
    ExpensesScreen(const AccountingScope& scope, const AccountingLinks& links, QWidget* parent = nullptr);

private:
    void reload();

    AccountingScope scope_;
    AccountingLinks links_;
    std::string month_;
    std::optional<std::string> branch_;
    std::optional<std::string> category_;
    int key_ = 0;
    accounting::LoadedBody* body_;
};

}  // namespace tovera
