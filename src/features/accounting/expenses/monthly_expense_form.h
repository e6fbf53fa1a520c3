#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/accounting/common/accounting_scope.h"
#include "protocol/accounting/expenses.h"
#include "protocol/accounting/payments.h"
#include "protocol/accounting/settings_choices.h"

namespace tovera {

// What the monthly expenses page read: the form offers its choices from it.
struct MonthlyData {
    std::vector<settings::ExpenseCategory> categories;
    std::vector<MoneyAccount> accounts;
    // None when they could not be read.
    std::optional<std::vector<SupplierTerms>> suppliers;
    std::vector<ExpenseTemplate> templates;
};

// Adds a monthly expense, or changes, pauses, resumes or ends the one given.
// Every change ends in `saved` with the template's id (empty for a new one
// whose answer was lost), after which the page reads everything again.
class MonthlyExpenseForm : public QWidget {
    Q_OBJECT
public:
    MonthlyExpenseForm(const AccountingScope& scope, std::optional<ExpenseTemplate> stored, const MonthlyData& data,
                       std::function<void(std::string)> saved, std::function<void(const QString&)> navigate,
                       QWidget* parent = nullptr);

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace tovera
