/*
 * Pins the pixel geometry of the line and bar charts and of the card that stands beside a point.
 * Most checks call the position, scale and hit functions directly with a fixed chart size, and the
 * last two paint into an image and read pixels back. Both charts leave a 56 px gutter at the
 * leading side, 12 px at the trailing side, 24 px below the plot and 8 px above it, and right to
 * left swaps the two sides. The expected numbers follow from those margins, so changing one moves
 * many of them.
 */
#include "features/reports/chart_painters.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "features/reports/chart_point_card.h"

namespace tovera::test {
namespace {

// Less the margins, the line plot is 532 px wide and runs from y 8 to 236. The bar plot has the
// same width and runs from y 8 to 216.
constexpr QSizeF lineSize(600, 260);
constexpr QSizeF barSize(600, 240);

LinePainter lineOf(int labels, Qt::LayoutDirection direction = Qt::LeftToRight) {
    LinePainter painter;
    for (int i = 0; i < labels; ++i) painter.labels.push_back(QString::number(i));
    painter.direction = direction;
    return painter;
}

BarPainter barsOf(std::vector<std::vector<double>> stacks, bool percents = false,
                  Qt::LayoutDirection direction = Qt::LeftToRight) {
    BarPainter painter;
    for (std::size_t i = 0; i < stacks.size(); ++i) painter.labels.push_back(QString::number(i));
    // The scale is taken before the stacks are moved away on the next line. In the other order it
    // would be worked out from a moved-from vector.
    painter.max = BarPainter::scaleFor(stacks);
    painter.stacks = std::move(stacks);
    painter.colors = {QColor(Qt::red), QColor(Qt::green)};
    if (percents) painter.percents = std::vector<double>(painter.labels.size(), 50);
    painter.direction = direction;
    return painter;
}

TEST(ChartPaintersTest, LinePositionsRunFromTheGutterAndMirrorRightToLeft) {
    // Three points leave two steps of 532 / 2 = 266 px, so they stand at 56, 322 and 588.
    // Mirrored, a position is 600 minus that.
    const LinePainter three = lineOf(3);
    EXPECT_DOUBLE_EQ(three.x(0, lineSize), 56);
    EXPECT_DOUBLE_EQ(three.x(1, lineSize), 322);
    EXPECT_DOUBLE_EQ(three.x(2, lineSize), 588);
    const LinePainter mirrored = lineOf(3, Qt::RightToLeft);
    EXPECT_DOUBLE_EQ(mirrored.x(0, lineSize), 544);
    EXPECT_DOUBLE_EQ(mirrored.x(2, lineSize), 12);
    // A single point stands in the middle of the plot.
    EXPECT_DOUBLE_EQ(lineOf(1).x(0, lineSize), 322);

    // Values are clamped into the scale; the plot ends 24 px above the foot.
    LinePainter scaled = lineOf(3);
    scaled.max = 4;
    EXPECT_DOUBLE_EQ(scaled.y(lineSize, 0), 236);
    // Half of the scale is half of the 228 px height: 236 - 114 = 122.
    EXPECT_DOUBLE_EQ(scaled.y(lineSize, 2), 122);
    EXPECT_DOUBLE_EQ(scaled.y(lineSize, 9), 8) << "the top grid line leaves room for its number";
    EXPECT_DOUBLE_EQ(scaled.y(lineSize, -3), 236);

    // The card points at the highest value there, at least 0.
    scaled.series = {{.color = Qt::red, .values = {1, -2, 3}}, {.color = Qt::blue, .values = {2, -1}}};
    EXPECT_EQ(scaled.pointAt(0, lineSize), QPointF(56, scaled.y(lineSize, 2)));
    EXPECT_EQ(scaled.pointAt(1, lineSize), QPointF(322, 236));
    EXPECT_EQ(scaled.pointAt(2, lineSize), QPointF(588, scaled.y(lineSize, 3)));
}

TEST(ChartPaintersTest, ScalesStartFromZero) {
    EXPECT_EQ(LinePainter::scaleFor({}), 4);
    EXPECT_EQ(LinePainter::scaleFor({{.values = {0, 0}}, {.values = {-5}}}), 4);
    // The highest value of the series together sets the scale, here 1001, which goes up to 2000.
    // Without a value above zero the scale is 4.
    EXPECT_EQ(LinePainter::scaleFor({{.values = {10, 1001}}, {.values = {3}}}), 2000);
    EXPECT_EQ(BarPainter::scaleFor({}), 4);
    EXPECT_EQ(BarPainter::scaleFor({{-1, -2}, {}}), 4);
    EXPECT_EQ(BarPainter::scaleFor({{1, 2}, {3, -1}}), 4);
    // Bars are scaled by the sum of a stack, so 600 + 500 = 1100 counts and not the largest
    // segment.
    EXPECT_EQ(BarPainter::scaleFor({{600, 500}, {1000}}), 2000);
}

TEST(ChartPaintersTest, LineHitTestsFindTheNearestPointWithinItsTolerance) {
    // Five labels stand 133 px apart at 56, 189, 322, 455 and 588, and a hit reaches half a step,
    // 66.5 px. So x 0 is 56 px from the first point and hits, while -20 is 76 px away and misses.
    // A lone label stands at 322 and reaches 300 px.
    const struct {
        const char* name;
        int labels;
        Qt::LayoutDirection direction;
        QPointF at;
        std::optional<int> index;
    } cases[] = {
        {"no labels", 0, Qt::LeftToRight, {300, 100}, std::nullopt},
        {"below the plot", 5, Qt::LeftToRight, {322, 237}, std::nullopt},
        {"on the plot bottom", 5, Qt::LeftToRight, {322, 236}, 2},
        {"on a point", 5, Qt::LeftToRight, {189, 50}, 1},
        {"a tie goes to the lower index", 5, Qt::LeftToRight, {122.5, 50}, 0},
        {"in the gutter, within half a step", 5, Qt::LeftToRight, {0, 50}, 0},
        {"beyond half a step", 5, Qt::LeftToRight, {-20, 50}, std::nullopt},
        {"right to left: the first is at the right", 5, Qt::RightToLeft, {590, 50}, 0},
        {"right to left: the last is at the left", 5, Qt::RightToLeft, {10, 50}, 4},
        {"one label: half the chart's width", 1, Qt::LeftToRight, {30, 50}, 0},
        {"one label: past half the width", 1, Qt::LeftToRight, {-1, 50}, std::nullopt},
        {"two labels: the midpoint is a tie", 2, Qt::LeftToRight, {322, 50}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lineOf(c.labels, c.direction).indexAt(c.at, lineSize), c.index);
    }
    // The tolerance never drops below 16 px, however many points share the width.
    const LinePainter crowded = lineOf(365);
    EXPECT_EQ(crowded.indexAt({crowded.x(100, lineSize) + 0.5, 50}, lineSize), 100);
    // In a chart 100 px wide the first point is still at 56. From 0 it is 56 px away and out of
    // reach, while from 40 it is exactly 16 px away, which still counts.
    EXPECT_EQ(lineOf(400).indexAt({0, 50}, {100, 260}), std::nullopt);
    EXPECT_EQ(lineOf(400).indexAt({40, 50}, {100, 260}), 0);
}

TEST(ChartPaintersTest, BarSlotsShareTheWidthBesideTheGutterAndThePercentAxis) {
    const BarPainter bars = barsOf({{1}, {2}, {3}, {4}});
    // The pair is the bar width and the slot width. Four slots share 532 px, 133 each, and the bar
    // stays at 36 px although 0.6 of the slot would be more.
    EXPECT_EQ(bars.geometry(barSize), std::make_pair(36.0, 133.0));
    EXPECT_DOUBLE_EQ(bars.center(0, barSize), 122.5);
    EXPECT_DOUBLE_EQ(barsOf({{1}, {2}, {3}, {4}}, false, Qt::RightToLeft).center(0, barSize), 477.5);
    const BarPainter withPercents = barsOf({{1}, {2}, {3}, {4}}, true);
    // The percent axis takes another 32 px from the plot: 500 / 4 = 125.
    EXPECT_EQ(withPercents.geometry(barSize), std::make_pair(36.0, 125.0));
    // A narrow slot gives a bar of 0.6 of it.
    const BarPainter many = barsOf(std::vector<std::vector<double>>(40, {1}));
    EXPECT_DOUBLE_EQ(many.geometry(barSize).first, 0.6 * 532 / 40);
    // Tops follow the stack sums; a bar without a stack stands at the plot bottom.
    BarPainter tops = barsOf({{1, 2}, {}});
    // Makes three labels for two stacks, so topAt is asked for an index past the end of the
    // stacks.
    tops.labels.push_back(QStringLiteral("no stack"));
    EXPECT_DOUBLE_EQ(tops.topAt(0, barSize), 216 - 3.0 / 4 * 208);
    EXPECT_DOUBLE_EQ(tops.topAt(1, barSize), 216);
    EXPECT_DOUBLE_EQ(tops.topAt(2, barSize), 216);

    // The slots run from 56 in steps of 133, so 189 is the border of the first two and goes to the
    // lower one. A hit anywhere in a slot counts, not just on the bar.
    const struct {
        const char* name;
        Qt::LayoutDirection direction;
        QPointF at;
        std::optional<int> index;
    } hits[] = {
        {"a bar's centre", Qt::LeftToRight, {255.5, 100}, 1},
        {"the slot's edge belongs to the first slot", Qt::LeftToRight, {189, 100}, 0},
        {"the gutter", Qt::LeftToRight, {40, 100}, std::nullopt},
        {"the trailing gap", Qt::LeftToRight, {595, 100}, std::nullopt},
        {"below the plot", Qt::LeftToRight, {255.5, 217}, std::nullopt},
        {"right to left: the first bar is at the right", Qt::RightToLeft, {470, 100}, 0},
        {"right to left: the gutter is at the right", Qt::RightToLeft, {560, 100}, std::nullopt},
    };
    for (const auto& c : hits) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(barsOf({{1}, {2}, {3}, {4}}, false, c.direction).indexAt(c.at, barSize), c.index);
    }
}

TEST(ChartPaintersTest, PointCardsStayInsideTheChart) {
    // A card is 40 px high plus 22 for each row, 200 px wide or as wide as a narrower chart, and
    // stands 10 px from its anchor. With two rows and the anchor at y 100, the top is 100 - 10 -
    // 84 = 6. At y 20 that would be negative, so the card goes below, at 30.
    const struct {
        const char* name;
        QPointF anchor;
        QSizeF chart;
        int rows;
        QRect box;
    } cases[] = {
        {"above the anchor", {300, 100}, {600, 240}, 2, {200, 6, 200, 84}},
        {"near the top: below the anchor", {300, 20}, {600, 240}, 2, {200, 30, 200, 84}},
        {"at the start edge", {10, 150}, {600, 240}, 1, {0, 78, 200, 62}},
        {"at the end edge", {595, 150}, {600, 240}, 1, {400, 78, 200, 62}},
        {"a narrow chart: its width", {60, 150}, {150, 240}, 1, {0, 78, 150, 62}},
        // Too tall to stand above: never lower than the plot bottom minus its height, never above 0.
        {"tall card", {300, 30}, {600, 240}, 8, {200, 0, 200, 216}},
        {"tall card, lower anchor", {300, 60}, {600, 260}, 6, {200, 64, 200, 172}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChartPointCard::placement(c.anchor, c.chart, c.rows), c.box);
    }
}

// The colour of the image at a point, white where nothing was drawn.
QImage painted(const std::function<void(QPainter&, QSizeF)>& paint, QSize size) {
    QImage image(size, QImage::Format_ARGB32);
    // A white ground lets the checks take any other colour as something drawn.
    image.fill(Qt::white);
    QPainter painter(&image);
    paint(painter, size);
    return image;
}

bool drawnNear(const QImage& image, int x, int y) {
    // Looks one pixel above and below, because a thin line may land on a neighbouring row. The
    // caller keeps y at least one pixel inside the image.
    for (int dy = -1; dy <= 1; ++dy) {
        if (image.pixelColor(x, y + dy) != QColor(Qt::white)) return true;
    }
    return false;
}

TEST(ChartPaintersTest, TheValueAxisStandsInTheLeadingGutterOfEitherDirection) {
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::LeftToRight ? "left to right" : "right to left");
        // Without labels there are no points to draw, so the pixels found at y 236 belong to the
        // grid line.
        LinePainter line = lineOf(0, direction);
        line.ink = {QColor(Qt::red), QColor(Qt::blue), QColor(Qt::white)};
        const QImage image = painted([&](QPainter& p, QSizeF size) { line.paint(p, size); }, QSize(600, 260));
        const bool rtl = direction == Qt::RightToLeft;
        // The bottom grid line runs from the gutter to the trailing gap.
        EXPECT_EQ(drawnNear(image, 30, 236), rtl);
        EXPECT_EQ(drawnNear(image, 575, 236), !rtl);
        EXPECT_TRUE(drawnNear(image, 300, 236));
    }
}

TEST(ChartPaintersTest, AHairlineSegmentIsNotDrawnAndLeavesTheOneBelowSquare) {
    // Scale 200: the 0.1 segment would be 0.1 px high. The bar runs from x 304 to 340, its top at y 112.
    const auto cornerPainted = [](std::vector<double> stack) {
        BarPainter bars = barsOf({std::move(stack)});
        // Replaces the scale barsOf worked out. The value 100 is then half of 208 px, which puts
        // the top at 216 - 104 = 112.
        bars.max = 200;
        // White ink keeps the axis and grid from colouring the pixel under test.
        bars.ink = {QColor(Qt::white), QColor(Qt::white), QColor(Qt::white)};
        const QImage image = painted([&](QPainter& p, QSizeF size) { bars.paint(p, size); }, QSize(600, 240));
        // The pixel is the bar's top left corner. It is pure red when the corner is square, and
        // rounding takes colour away from it.
        return image.pixelColor(304, 112) == QColor(Qt::red);
    };
    // The 0.1 segment is too thin to draw but still counts as lying on top, so the segment below
    // keeps its square corner.
    EXPECT_TRUE(cornerPainted({100, 0.1}));
    // The stack's last drawn segment, or one under nothing but values at 0 or below, is rounded at the top.
    EXPECT_FALSE(cornerPainted({100, 0}));
    EXPECT_FALSE(cornerPainted({100}));
}

}  // namespace
}  // namespace tovera::test
