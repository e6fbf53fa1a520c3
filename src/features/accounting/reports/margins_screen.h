#pragma once

#include <QString>

#include "features/accounting/reports/report_screen.h"

namespace tovera {
struct Margins;
}  // namespace tovera

namespace tovera::accounting {

// "margins": revenue, cost and margin by product, category or branch, 50
// rows a page, with the totals and the check against the income statement.
class MarginsScreen : public RecordReport<Margins> {
public:
    MarginsScreen(const AccountingScope& scope, AccountingLinks links, QWidget* parent = nullptr);

    static constexpr int pageSize = 50;

private:
    ReportFilters filters() override;
    void picked() override;
    QWidget* content(const Margins& margins) override;
    ReportBody::SlipRows slip(const Margins& margins) const override;
    QWidget* table(const Margins& margins) const;
    QWidget* pager(const Margins& margins);
    QWidget* check(const Margins& margins) const;

    QString groupBy_ = QStringLiteral("product");
    int page_ = 1;
};

}  // namespace tovera::accounting
