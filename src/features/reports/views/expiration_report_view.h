#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "protocol/reports/stock_reports.h"

namespace tovera {

class ChartLegend;
class ReportBarChart;
class ReportTable;
class ReportTile;
class TextView;
class ToggleButton;
class TvButton;

// What the user does with a lot near its expiry (the lot-discount dialog).
using ExpiryDiscountAction = std::function<void(const ExpiryLot&)>;

// One expiration report: a tile per expiry status, then a panel with status
// tabs, a weekly stacked chart of when stock expires (by value or by lots)
// and the table of lots, narrowed to a status and to a tapped week. With a
// discount action, eligible lots get a "Discount" button; with `showBranch`,
// a branch column. Loads nothing.
class ExpirationReportView : public QWidget {
    Q_OBJECT
public:
    static constexpr int rowLimit = 50;

    ExpirationReportView(ExpirationReport report, ExpiryDiscountAction discount = {}, bool showBranch = false,
                         QWidget* parent = nullptr);

    // A new report; the status filter, the chart's measure and the selected week stay.
    void setReport(ExpirationReport report);
    const ExpirationReport& report() const noexcept { return report_; }

    std::optional<ExpiryStatus> statusFilter() const noexcept { return status_; }
    bool showsLots() const noexcept { return lots_; }
    const std::optional<std::string>& selectedWeek() const noexcept { return week_; }

    // The indices of the report's lots that pass a status and a week filter, in report order.
    static std::vector<int> passing(const ExpirationReport& report, std::optional<ExpiryStatus> status,
                                    const std::optional<std::string>& weekStart);
    // Has a branch stock id and a branch id, is not expired, 0 to 60 days left.
    static bool discountEligible(const ExpiryLot& lot);
    // "Expired" / "منتهية", "At risk" / "معرضة للخطر", "Expiry soon" / "تنتهي قريبًا".
    static QString statusName(ExpiryStatus status);
    // "lot" for exactly one, else "lots" (Arabic always "تشغيلات").
    static QString lotsUnit(std::int64_t lots);

private:
    void setStatus(std::optional<ExpiryStatus> status);
    void setLots(bool lots);
    void tapWeek(int index);
    void clearWeek();
    void render();
    void renderChart();
    void renderTable();

    ExpirationReport report_;
    ExpiryDiscountAction discount_;
    bool showBranch_;
    std::optional<ExpiryStatus> status_;
    bool lots_ = false;
    std::optional<std::string> week_;
    std::vector<int> shown_;

    std::vector<ReportTile*> tiles_;
    ToggleButton* valueButton_;
    ToggleButton* lotsButton_;
    ToggleButton* allTab_;
    std::vector<ToggleButton*> statusTabs_;
    TextView* heading_;
    TextView* note_;
    ReportBarChart* chart_;
    ChartLegend* legend_;
    TvButton* weekClear_;
    ReportTable* table_;
};

}  // namespace tovera
