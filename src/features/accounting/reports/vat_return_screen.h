#pragma once

#include "features/accounting/reports/report_screen.h"

namespace tovera {
struct VatReturn;
}  // namespace tovera

namespace tovera::accounting {

// "vat-return": one month's output VAT by rate, the deductible input VAT and
// the net due with its due date, for the whole pharmacy; a month without VAT
// registration shows a panel instead.
class VatReturnScreen : public RecordReport<VatReturn> {
public:
    VatReturnScreen(const AccountingScope& scope, AccountingLinks links, QWidget* parent = nullptr);

private:
    ReportFilters filters() override;
    QWidget* content(const VatReturn& report) override;
    ReportBody::SlipRows slip(const VatReturn& report) const override;
    QWidget* outputTable(const VatReturn& report) const;
    QWidget* inputTable(const VatReturn& report) const;
    QWidget* netDue(const VatReturn& report) const;

    // The first day of the month shown.
    QString month_;
};

}  // namespace tovera::accounting
