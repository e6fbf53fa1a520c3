#pragma once

#include <QString>

#include "features/accounting/reports/report_screen.h"

namespace tovera {
struct WriteOffs;
}  // namespace tovera

namespace tovera::accounting {

// "write-offs": what expiry, damage, opened returned packs and count
// differences cost, by branch or category, checked against the income statement.
class WriteOffsScreen : public RecordReport<WriteOffs> {
public:
    WriteOffsScreen(const AccountingScope& scope, AccountingLinks links, QWidget* parent = nullptr);

private:
    ReportFilters filters() override;
    QWidget* content(const WriteOffs& writeOffs) override;
    ReportBody::SlipRows slip(const WriteOffs& writeOffs) const override;

    QString groupBy_ = QStringLiteral("branch");
};

}  // namespace tovera::accounting
