#pragma once

#include <QString>

#include <utility>
#include <vector>

#include "features/accounting/reports/report_screen.h"

namespace tovera {
struct AgedReceivables;
}  // namespace tovera

namespace tovera::accounting {

// The day picker's choices: today, then the last day of each of the 12
// months before, the chosen day first when it is none of them.
std::vector<QString> agedDayChoices(const QString& today, const QString& current);

// "aged-receivables": what each customer and insurance company owes on one
// day by age, each debtor opening its statement, with the total checked
// against account 1130; it covers every branch.
class AgedReceivablesScreen : public RecordReport<AgedReceivables> {
public:
    AgedReceivablesScreen(const AccountingScope& scope, AccountingLinks links, QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ReportFilters filters() override;
    QWidget* content(const AgedReceivables& report) override;
    ReportBody::SlipRows slip(const AgedReceivables& report) const override;
    QWidget* table(const AgedReceivables& report, bool phone);

    std::optional<bool> phone_;
};

}  // namespace tovera::accounting
