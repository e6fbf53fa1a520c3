#pragma once

#include <QColor>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

#include "features/reports/views/share_bar.h"
#include "protocol/reports/sales_reports.h"
#include "ui/tovera_language.h"

class QBoxLayout;

namespace tovera {

class ChartLegend;
class ReportLineChart;
class ReportPanel;
class TextView;

// The share of gross sales of one amount: its money text, its percent (not
// clamped, 0 when gross sales are zero) and, for a multi-branch report and an
// amount that is not zero, one part per report branch.
struct SalesShare {
    QString valueText;
    double percent = 0;
    std::vector<SharePart> parts;
};

// One sales report in one panel: the net sales, a line per branch over the
// period, and the shares of payment methods, order types and the breakdown.
// Loads nothing; everything is worked out from the record.
class SalesReportView : public QWidget {
    Q_OBJECT
public:
    // Without a title: "Sales" / "المبيعات".
    SalesReportView(SalesReport report, Words periodLabel, std::optional<Words> title = std::nullopt,
                    QWidget* parent = nullptr);

    void setReport(SalesReport report, Words periodLabel, std::optional<Words> title = std::nullopt);
    const SalesReport& report() const noexcept { return report_; }

    static bool multiBranch(const SalesReport& report);
    // The palette colour of the first report branch with the id (the first colour when none has it).
    static QColor branchColor(const SalesReport& report, const std::string& branchId);
    // A share of gross sales, or of `whole` (hundredths) where the rows add up to another total.
    static SalesShare share(const SalesReport& report, const BranchAmount& amount,
                            std::optional<std::int64_t> whole = std::nullopt);

private:
    void render();
    void renderShares();
    QWidget* sharePanel(const QString& title, std::vector<QWidget*> bars) const;
    ShareBar* bar(const QString& key, const QString& label, const BranchAmount& amount,
                  std::optional<std::int64_t> whole = std::nullopt) const;

    SalesReport report_;
    Words periodLabel_;
    std::optional<Words> title_;
    ReportPanel* panel_;
    TextView* totalLabel_;
    TextView* total_;
    TextView* gross_;
    ChartLegend* legend_;
    ReportLineChart* chart_;
    QWidget* shares_;
    QBoxLayout* sharesLayout_;
};

}  // namespace tovera
