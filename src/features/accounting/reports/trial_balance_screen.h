#pragma once

#include "features/accounting/reports/report_screen.h"

namespace tovera {
struct TrialBalance;
}  // namespace tovera

namespace tovera::accounting {

// "trial-balance": each account's opening, debit, credit and closing for the
// period and the branch, each row opening its ledger, and a last row of
// every account that says whether debits equal credits.
class TrialBalanceScreen : public RecordReport<TrialBalance> {
public:
    TrialBalanceScreen(const AccountingScope& scope, AccountingLinks links, QWidget* parent = nullptr);

private:
    ReportFilters filters() override;
    QWidget* content(const TrialBalance& trial) override;
    ReportBody::SlipRows slip(const TrialBalance& trial) const override;
};

}  // namespace tovera::accounting
