#pragma once

#include <QWidget>

#include <vector>

#include "features/reports/report_table.h"
#include "protocol/reports/sales_reports.h"
#include "ui/controls/tovera_panel.h"

namespace tovera {

class FittedText;
class ReportPanel;
class TextView;

// A points figure under its label, over a caption; red below zero.
class PointsTile : public ToveraPanel {
    Q_OBJECT
public:
    explicit PointsTile(const QString& key, QWidget* parent = nullptr);

    void set(const QString& label, std::int64_t points, const QString& caption);
    FittedText* points() const noexcept { return points_; }

private:
    TextView* label_;
    FittedText* points_;
    TextView* caption_;
};

// One loyalty report: the points earned, spent, expired and still open, the
// first 50 rows of points by branch (expiry belongs to the whole pharmacy),
// and what the open balance counts. Keeps no state.
class LoyaltyReportView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowLimit = 50;

    explicit LoyaltyReportView(LoyaltyReport report, QWidget* parent = nullptr);

    const std::vector<PointsTile*>& tiles() const noexcept { return tiles_; }
    ReportTable* table() const noexcept { return table_; }
    TextView* basis() const noexcept { return basis_; }

    static ReportCard card(const LoyaltyReportRow& row);
    // The cells' texts of a row, in column order.
    static std::vector<QString> cellTexts(const LoyaltyReportRow& row);

private:
    void render();

    LoyaltyReport report_;
    std::vector<PointsTile*> tiles_;
    ReportPanel* panel_;
    ReportTable* table_;
    TextView* basis_;
};

}  // namespace tovera
