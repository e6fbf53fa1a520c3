#pragma once

#include "features/accounting/reports/report_screen.h"

namespace tovera {
struct ExpensesByCategory;
}  // namespace tovera

namespace tovera::accounting {

// "expenses-by-category": each expense category month by month from the
// posted entries, payouts included, with the months' totals.
class ExpensesByCategoryScreen : public RecordReport<ExpensesByCategory> {
public:
    ExpensesByCategoryScreen(const AccountingScope& scope, AccountingLinks links, QWidget* parent = nullptr);

private:
    ReportFilters filters() override;
    QWidget* content(const ExpensesByCategory& expenses) override;
    ReportBody::SlipRows slip(const ExpensesByCategory& expenses) const override;
};

}  // namespace tovera::accounting
