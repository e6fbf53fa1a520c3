#pragma once

#include <QString>

#include "features/accounting/reports/report_screen.h"

#include <utility>

#include "ui/design/tv_tone.h"

namespace tovera {
struct CashDrawer;
struct DrawerShift;
}  // namespace tovera

namespace tovera::accounting {

// A date-time with its zone as a local 12-hour clock ("9 AM", "1:05 PM"), empty when it does not parse.
QString clockWords(const QString& dateTime);

// "cash-drawer": each counted shift's expected and counted cash and whether
// it was short or over, the days with cash sales and no count, and each
// drawer day by day.
class CashDrawerScreen : public RecordReport<CashDrawer> {
public:
    CashDrawerScreen(const AccountingScope& scope, AccountingLinks links, QWidget* parent = nullptr);

private:
    ReportFilters filters() override;
    QWidget* content(const CashDrawer& drawer) override;
    ReportBody::SlipRows slip(const CashDrawer& drawer) const override;
    QWidget* shifts(const CashDrawer& drawer) const;
    QWidget* days(const CashDrawer& drawer) const;
    std::pair<QString, TvTone> status(const DrawerShift& shift) const;
};

}  // namespace tovera::accounting
