/*
 * Shows a profitability report as six headline tiles above a panel with a stacked chart, its
 * legend and a product table. The constructor creates the widgets without texts, and render()
 * fills them from report_, bestSellers_ and rowLimit_. Switching the chart mode goes through
 * render() again, while asking for more products only needs renderRows(). The static helpers turn
 * report values into chart data, texts and tones, and depend on the current language and colours
 * but not on a view.
 */
#include "features/reports/views/profitability_report_view.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "features/reports/chart_legend.h"
#include "features/reports/report_palette.h"
#include "features/reports/report_panel.h"
#include "features/reports/report_periods.h"
#include "features/reports/report_texts.h"
#include "features/reports/report_tiles.h"
#include "ui/controls/action_styles.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/display_formats.h"
#include "ui/tovera_language.h"
#include "ui/unit_words.h"

namespace tovera {

namespace {

using L = ToveraLanguage;

// Side margin for the chart alone; the legend and the table use the full width of the panel body.
constexpr int kChartInset = 24;

QString text(const std::string& value) { return QString::fromStdString(value); }
// Converts hundredths to currency units for the chart and stops at 0, since a stacked bar has no
// place for a negative part: 1250 gives 12.5 and -300 gives 0. A loss therefore adds no profit
// segment above the cost.
double units(ReportAmount amount) { return std::max(0.0, double(amount.hundredths()) / 100); }

Words costWords() { return {QStringLiteral("Cost"), QStringLiteral("التكلفة")}; }
Words profitWords() { return {QStringLiteral("Profit"), QStringLiteral("الربح")}; }
Words marginWords() { return {QStringLiteral("Profit margin"), QStringLiteral("هامش الربح")}; }
Words salesWords() { return {QStringLiteral("Sales"), QStringLiteral("المبيعات")}; }
Words taxWords() { return {QStringLiteral("Tax"), QStringLiteral("الضريبة")}; }
Words costPercentWords() { return {QStringLiteral("Cost %"), QStringLiteral("نسبة التكلفة")}; }

// The order must match productCells(), which fills the columns by position.
std::vector<TvColumn> columns() {
    auto numeric = [](const Words& words) { return TvColumn{L::tr(words), 1, true}; };
    return {TvColumn{L::tr(QStringLiteral("Product"), QStringLiteral("الصنف")), 3, false},
            numeric({QStringLiteral("Qty sold"), QStringLiteral("الكمية المباعة")}),
            numeric({QStringLiteral("Avg price"), QStringLiteral("متوسط السعر")}),
            numeric({QStringLiteral("Avg cost"), QStringLiteral("متوسط التكلفة")}),
            numeric(salesWords()),
            numeric(taxWords()),
            numeric(costWords()),
            numeric(profitWords()),
            numeric(costPercentWords()),
            numeric({QStringLiteral("Growth"), QStringLiteral("النمو")})};
}

// The growth chip, or "—"; the numeric column puts either at the end of its cell.
TvRowCell growthCell(const std::optional<double>& growth) {
    // A missing growth is kept apart from no change: an absent value gives the dash, while 0 gives
    // a "+0.0%" chip in the ok tone.
    if (!growth) return cell(QStringLiteral("—"), true);
    return {.lines = {{.parts = {TvCellPart::chipOf(ProfitabilityReportView::growthText(*growth),
                                                    ProfitabilityReportView::growthTone(*growth))}}}};
}

// One cell per entry of columns(), in the same order. The cost percentage is given without a "%"
// because its heading already says what it is.
std::vector<TvRowCell> productCells(const ProfitProduct& product) {
    const QString detail = unitWord(L::isArabic(), text(product.unitName())) + QStringLiteral(" · ") + categoryName(product.category());
    return {titleCell(text(product.name()), detail),
            cell(displayDecimal(text(product.quantity()), 0), true),
            cell(text(product.averagePrice().show()), true),
            cell(text(product.averageCost().show()), true),
            cell(text(product.sales().show()), true),
            cell(text(product.tax().show()), true),
            cell(text(product.cost().show()), true),
            cell(text(product.profit().show()), true, true),
            cell(ProfitabilityReportView::percentText(product.costPercent()), true),
            growthCell(product.growthPercent())};
}

}  // namespace

ProfitabilityReportView::ProfitabilityReportView(ProfitabilityReport report, QWidget* parent)
    : QWidget(parent), report_(std::move(report)) {
    // The positions are used by render(): 0 sales, 1 cost, 2 profit, 3 margin, 4 cost percentage,
    // 5 tax. Only sales and profit get a key.
    for (int i = 0; i < 6; ++i) {
        const QString key = i == 0 ? QStringLiteral("profit-sales") : i == 2 ? QStringLiteral("profit-profit") : QString();
        tiles_.push_back(new ReportTile(QString(), QString(), QString(), std::nullopt, key));
    }
    auto* tiles = new ReportTiles(std::vector<QWidget*>(tiles_.begin(), tiles_.end()), std::nullopt, this);

    // The starting selection, "over time" on and "best sellers" off, agrees with bestSellers_
    // being false. Each button asks for its own mode instead of flipping the current one.
    overTime_ = new ToggleButton(true, QStringLiteral("profit-over-time"), QString(), [this] { showBestSellers(false); },
                                 ToggleButton::Size{.height = 36, .width = 120, .maxWidth = 120});
    best_ = new ToggleButton(false, QStringLiteral("profit-best-sellers"), QString(), [this] { showBestSellers(true); },
                             ToggleButton::Size{.height = 36, .width = 120, .maxWidth = 120});

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The chart works in doubles of currency units, so a value is rounded back to whole hundredths
    // before it is formatted. Rounding matters: 0.29 * 100 comes out just under 29, and plain
    // truncation would show 0.28.
    chart_ = new ReportBarChart({}, [](double value) { return money(ReportAmount(std::llround(value * 100))); }, {},
                                body);
    chart_->setObjectName(QStringLiteral("profit-chart"));
    auto* chartRow = new QHBoxLayout;
    chartRow->setContentsMargins(kChartInset, 0, kChartInset, 0);
    chartRow->addWidget(chart_);
    column->addLayout(chartRow);
    legend_ = new ChartLegend({}, body);
    column->addWidget(legend_);
    table_ = new ReportTable(columns(), {}, rowLimit_, {}, body);
    table_->setObjectName(QStringLiteral("profit-products"));
    column->addWidget(table_);
    more_ = new TvButton(tvButton(TvButtonKind::secondary), QString(), body);
    more_->setObjectName(QStringLiteral("profit-more"));
    connect(more_, &QPushButton::clicked, this, &ProfitabilityReportView::showMore);
    column->addWidget(more_, 0, Qt::AlignHCenter);
    panel_ = new ReportPanel(QString(), QString(), {overTime_, best_}, body, false, this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(20);
    outer->addWidget(tiles);
    outer->addWidget(panel_);
    // Comes last because render() uses the tiles, toggles, chart, legend, table and button made
    // above.
    render();
    onLookChanged(this, [this] { render(); });
}

// Asking for the mode already shown does nothing. Otherwise the flag must change before render(),
// which reads it for the toggles, the chart data and the legend; the number of table rows shown is
// kept.
void ProfitabilityReportView::showBestSellers(bool bestSellers) {
    if (bestSellers == bestSellers_) return;
    bestSellers_ = bestSellers;
    render();
}

// Leaves the chart and tiles alone. The limit is not cut to the product count: with 120 products
// it goes 50, 100, 150, and the button disappears at 150.
void ProfitabilityReportView::showMore() {
    rowLimit_ += kRowStep;
    renderRows();
}

// Colours, names and the values in each stack share one order, cost then profit, and must be
// changed together.
BarChartData ProfitabilityReportView::chartData(const ProfitabilityReport& report, bool bestSellers) {
    BarChartData data;
    data.colors = {reportAmber(), ToveraColors::of().green};
    data.names = {L::tr(costWords()), L::tr(profitWords())};
    if (bestSellers) {
        // Takes the first products in report order, without sorting here, and copes with fewer
        // than kBestSellers, including none.
        const std::size_t shown = std::min(kBestSellers, report.products().size());
        for (std::size_t i = 0; i < shown; ++i) {
            const ProfitProduct& product = report.products()[i];
            data.labels.push_back(text(product.name()));
            // The upper part is what remains of sales after tax and cost, worked out here and not
            // read from product.profit(). With sales 115, tax 15 and cost 60 it is 40, so the bar
            // reaches 100, the sales without tax.
            const ReportAmount left = product.sales() - product.tax() - product.cost();
            data.stacks.push_back({units(product.cost()), units(left)});
        }
        // Returns before the percentages are set, so this mode has no margin line.
        return data;
    }
    // Gets one margin per period in the same loop as the labels and stacks, which keeps the three
    // lists equal in length and order.
    std::vector<double> percents;
    for (const ProfitPoint& point : report.series()) {
        data.labels.push_back(chartLabel(text(point.period())));
        data.stacks.push_back({units(point.cost()), units(point.profit())});
        percents.push_back(point.marginPercent());
    }
    data.percents = std::move(percents);
    data.percentColor = ToveraColors::of().brand;
    data.percentName = L::tr(marginWords());
    return data;
}

// A negative number brings its own minus sign, so only the plus has to be added: 4.26 gives
// "+4.3%" and 0 gives "+0.0%".
QString ProfitabilityReportView::growthText(double growth) {
    const QString figure = QString::number(growth, 'f', 1) + QLatin1Char('%');
    return growth >= 0 ? QLatin1Char('+') + figure : figure;
}

// Zero counts as ok here, in line with the plus sign that growthText() gives it.
TvTone ProfitabilityReportView::growthTone(double growth) { return growth >= 0 ? TvTone::ok : TvTone::error; }

TvTone ProfitabilityReportView::profitTone(ReportAmount profit) {
    return profit.hundredths() < 0 ? TvTone::error : TvTone::ok;
}

// Values that are not finite get fixed words before number formatting is reached; others are
// rounded to two decimals, so 33.333 gives "33.33". The percent sign is left to the caller.
QString ProfitabilityReportView::percentText(double percent) {
    if (std::isnan(percent)) return QStringLiteral("NaN");
    if (std::isinf(percent)) return percent > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    return QString::number(percent, 'f', 2);
}

// Profit is the card's main figure. The note holds the growth and stays empty when the product has
// none.
ReportCard ProfitabilityReportView::card(const ProfitProduct& product) {
    const QString quantity = displayDecimal(text(product.quantity()), 0);
    const QString cost = percentText(product.costPercent());
    return {.title = text(product.name()),
            .detail = L::tr(quantity + QStringLiteral(" sold · cost ") + cost + QLatin1Char('%'),
                            QStringLiteral("مباع ") + quantity + QStringLiteral(" · التكلفة ") + cost + QLatin1Char('%')),
            .figure = money(product.profit()),
            .note = product.growthPercent() ? growthText(*product.growthPercent()) : QString()};
}

// Refreshes the existing widgets in place, so it can be repeated after a mode or look change.
void ProfitabilityReportView::render() {
    tiles_[0]->setLabel(L::tr(salesWords()));
    tiles_[0]->setFigure(money(report_.sales()), {});
    tiles_[1]->setLabel(L::tr(costWords()));
    tiles_[1]->setFigure(money(report_.cost()), {});
    tiles_[2]->setLabel(L::tr(profitWords()));
    tiles_[2]->setFigure(money(report_.profit()), {});
    // Only the profit tile is coloured by its value, and the tone is set again with the figure so
    // that the two agree.
    tiles_[2]->setTone(profitTone(report_.profit()));
    tiles_[3]->setLabel(L::tr(marginWords()));
    // The percent sign is passed apart from the number, as the tile's second argument; money
    // figures leave that argument empty.
    tiles_[3]->setFigure(percentText(report_.marginPercent()), QStringLiteral("%"));
    tiles_[4]->setLabel(L::tr(costPercentWords()));
    tiles_[4]->setFigure(percentText(report_.costPercent()), QStringLiteral("%"));
    tiles_[5]->setLabel(L::tr(taxWords()));
    tiles_[5]->setFigure(money(report_.tax()), {});

    panel_->setTitle(L::tr(QStringLiteral("Sales, cost and margin over time"),
                           QStringLiteral("المبيعات والتكلفة والهامش عبر الوقت")));
    panel_->setSubtitle(L::tr(QStringLiteral("Each bar is the period's sales: cost and profit. The line is the profit margin."),
                              QStringLiteral("كل عمود هو مبيعات الفترة: التكلفة والربح. والخط هو هامش الربح.")));
    overTime_->setText(L::tr(QStringLiteral("Over time"), QStringLiteral("عبر الوقت")));
    overTime_->setSelected(!bestSellers_);
    best_->setText(L::tr(QStringLiteral("Best sellers"), QStringLiteral("الأكثر مبيعًا")));
    best_->setSelected(bestSellers_);

    chart_->setData(chartData(report_, bestSellers_),
                    [](double value) { return money(ReportAmount(std::llround(value * 100))); });
    // Must repeat the names and colours that chartData() uses, in the same order, or the legend
    // would no longer describe the bars. The margin entry is added only over time, the one mode
    // that has the line.
    std::vector<ChartLegend::Item> items{{L::tr(costWords()), reportAmber()},
                                         {L::tr(profitWords()), ToveraColors::of().green}};
    if (!bestSellers_) items.emplace_back(L::tr(marginWords()), ToveraColors::of().brand);
    legend_->setItems(std::move(items));
    more_->setText(L::tr(QStringLiteral("Show more"), QStringLiteral("عرض المزيد")));
    renderRows();
}

// Shared by render() and showMore(). The row callbacks read report_ by index when called, so the
// index must stay below the count given here.
void ProfitabilityReportView::renderRows() {
    const std::vector<ProfitProduct>& products = report_.products();
    table_->setRows(columns(),
                    ReportRows{.count = static_cast<int>(products.size()),
                               .cells = [this](int i) { return productCells(report_.products()[std::size_t(i)]); },
                               .card = [this](int i) { return card(report_.products()[std::size_t(i)]); }},
                    rowLimit_);
    // The button is there only while products remain beyond the limit: 51 products show it at a
    // limit of 50, exactly 50 do not.
    more_->setVisible(rowLimit_ < static_cast<int>(products.size()));
}

}  // namespace tovera
