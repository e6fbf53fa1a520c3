#pragma once

#include "features/accounting/reports/report_screen.h"

namespace tovera {
struct BalanceSheet;
struct BsGroup;
}  // namespace tovera

namespace tovera::accounting {

// "balance-sheet": what the pharmacy owns against what it owes and the
// owner's share on one day, each side's lines opening their ledgers, and the
// server's check that both sides agree.
class BalanceSheetScreen : public RecordReport<BalanceSheet> {
public:
    BalanceSheetScreen(const AccountingScope& scope, AccountingLinks links, QWidget* parent = nullptr);

private:
    ReportFilters filters() override;
    QWidget* content(const BalanceSheet& sheet) override;
    ReportBody::SlipRows slip(const BalanceSheet& sheet) const override;
    QWidget* side(const QString& title, const std::vector<BsGroup>& groups, const std::string& total, const QString& key,
                  bool credit);
};

}  // namespace tovera::accounting
