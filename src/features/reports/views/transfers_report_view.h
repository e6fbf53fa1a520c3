#pragma once

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "features/reports/report_table.h"
#include "protocol/reports/stock_reports.h"

namespace tovera {

class ChartLegend;
class ReportPanel;
class ReportTile;
class ToggleButton;

// One route's bars: its text, then the approved value's bar over the
// received value's bar, each as long as its value against the scale. From
// 600 px the text stands in a 200 px column at the start. Drawn faint while
// another route is selected; a tap reports its route text.
class TransferRouteBars : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumnFrom = 600;
    static constexpr int kTextColumn = 200;
    static constexpr int kGap = 12;
    static constexpr int kBarHeight = 14;

    TransferRouteBars(const TransferRoute& route, QWidget* parent = nullptr);

    const QString& routeText() const noexcept { return text_; }
    // The scale (the largest value of all routes, in currency units), the
    // colours, whether another route is selected, and what a tap does.
    void setLook(double scale, QColor approved, QColor received, bool faint, std::function<void(QString)> onTap);
    bool faint() const noexcept { return faint_; }
    // The bar lengths at a width, in pixels.
    std::pair<double, double> barWidths(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int textHeight() const;

    QString text_;
    double approved_;
    double received_;
    double scale_ = 0;
    QColor approvedColor_;
    QColor receivedColor_;
    bool faint_ = false;
    std::function<void(QString)> onTap_;
};

// One transfers report: three value tiles, then the bars of each route
// (report order or biggest gap first; a tap shows only that route's lines),
// and the first 50 lines, their figures as values, quantities or both. Loads
// nothing; its state is the show mode, the order and the selected route.
class TransfersReportView : public QWidget {
    Q_OBJECT
public:
    enum class Show { value, quantity, both };

    explicit TransfersReportView(TransfersReport report, QWidget* parent = nullptr);

    Show show() const noexcept { return show_; }
    bool biggestGaps() const noexcept { return gaps_; }
    const std::optional<QString>& selectedRoute() const noexcept { return selected_; }
    void setShow(Show show);
    void setBiggestGaps(bool gaps);
    // Selects the route, or clears the selection when it is the selected one.
    void tapRoute(const QString& routeText);

    ReportTable* table() const noexcept { return table_; }
    // The route entries in display order.
    std::vector<TransferRouteBars*> routes() const;

    // "<from> → <to>".
    static QString routeText(const std::string& from, const std::string& to);
    // The approved colour of the theme in force; the received colour is the brand's.
    static QColor approvedColor();
    // The routes in display order: as reported, or by approved less received, biggest first.
    static std::vector<TransferRoute> ordered(const std::vector<TransferRoute>& routes, bool biggestGaps);
    static ReportCard card(const TransferLine& line);

private:
    void render();
    void renderRoutes();
    void renderLines();

    TransfersReport report_;
    Show show_ = Show::both;
    bool gaps_ = false;
    std::optional<QString> selected_;
    std::vector<ReportTile*> tiles_;
    ReportPanel* panel_;
    std::vector<ToggleButton*> showButtons_;
    ToggleButton* byRoute_;
    ToggleButton* gapsButton_;
    QWidget* routesHolder_;
    std::vector<TransferRouteBars*> entries_;
    ChartLegend* legend_;
    ReportTable* table_;
};

}  // namespace tovera
