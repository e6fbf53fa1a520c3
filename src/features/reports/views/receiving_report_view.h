#pragma once

#include <QWidget>

#include <functional>
#include <optional>

#include "features/reports/report_table.h"
#include "protocol/reports/stock_reports.h"

namespace tovera {

class ReportPanel;
class ReportTile;
class TextView;
class TvButton;
class TvSpinner;

// One receiving report: two value tiles, then a panel with the screen's
// receiving controls, a breadcrumb and the first 50 products received or,
// once the screen opened a product, that product's first 50 entries. Column
// titles follow the report's source. Keeps no state of its own: the screen
// owns which product is open and passes its entries in.
class ReceivingReportView : public QWidget {
    Q_OBJECT
public:
    using OnOpen = std::function<void(const ReceivedProduct&)>;

    // Takes the controls block, shown unchanged above the breadcrumb.
    ReceivingReportView(ReceivingReport report, QWidget* controls, std::optional<ReceivingEntries> entries,
                        bool loading, OnOpen onOpen, std::function<void()> onBack, QWidget* parent = nullptr);

    // The opened product's entries (none for the product list) and whether they are being read.
    void setEntries(std::optional<ReceivingEntries> entries, bool loading);

    TvButton* crumb() const noexcept { return crumb_; }
    ReportTable* products() const noexcept { return products_; }
    ReportTable* entries() const noexcept { return entriesTable_; }
    TvSpinner* progress() const noexcept { return progress_; }

    static ReportCard productCard(const ReceivedProduct& product);
    static ReportCard entryCard(const ReceivingEntry& entry);

private:
    void render();

    ReceivingReport report_;
    std::optional<ReceivingEntries> entries_;
    bool loading_;
    OnOpen onOpen_;
    std::function<void()> onBack_;
    ReportTile* total_;
    ReportTile* average_;
    TvButton* crumb_;
    TextView* source_;
    TextView* productName_;
    TvSpinner* progress_;
    ReportTable* products_;
    ReportTable* entriesTable_;
};

}  // namespace tovera
