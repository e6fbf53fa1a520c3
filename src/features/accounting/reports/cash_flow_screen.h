#pragma once

#include <optional>
#include <string>

#include "features/accounting/reports/report_screen.h"

namespace tovera {
struct CashFlow;
}  // namespace tovera

namespace tovera::accounting {

// The words of a cash flow section or line; another key gives `label`.
QString cashFlowWords(const std::string& key, const std::string& label);

// "cash-flow": money in and out of the drawers, petty cash and banks by what
// it was for, with a comparison column, the money at start and at end, and
// the check that every money movement is on a line.
class CashFlowScreen : public RecordReport<CashFlow> {
public:
    CashFlowScreen(const AccountingScope& scope, AccountingLinks links, QWidget* parent = nullptr);

private:
    ReportFilters filters() override;
    QWidget* content(const CashFlow& flow) override;
    ReportBody::SlipRows slip(const CashFlow& flow) const override;
};

}  // namespace tovera::accounting
