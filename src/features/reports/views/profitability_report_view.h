#pragma once

#include <QWidget>

#include <optional>

#include "features/reports/report_bar_chart.h"
#include "features/reports/report_table.h"
#include "protocol/reports/sales_reports.h"
#include "ui/design/tv_tone.h"

namespace tovera {

class ChartLegend;
class ReportPanel;
class ReportTile;
class ToggleButton;
class TvButton;

// One profitability report: six headline tiles, then the bars of sales split
// into cost and profit, over the periods or for the best-selling products,
// and the product table, which grows by 50 rows a press. Loads nothing; its
// state is the chart mode and the rows shown.
class ProfitabilityReportView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowStep = 50;
    static constexpr std::size_t kBestSellers = 12;

    explicit ProfitabilityReportView(ProfitabilityReport report, QWidget* parent = nullptr);

    bool bestSellers() const noexcept { return bestSellers_; }
    int rowLimit() const noexcept { return rowLimit_; }
    void showBestSellers(bool bestSellers);
    void showMore();

    ReportBarChart* chart() const noexcept { return chart_; }
    ChartLegend* legend() const noexcept { return legend_; }
    ReportTable* table() const noexcept { return table_; }

    // The chart's bars in either mode: cost then profit per bar, in currency
    // units, none below 0.
    static BarChartData chartData(const ProfitabilityReport& report, bool bestSellers);
    // "+4.3%" at 0 or above, "-3.5%" below, one decimal.
    static QString growthText(double growth);
    static TvTone growthTone(double growth);
    // Error below zero, ok otherwise (zero included).
    static TvTone profitTone(ReportAmount profit);
    // Two decimals; "NaN" for a value that is not a number.
    static QString percentText(double percent);
    static ReportCard card(const ProfitProduct& product);

private:
    void render();
    void renderRows();

    ProfitabilityReport report_;
    bool bestSellers_ = false;
    int rowLimit_ = kRowStep;
    std::vector<ReportTile*> tiles_;
    ReportPanel* panel_;
    ToggleButton* overTime_;
    ToggleButton* best_;
    ReportBarChart* chart_;
    ChartLegend* legend_;
    ReportTable* table_;
    TvButton* more_;
};

}  // namespace tovera
