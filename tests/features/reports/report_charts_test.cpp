/*
 * Checks the line and bar charts by sending them mouse events and reading the selected index and
 * the card that lists the values at that point. Positions come from each chart's own painter, so
 * the tests aim at a point or bar by index and don't depend on axis widths. The fixture owns one
 * window at a time, with an outside button to press or scroll on. The last part covers the theme's
 * colours and saves pictures of both charts for each language, theme and width.
 */
#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "features/reports/chart_legend.h"
#include "features/reports/chart_point_card.h"
#include "features/reports/report_bar_chart.h"
#include "features/reports/report_line_chart.h"
#include "features/reports/report_palette.h"
#include "support/screen_images.h"
#include "ui/controls/tovera_panel.h"
#include "ui/design/tovera_look.h"
#include "ui/controls_fixture.h"

namespace tovera::test {
namespace {

// A move carries no button, a press has the left one down, and a release names the left button but
// no longer lists it as held, as Qt reports them. sendEvent() delivers at once, so a test can
// check the chart on the next line.
void send(QWidget* target, QEvent::Type type, QPointF at) {
    QMouseEvent event(type, at, target->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease || type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

void tap(QWidget* target, QPointF at) {
    send(target, QEvent::MouseButtonPress, at);
    send(target, QEvent::MouseButtonRelease, at);
}

QString text(double value) { return QStringLiteral("v") + QString::number(value); }

class ReportChartsTest : public LookTest {
protected:
    // A chart in a window, so the card and the outside press have somewhere to live.
    template <typename Chart>
    Chart* place(Chart* chart, int width = 600) {
        // Replacing the window deletes the earlier one with everything in it, so a chart from a
        // previous call must not be used after this.
        window_ = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(chart);
        outside_ = new QPushButton(QStringLiteral("outside"));
        layout->addWidget(outside_);
        showAt(*window_, width, 400);
        return chart;
    }

    std::unique_ptr<QWidget> window_;
    // Owned by window_ through its layout, and valid only until the next place().
    QPushButton* outside_ = nullptr;
};

TEST_F(ReportChartsTest, MovingOverALineChartShowsTheValuesOfTheNearestPoint) {
    auto* chart = place(new ReportLineChart({{.color = Qt::red, .values = {1, 2, 3}, .name = QStringLiteral("North")},
                                             {.color = Qt::blue, .values = {4, 5}}},
                                            {QStringLiteral("1 Mar"), QStringLiteral("2 Mar"), QStringLiteral("3 Mar")},
                                            text));
    EXPECT_EQ(chart->height(), 260);
    EXPECT_FALSE(chart->pointCard()->isVisible());

    // Three pixels off the point, so the chart has to pick the nearest index and not wait for an
    // exact hit.
    send(chart, QEvent::MouseMove, {chart->painter().x(1, chart->size()) + 3, 100});
    EXPECT_EQ(chart->selected(), 1);
    ChartPointCard* card = chart->findChild<ChartPointCard*>(QStringLiteral("chart-point-card"));
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(card->title(), QStringLiteral("2 Mar"));
    // One row for each series with a value here. The second series was given no name, so its row
    // has a value only.
    ASSERT_EQ(card->rows().size(), 2u);
    EXPECT_EQ(card->rows()[0].name, QStringLiteral("North"));
    EXPECT_EQ(card->rows()[0].value, QStringLiteral("v2"));
    EXPECT_EQ(card->rows()[1].name, std::nullopt);
    EXPECT_EQ(card->rows()[1].value, QStringLiteral("v5"));
    // The card must let the mouse through. If it took the events, appearing under the pointer
    // would cut the chart off from further moves.
    EXPECT_TRUE(card->testAttribute(Qt::WA_TransparentForMouseEvents));

    // The shorter series has no value at the last point: the card leaves it out.
    send(chart, QEvent::MouseMove, {chart->painter().x(2, chart->size()), 100});
    ASSERT_EQ(card->rows().size(), 1u);
    EXPECT_EQ(card->rows()[0].value, QStringLiteral("v3"));

    // Below the plot nothing is selected.
    send(chart, QEvent::MouseMove, {300, 250});
    EXPECT_EQ(chart->selected(), std::nullopt);
    EXPECT_FALSE(card->isVisible());

    // Selects a point again first, or the Leave event would have nothing to clear.
    send(chart, QEvent::MouseMove, {300, 100});
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(chart, &leave);
    EXPECT_EQ(chart->selected(), std::nullopt);

    // A tap selects too; a press anywhere else clears it.
    tap(chart, {chart->painter().x(0, chart->size()), 100});
    EXPECT_EQ(chart->selected(), 0);
    // The press goes to a different widget, so the chart has to notice presses beyond its own
    // area.
    tap(outside_, {5, 5});
    EXPECT_EQ(chart->selected(), std::nullopt);

    // A scroll of the page moves the chart away from the pointer: the card goes.
    send(chart, QEvent::MouseMove, {chart->painter().x(1, chart->size()) + 3, 100});
    ASSERT_TRUE(card->isVisible());
    // One notch of a wheel, sent to the button and not to the chart.
    QWheelEvent wheel(QPointF(5, 5), outside_->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(outside_, &wheel);
    EXPECT_EQ(chart->selected(), std::nullopt);
    EXPECT_FALSE(card->isVisible());
}

// On the report pages the chart sits in a shadowed panel: the card must still show its words, not an empty box.
TEST_F(ReportChartsTest, ThePointCardShowsItsWordsInsideAShadowedPanel) {
    auto* chart = new ReportLineChart({{.color = Qt::red, .values = {1, 2, 3}, .name = QStringLiteral("North")}},
                                      {QStringLiteral("1 Mar"), QStringLiteral("2 Mar"), QStringLiteral("3 Mar")}, text);
    window_ = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window_.get());
    layout->addWidget(new ToveraPanel(chart));
    showAt(*window_, 600, 400);
    send(chart, QEvent::MouseMove, {chart->painter().x(1, chart->size()) + 3, 150});
    ChartPointCard* card = chart->pointCard();
    ASSERT_TRUE(card->isVisible());
    QApplication::processEvents();
    // The picture is taken of the whole window, because the fault to catch lies in how the panel
    // and the card are drawn together; isVisible() would be true for an empty box too.
    const QImage shot = window_->grab().toImage();
    const QRect box(card->mapTo(window_.get(), QPoint(0, 0)), card->size());
    const QColor ink = ToveraColors::of().text;
    int inked = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor pixel = shot.pixelColor(x, y);
            // Only lightness is compared, with some room, because smoothed letter edges blend the
            // text colour with the background.
            if (std::abs(pixel.lightness() - ink.lightness()) < 40) ++inked;
        }
    }
    // More than a handful of dark or light pixels is asked for, so a few stray ones can't pass for
    // words.
    EXPECT_GT(inked, 20) << "the card's title and value are drawn";
    EXPECT_TRUE(saveScreenImage(window_.get(), QStringLiteral("report-chart-card"), QStringLiteral("panel")));
}

TEST_F(ReportChartsTest, NewDataShorterThanTheSelectionClearsIt) {
    auto* chart = place(new ReportLineChart({{.color = Qt::red, .values = {1, 2, 3}}},
                                            {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, text));
    send(chart, QEvent::MouseMove, {chart->painter().x(2, chart->size()), 100});
    ASSERT_EQ(chart->selected(), 2);
    // The data is replaced by as many points, so index 2 still exists and the selection stays.
    // With two points it would lie past the end, so the next call clears it.
    chart->setData({{.color = Qt::red, .values = {1, 2, 3}}}, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
                   text);
    EXPECT_EQ(chart->selected(), 2);
    chart->setData({{.color = Qt::red, .values = {1, 2}}}, {QStringLiteral("a"), QStringLiteral("b")}, text);
    EXPECT_EQ(chart->selected(), std::nullopt);
    EXPECT_FALSE(chart->pointCard()->isVisible());
}

TEST_F(ReportChartsTest, TappingABarSelectsItAndReportsItsIndex) {
    std::vector<int> tapped;
    // The lists differ in length on purpose: three segments but two colours and two names, and
    // three bars but two percents.
    auto* chart = place(new ReportBarChart({.labels = {QStringLiteral("W1"), QStringLiteral("W2"), QStringLiteral("W3")},
                                            .stacks = {{1, 2, 3}, {4}, {}},
                                            .colors = {Qt::red, Qt::green},
                                            .names = {QStringLiteral("first"), QStringLiteral("second")},
                                            .percents = std::vector<double>{150, -5},
                                            .percentName = QStringLiteral("Margin")},
                                           text, [&tapped](int index) { tapped.push_back(index); }));
    EXPECT_EQ(chart->height(), 240);
    tap(chart, {chart->painter().center(0, chart->size()), 100});
    EXPECT_EQ(tapped, std::vector<int>{0});
    EXPECT_EQ(chart->selected(), 0);
    const ChartPointCard* card = chart->pointCard();
    EXPECT_EQ(card->title(), QStringLiteral("W1"));
    // Segments from the top down, colours cycling and names only where given, then the percent row.
    ASSERT_EQ(card->rows().size(), 4u);
    // The top row is the third segment, index 2. With two colours it wraps round to the first,
    // red, and there is no third name to show.
    EXPECT_EQ(card->rows()[0].value, QStringLiteral("v3"));
    EXPECT_EQ(card->rows()[0].color, QColor(Qt::red));
    EXPECT_EQ(card->rows()[0].name, std::nullopt);
    EXPECT_EQ(card->rows()[1].name, QStringLiteral("second"));
    EXPECT_EQ(card->rows()[2].name, QStringLiteral("first"));
    EXPECT_EQ(card->rows()[3].name, QStringLiteral("Margin"));
    // Percents beyond 0 to 100 are shown on the card as they are, not cut to the range of an axis.
    EXPECT_EQ(card->rows()[3].value, QStringLiteral("150%"));
    EXPECT_EQ(card->rows()[3].color, ToveraColors::of().brand);

    // Moving over a bar selects it but doesn't report it: the list of taps still holds just the
    // first bar at the end of the test.
    send(chart, QEvent::MouseMove, {chart->painter().center(1, chart->size()), 100});
    EXPECT_EQ(card->rows().back().value, QStringLiteral("-5.00%"));
    // A bar past the percents has no percent row, and one without a stack has no segments.
    send(chart, QEvent::MouseMove, {chart->painter().center(2, chart->size()), 100});
    EXPECT_TRUE(card->rows().empty());

    // A tap outside every bar reports nothing.
    tap(chart, {20, 100});
    EXPECT_EQ(tapped, std::vector<int>{0});
    // The miss also drops the selection that the moves had left on the last bar.
    EXPECT_EQ(chart->selected(), std::nullopt);
}

TEST_F(ReportChartsTest, PalettesFollowTheTheme) {
    EXPECT_EQ(reportSeries()[0], QColor::fromRgba(0xFF172B76));
    EXPECT_EQ(reportAmber(), QColor::fromRgba(0xFFC77700));
    // The colours are asked for again after the switch, as the ones returned earlier are plain
    // values and don't change.
    show("en", true);
    EXPECT_EQ(reportSeries()[0], QColor::fromRgba(0xFFFF3B95));
    EXPECT_EQ(reportSeries()[4], QColor::fromRgba(0xFFB98CFF));
    EXPECT_EQ(reportAmber(), QColor::fromRgba(0xFFFFB547));
}

// Thirty days of two branches and twelve weeks of stacked bars with a percent line.
TEST_F(ReportChartsTest, ImagesOfBothChartsInBothDirectionsAndThemes) {
    for (const bool arabic : {false, true}) {
        for (const bool dark : {false, true}) {
            // The look is set before the charts are built, because the colours below are read once
            // and handed over as values.
            show(arabic ? "ar" : "en", dark);
            for (const int width : {480, 1200}) {
                std::vector<QString> days;
                std::vector<double> north;
                std::vector<double> south;
                for (int day = 1; day <= 30; ++day) {
                    days.push_back(QString::number(day) + (arabic ? QStringLiteral(" مارس") : QStringLiteral(" Mar")));
                    north.push_back(4000 + 2500 * std::sin(day / 3.0) + day * 90);
                    // The second branch ends at day 24, so the pictures also show a line that
                    // stops before the axis does.
                    if (day <= 24) south.push_back(2500 + 1200 * std::cos(day / 4.0));
                }
                const std::array<QColor, 5> series = reportSeries();
                auto* holder = new QWidget;
                auto* layout = new QVBoxLayout(holder);
                auto* legend = new ChartLegend({{QStringLiteral("North"), series[0]}, {QStringLiteral("South"), series[1]}});
                auto* line = new ReportLineChart({{.color = series[0], .values = north, .name = QStringLiteral("North")},
                                                  {.color = series[1], .values = south, .name = QStringLiteral("South")}},
                                                 days, [](double v) { return QString::number(v, 'f', 2); });
                std::vector<QString> weeks;
                std::vector<std::vector<double>> stacks;
                std::vector<double> percents;
                for (int week = 0; week < 12; ++week) {
                    weeks.push_back(QStringLiteral("W") + QString::number(week + 1));
                    // The first segment falls from 1200 to 600 over four weeks and is 0 from then
                    // on, so zero-height segments are drawn too.
                    stacks.push_back({week < 4 ? 1200.0 - week * 200 : 0, 300.0 + week * 40, week * 90.0});
                    percents.push_back(20 + week * 6);
                }
                auto* bars = new ReportBarChart({.labels = weeks,
                                                 .stacks = stacks,
                                                 .colors = {ToveraColors::of().red, reportAmber(), ToveraColors::of().accent},
                                                 .names = {QStringLiteral("Expired"), QStringLiteral("At risk"),
                                                           QStringLiteral("Expiry soon")},
                                                 .percents = percents},
                                                [](double v) { return QString::number(v, 'f', 0); });
                layout->addWidget(legend);
                layout->addWidget(line);
                layout->addWidget(bars);
                place(holder, width);
                // The resize must come before the moves, since the positions are worked out from
                // the charts' size at that moment.
                ASSERT_TRUE(resizeForImage(*window_, {width, 620}));
                send(line, QEvent::MouseMove, {line->painter().x(10, line->size()), 100});
                // The events are sent straight to each chart, so the line chart gets no Leave when
                // the bars are hovered, and both cards stay open for one picture.
                send(bars, QEvent::MouseMove, {bars->painter().center(9, bars->size()), 150});
                EXPECT_TRUE(line->pointCard()->isVisible());
                EXPECT_TRUE(bars->pointCard()->isVisible());
                // In Arabic the chart runs from right to left; painter().x() was asked for the
                // position, so the move above reached the right point either way.
                EXPECT_EQ(line->painter().direction, arabic ? Qt::RightToLeft : Qt::LeftToRight);
                EXPECT_TRUE(saveScreenImage(holder, QStringLiteral("report-charts"),
                                            width < 600 ? QStringLiteral("narrow") : QStringLiteral("wide")));
            }
        }
    }
}

}  // namespace
}  // namespace tovera::test
