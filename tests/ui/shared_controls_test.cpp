/*
 * Shows the shared controls at chosen sizes and checks the geometry, pixels, input and
 * accessibility that result. A test that depends on language or theme calls show() before it
 * builds the control, then showAt() lays the control out so that positions can be read. Tap
 * actions run after the mouse event, so settle() has to come before their effects are checked. The
 * table tests measure a cell's column through the cell's parent widget, which is its slot.
 */
#include <QAccessible>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "ui/controls/brand_logo.h"
#include "ui/controls/busy_bar.h"
#include "ui/controls/fitted_text.h"
#include "ui/controls/key_value_rows.h"
#include "ui/controls/kpi_row.h"
#include "ui/controls/kpi_tile.h"
#include "ui/controls/list_item_card.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/panel_shadow.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tovera_panel.h"
#include "ui/controls/tv_table.h"
#include "ui/controls_fixture.h"
#include "ui/design/text_view.h"
#include "ui/design/tv_tone.h"

namespace tovera {
namespace {

using test::showAt;

// Adds nothing to LookTest, but gives these tests a suite name and TableTest a base.
class SharedControls : public test::LookTest {};

TEST_F(SharedControls, PanelInsetStartsAtTheStartEdgeOfEitherLanguage) {
    for (const char* locale : {"en", "ar"}) {
        show(locale, false);
        auto* child = new QWidget;
        // The inset reads start, top, end, bottom. In Arabic the start is the right edge, so the
        // 30 of the end lands on the left.
        ToveraPanel panel(child, {10, 5, 30, 7});
        showAt(panel, 200, 100);
        const bool arabic = QString::fromLatin1(locale) == QStringLiteral("ar");
        EXPECT_EQ(child->geometry().left(), arabic ? 30 : 10) << locale;
        // QRect::right() is the last pixel inside, hence the extra 1. In English the child covers
        // 10 to 169 of 200 pixels, and 200 - 169 - 1 gives 30.
        EXPECT_EQ(panel.width() - child->geometry().right() - 1, arabic ? 10 : 30) << locale;
        EXPECT_EQ(child->geometry().top(), 5);
        EXPECT_EQ(panel.height() - child->geometry().bottom() - 1, 7);
    }
}

// The largest difference of any colour channel between two images of one size.
int largestDifference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            // Takes the worst single channel, not a sum: (200, 10, 10) against (198, 10, 15)
            // counts as 5. Alpha is compared like the colours.
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return largest;
}

// Grabs one holder three times, with the panel's own shadow, with Qt's blurred shadow and with
// none, so that nothing but the effect differs between the images.
TEST_F(SharedControls, PanelShadowLooksAsTheBlurredPanelDidAtAnySize) {
    struct Row {
        QSize size;
        // A child dimmed by an effect of its own, which must still be drawn.
        bool dimmedChild = false;
    };
    // Short sides are cast whole; long ones, odd or even, are stretched between their corners.
    const std::vector<Row> rows = {{{60, 40}}, {{300, 900}}, {{301, 151}}, {{137, 1203}}, {{240, 160}, true}};
    for (const bool dark : {false, true}) {
        show("en", dark);
        for (const Row& row : rows) {
            const QSize size = row.size;
            SCOPED_TRACE(QStringLiteral("%1x%2 %3%4")
                             .arg(size.width())
                             .arg(size.height())
                             .arg(dark ? "dark" : "light", row.dimmedChild ? " dimmed child" : "")
                             .toStdString());
            QWidget holder;
            auto* layout = new QVBoxLayout(&holder);
            // The margins leave room for the shadow, which falls outside the panel but must be
            // inside the grabbed holder. The 60 added to each side of the size below is these two
            // margins.
            layout->setContentsMargins(30, 30, 30, 30);
            auto* child = new QWidget;
            if (row.dimmedChild) {
                // A plain child widget paints its palette's window colour only when it fills its
                // background, so without this the red would not appear.
                child->setAutoFillBackground(true);
                QPalette palette = child->palette();
                palette.setColor(QPalette::Window, Qt::red);
                child->setPalette(palette);
                auto* dim = new QGraphicsOpacityEffect(child);
                dim->setOpacity(0.5);
                child->setGraphicsEffect(dim);
            }
            auto* panel = new ToveraPanel(child);
            panel->setFixedSize(size);
            layout->addWidget(panel);
            showAt(holder, size.width() + 60, size.height() + 60);
            const auto* ours = qobject_cast<PanelShadow*>(panel->graphicsEffect());
            ASSERT_NE(ours, nullptr);
            const QImage cheap = holder.grab().toImage();
            if (row.dimmedChild) {
                // Pure red at half opacity over white is about (255, 128, 128), so red leads green
                // by 127, well over the 60 asked for. A child left out of the drawing would show
                // only the panel's own ground here.
                const QColor middle = cheap.pixelColor(holder.width() / 2, holder.height() / 2);
                EXPECT_GT(middle.red(), middle.green() + 60) << "the dimmed child is drawn";
            }

            // The offset, radius and colour must be copied before setGraphicsEffect() below, which
            // deletes the effect it replaces and leaves ours dangling. The first image has been
            // taken by then for the same reason.
            auto* blurred = new QGraphicsDropShadowEffect;
            blurred->setOffset(ours->offset());
            blurred->setBlurRadius(ours->blurRadius());
            blurred->setColor(ours->color());
            panel->setGraphicsEffect(blurred);
            const QImage reference = holder.grab().toImage();
            // One step per channel is allowed, which leaves room for rounding but not for a
            // visible edge.
            EXPECT_LE(largestDifference(cheap, reference), 1);
            panel->setGraphicsEffect(nullptr);
            // Guards the comparison above: if neither image held a shadow they would match as
            // well. Taking the effect away must therefore change some channel by more than 4.
            EXPECT_GT(largestDifference(reference, holder.grab().toImage()), 4) << "no shadow to compare";
        }
    }
}

TEST_F(SharedControls, BrandLogoKeepsTheImageProportionsInBothThemes) {
    for (bool dark : {false, true}) {
        show("en", dark);
        BrandLogo logo(200);
        EXPECT_EQ(logo.sizeHint().width(), 200);
        EXPECT_GT(logo.sizeHint().height(), 20) << "the logo image must load in the " << (dark ? "dark" : "light") << " theme";
        // With the width fixed at 200, a height between 20 and 200 accepts an image that is wider
        // than it is high, but less than ten times as wide.
        EXPECT_LT(logo.sizeHint().height(), 200);
        EXPECT_EQ(logo.accessibleName(), QStringLiteral("Tovera — توفيرا"));
    }
}

TEST_F(SharedControls, NoticeStripeRunsDownTheStartEdge) {
    for (const char* locale : {"en", "ar"}) {
        show(locale, false);
        NoticeBanner banner(TvTone::error, QStringLiteral("Printer offline"), QStringLiteral("Check the cable"));
        showAt(banner, 400, 100);
        // Both samples below are the third pixel in from their edge, so the stripe must be at
        // least 3 pixels wide. They are taken at half height, away from the corners.
        const QRgb stripe = toneColors(TvTone::error).foreground.rgb();
        const QRgb fill = toneColors(TvTone::error).background.rgb();
        const int middle = banner.height() / 2;
        const bool arabic = QString::fromLatin1(locale) == QStringLiteral("ar");
        EXPECT_EQ(test::pixelAt(banner, {2, middle}), arabic ? fill : stripe) << locale;
        EXPECT_EQ(test::pixelAt(banner, {banner.width() - 3, middle}), arabic ? stripe : fill) << locale;
    }
}

TEST_F(SharedControls, NoticeShowsTheReasonLineOnlyWhenGiven) {
    NoticeBanner banner(TvTone::warn, QStringLiteral("Day not open"));
    banner.setDetailKey(QStringLiteral("main-day-notice"));
    // isVisible() is false for any child of a hidden window, so the banner must be on screen
    // before the reason line is checked; otherwise the first check would pass without proving
    // anything.
    showAt(banner, 400, 120);
    EXPECT_FALSE(banner.reason()->isVisible());
    EXPECT_EQ(banner.findChild<TextView*>(QStringLiteral("main-day-notice")), banner.detail());
    banner.setReason(QStringLiteral("Open the day before selling."));
    EXPECT_TRUE(banner.reason()->isVisible());
}

TEST_F(SharedControls, ChipCutsALongLabelAtTwoLinesUnlessItWraps) {
    const QString label = QStringLiteral("Waiting for the Main terminal to finish its Full Sync before counting");
    const TvTextStyle style{.size = 13, .weight = QFont::DemiBold};
    // A single letter at a width of 1000 cannot wrap, so this is the height of one line. The style
    // has to equal that of the chip's label, or the two-line check below measures the wrong thing.
    const int oneLine = TextView(QStringLiteral("x"), style).heightForWidth(1000);

    QWidget host;
    auto* column = new QVBoxLayout(&host);
    auto* cut = new StatusChip(label, TvTone::warn);
    auto* wrapped = new StatusChip(label, TvTone::warn, true);
    // With an alignment the layout does not stretch a chip to fill its cell, so the width checks
    // look at the width the chip asks for, held within the 180 of the host.
    column->addWidget(cut, 0, Qt::AlignLeading);
    column->addWidget(wrapped, 0, Qt::AlignLeading);
    column->addStretch(1);
    showAt(host, 180, 400);

    EXPECT_EQ(cut->label()->height(), 2 * oneLine);
    EXPECT_GT(wrapped->label()->height(), 2 * oneLine);
    EXPECT_LE(cut->width(), 180);
    EXPECT_LE(wrapped->width(), 180);

    StatusChip brief(QStringLiteral("Open"), TvTone::ok);
    // Gives the chip exactly the size it asks for, so the limits below test its own hint and not a
    // size chosen here.
    showAt(brief, brief.sizeHint().width(), brief.heightForWidth(brief.sizeHint().width()));
    EXPECT_GE(brief.height(), 28);
    EXPECT_LT(brief.width(), 100) << "a chip shrinks to its label";
}

// Beside a text that takes the rest of a narrow row, a chip gives way only between its words, never inside one.
TEST_F(SharedControls, AChipBesideAWideTextKeepsEachWordWhole) {
    // Must be the font of the chip's label, because the words are measured here and compared with
    // the label's real width.
    const QFontMetricsF metrics(TvTextStyle{.size = 13, .weight = QFont::DemiBold}.font());
    for (const QString& label : {QStringLiteral("Confirmed"), QStringLiteral("Not confirmed")}) {
        QWidget host;
        auto* row = new QHBoxLayout(&host);
        row->setContentsMargins(0, 0, 0, 0);
        // The stretch of 1 hands all spare width to the text, and the chip has none, so in a row
        // of 120 pixels the chip is pressed towards its least width.
        row->addWidget(new TextView(QStringLiteral("Warehouse receipt of the central store"), {.size = 14}), 1);
        auto* chip = new StatusChip(label, TvTone::ok);
        row->addWidget(chip);
        showAt(host, 120, 200);
        for (const QString& word : label.split(QLatin1Char(' '))) {
            // Widget widths are whole pixels while a word's advance is a fraction, hence the half
            // pixel: a word of 62.4 in a label of 62 passes, one of 63 does not.
            EXPECT_LE(metrics.horizontalAdvance(word), chip->label()->width() + 0.5) << word.toStdString();
        }
    }
}

TEST_F(SharedControls, FigureColourTellsOnlyOkWarnAndError) {
    struct Case {
        std::optional<TvTone> tone;
        // Names a member of ToveraColors rather than a fixed colour, so a case does not depend on
        // the theme.
        ToveraColorRole figure;
    };
    // Easy to mix up: the warn tone takes the accent colour, while the accent tone itself keeps
    // the plain text colour, as a tile without a tone does.
    const Case cases[] = {
        {std::nullopt, &ToveraColors::text},   {TvTone::neutral, &ToveraColors::text},
        {TvTone::info, &ToveraColors::text},   {TvTone::accent, &ToveraColors::text},
        {TvTone::ok, &ToveraColors::green},    {TvTone::warn, &ToveraColors::accent},
        {TvTone::error, &ToveraColors::red},
    };
    for (const Case& c : cases) {
        KpiTile tile(QStringLiteral("1,250"), QStringLiteral("Orders"), c.tone);
        EXPECT_TRUE(tile.value()->textStyle().color == TvColor(c.figure)) << static_cast<int>(c.tone.value_or(TvTone::neutral));
    }
}

TEST_F(SharedControls, FigureShrinksToFitAndKeepsItsKey) {
    KpiTile tile(QStringLiteral("EGP 1,234,567,890.00"), QStringLiteral("Sales today"));
    tile.setValueKey(QStringLiteral("report-sales"));
    showAt(tile, 160, 120);
    auto* figure = tile.findChild<FittedText*>(QStringLiteral("report-sales"));
    ASSERT_NE(figure, nullptr);
    EXPECT_EQ(figure->text(), QStringLiteral("EGP 1,234,567,890.00"));
    // Only the scale gives way in a narrow tile; the text checked above is still the full figure,
    // not a shortened one.
    EXPECT_LT(figure->fitScale(), 1.0);
    EXPECT_LE(figure->width(), 160);
    EXPECT_GE(tile.height(), 96);
    tile.resize(900, 120);
    // Layout work that the resize has posted must be done before the scale is read. A scale of
    // exactly 1 at 900 pixels shows that the figure grows back but not past its normal size.
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(figure->fitScale(), 1.0);
}

TEST_F(SharedControls, KpiRowKeepsEqualSlotsAtEveryWidth) {
    struct Case {
        int width;
        // Expected slot of each of the three tiles: row, column; and the slot width.
        int rows[3];
        int columns[3];
        int slotWidth;
    };
    // The row is built for 4 slots with gaps of 20. At 1200 each slot is (1200 - 60) / 4 = 285 and
    // the fourth stays empty. At 700 two slots of 340 fit, so the second tile starts at 360 and
    // the third moves to the next row. At 500 the tiles stack at full width.
    const Case cases[] = {
        {1200, {0, 0, 0}, {0, 1, 2}, (1200 - 3 * 20) / 4},
        {700, {0, 0, 1}, {0, 1, 0}, (700 - 20) / 2},
        {500, {0, 1, 2}, {0, 0, 0}, 500},
    };
    for (const Case& c : cases) {
        std::vector<QWidget*> tiles;
        for (int i = 0; i < 3; ++i) tiles.push_back(new KpiTile(QString::number(i), QStringLiteral("Figure")));
        KpiRow row(tiles, 4);
        // Asking the row for its own height leaves no spare space to spread over the tiles, which
        // would upset the vertical positions.
        showAt(row, c.width, row.heightForWidth(c.width));
        const int rowHeight = tiles[0]->height();
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(tiles[i]->width(), c.slotWidth, 1) << c.width << " tile " << i;
            EXPECT_NEAR(tiles[i]->x(), c.columns[i] * (c.slotWidth + 20), 1) << c.width << " tile " << i;
            // One height serves for all rows because the three tiles carry the same label and a
            // single digit each.
            EXPECT_EQ(tiles[i]->y(), c.rows[i] * (rowHeight + 20)) << c.width << " tile " << i;
        }
    }
}

TEST_F(SharedControls, KpiRowStretchesTheTilesOfARowToTheTallest) {
    auto* shortTile = new KpiTile(QStringLiteral("3"), QStringLiteral("Open"));
    auto* tallTile = new KpiTile(QStringLiteral("12"), QStringLiteral("Orders waiting for payment at the Payment terminal"));
    KpiRow row({shortTile, tallTile});
    showAt(row, 600, row.heightForWidth(600));
    EXPECT_EQ(shortTile->height(), tallTile->height());
    // Guards the check above: the long label must really push its tile past 96, or two tiles at
    // their usual height would be equal without any stretching.
    EXPECT_GT(tallTile->height(), 96);
}

TEST_F(SharedControls, KeyValueRowsStackBelowTheirWidth) {
    for (const char* locale : {"en", "ar"}) {
        show(locale, false);
        auto* value = test::plainText(QStringLiteral("EGP 120.00"));
        // The label column is 180 wide, and below a total width of 360 the value moves under its
        // label.
        KeyValueRows rows({{QStringLiteral("Total"), value}}, 180, 360);
        EXPECT_TRUE(value->textStyle() == (TvTextStyle{.size = 14, .weight = QFont::DemiBold}));

        showAt(rows, 360, rows.heightForWidth(360));
        TextView* label = rows.labelAt(0);
        const bool arabic = QString::fromLatin1(locale) == QStringLiteral("ar");
        EXPECT_EQ(label->width(), 180);
        // The value touches the label in both languages. In Arabic the label covers 180 to 360, so
        // a value 70 wide starts at 110 and ends at 180.
        EXPECT_EQ(value->x(), arabic ? 360 - 180 - value->width() : 180) << locale;
        EXPECT_EQ(label->x(), arabic ? 180 : 0) << locale;
        EXPECT_GE(rows.height(), 26);

        // One pixel under the limit: 360 still sits side by side, 359 stacks. The label then
        // starts 3 pixels down and the value follows directly below it.
        rows.resize(359, rows.heightForWidth(359));
        QCoreApplication::processEvents();
        EXPECT_EQ(label->y(), 3);
        EXPECT_EQ(value->y(), 3 + label->height());
        EXPECT_EQ(value->x(), arabic ? 359 - value->width() : 0) << locale;
    }
}

TEST_F(SharedControls, KeyValueRowsAlignTopOrCentre) {
    for (bool alignTop : {false, true}) {
        auto* value = test::plainText(QStringLiteral("A long address that wraps onto a second and a third line here"));
        // Shown at 300, above the stacking limit of 260, the value has at most 300 - 120 = 180
        // pixels, so the address wraps while its label does not.
        KeyValueRows rows({{QStringLiteral("Address"), value}}, 120, 260, alignTop);
        showAt(rows, 300, rows.heightForWidth(300));
        TextView* label = rows.labelAt(0);
        // With equal heights, top and centre alignment would look the same and neither branch
        // would prove anything.
        ASSERT_GT(value->height(), label->height());
        if (alignTop) {
            EXPECT_EQ(label->y(), value->y());
        } else {
            EXPECT_NEAR(label->geometry().center().y(), value->geometry().center().y(), 1);
        }
    }
}

TEST_F(SharedControls, ListCardTapsOnlyWithAnAction) {
    ListItemCard card(QStringLiteral("Cash"), QStringLiteral("EGP 120.00"));
    showAt(card, 300, 80);
    EXPECT_GE(card.height(), 64);
    int taps = 0;
    QTest::mouseClick(&card, Qt::LeftButton);
    test::settle();
    EXPECT_EQ(taps, 0);
    EXPECT_EQ(card.focusPolicy(), Qt::NoFocus);

    card.setOnTap([&taps] { ++taps; });
    QTest::mouseClick(&card, Qt::LeftButton);
    // The click has been handled by now but the action only waits its turn; settle() lets it run.
    // The card can therefore be changed or deleted by its own action.
    EXPECT_EQ(taps, 0) << "the action runs after the event";
    test::settle();
    EXPECT_EQ(taps, 1);
    card.setFocus();
    QTest::keyClick(&card, Qt::Key_Space);
    test::settle();
    EXPECT_EQ(taps, 2);
}

TEST_F(SharedControls, ListCardActionMayRemoveTheCard) {
    auto host = std::make_unique<QWidget>();
    auto* card = new ListItemCard(QStringLiteral("Cash"), QStringLiteral("EGP 1.00"), nullptr, false, host.get());
    showAt(*host, 300, 80);
    // The host has no layout, so sizing the host does not size the card; the click needs a card
    // with an area.
    card->resize(300, 80);
    // Works only because the action runs after the mouse event is over: called from inside the
    // handler, it would return into a deleted widget. Deleting the card also takes it off the
    // host's list of children, so the host does not delete it again.
    card->setOnTap([card] { delete card; });
    QTest::mouseClick(card, Qt::LeftButton);
    test::settle();
    EXPECT_EQ(host->findChild<ListItemCard*>(), nullptr);
}

TEST_F(SharedControls, BusyBarLiesAcrossTheTopWhileBusy) {
    auto* child = new QLabel(QStringLiteral("content"));
    BusyBar bar(child);
    bar.setBarKey(QStringLiteral("page-busy-bar"));
    showAt(bar, 300, 100);
    QWidget* line = bar.findChild<QWidget*>(QStringLiteral("page-busy-bar"));
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->isVisible());
    // The child fills the whole control while idle, so no strip at the top is set aside for the
    // line.
    EXPECT_EQ(child->size(), bar.size());

    bar.setBusy(true);
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->geometry(), QRect(0, 0, 300, 2));
    bar.setBusy(false);
    EXPECT_FALSE(line->isVisible());
}

class TableTest : public SharedControls {
protected:
    // The flex values 2, 1, 1 and 1 add up to 5. A table 16 + 5 * n + 4 * 16 wide thus gives
    // shares of 2n, n, n and n, unless a figure or header word needs more. The last two columns
    // are numeric.
    static std::vector<TvColumn> columns() {
        return {{QStringLiteral("Product"), 2, false},
                {QStringLiteral("Lot"), 1, false},
                {QStringLiteral("Quantity"), 1, true},
                {QStringLiteral("Total"), 1, true}};
    }
};

TEST_F(TableTest, ShortRowFillsTheFirstSlotsInProportionToFlex) {
    auto* product = test::plainText(QStringLiteral("Panadol"));
    auto* lot = test::plainText(QStringLiteral("L-22"));
    // Only two of the four cells are given. They keep the 200 and 100 pixels of a full row and do
    // not spread over the empty columns.
    TvTable table(columns(), {{QStringLiteral("row-a"), {product, lot}}});
    // 16 at the start, then each slot followed by 16.
    showAt(table, 16 + 5 * 100 + 4 * 16, 200);
    // Each slot is its flex share of the width left after the spacing.
    EXPECT_EQ(product->parentWidget()->geometry().left(), 16);
    EXPECT_EQ(product->parentWidget()->width(), 200);
    EXPECT_EQ(lot->parentWidget()->geometry().left(), 16 + 200 + 16);
    EXPECT_EQ(lot->parentWidget()->width(), 100);
    ASSERT_EQ(table.rowCount(), 1);
    EXPECT_EQ(table.rowAt(0)->objectName(), QStringLiteral("row-a"));
    EXPECT_GE(table.rowAt(0)->height(), 56);
    EXPECT_GE(table.header()->height(), 40);
}

TEST_F(TableTest, NumericColumnsAlignToTheEnd) {
    auto* quantity = test::plainText(QStringLiteral("3"));
    TvTable table(columns(), {{QString(), {test::plainText(QStringLiteral("A")), test::plainText(QStringLiteral("B")), quantity}}});
    showAt(table, 600, 200);
    const QRect slot = quantity->parentWidget()->geometry();
    // The cell's geometry is relative to its slot, so its last pixel must be the slot's last one,
    // width - 1.
    EXPECT_EQ(quantity->geometry().right(), slot.width() - 1);
}

// A figure too wide for its column's share stays on one line, the column taking its width from the others,
// and the rows and the header keep their columns in line.
TEST_F(TableTest, AColumnIsAsWideAsItsLongestFigure) {
    auto* product = test::plainText(QStringLiteral("Panadol"));
    auto* lot = test::plainText(QStringLiteral("L-1"));
    auto* small = test::plainText(QStringLiteral("EGP 0.00"));
    auto* large = test::plainText(QStringLiteral("EGP 1,204,500.00"));
    TvTable table(columns(), {{QStringLiteral("a"), {product, lot, test::plainText(QStringLiteral("3")), small}},
                              {QStringLiteral("b"), {test::plainText(QStringLiteral("Brufen")), test::plainText(QStringLiteral("L-2")),
                                                     test::plainText(QStringLiteral("1")), large}}});
    // The total's share, 60 px, is narrower than the large figure.
    ASSERT_GT(large->sizeHint().width(), 60);
    showAt(table, 16 + 5 * 60 + 4 * 16, 300);
    // The column grows at the cost of the others. If the total took 110 of the 300 shared pixels
    // and the quantity 60, the remaining 130 would split into about 87 and 43, which is why the
    // flex check below allows a difference of 1.
    EXPECT_EQ(large->parentWidget()->width(), large->sizeHint().width());
    EXPECT_EQ(large->height(), large->sizeHint().height()) << "the figure wraps";
    // The short figure in the other row gets the same slot, left edge included, so one row's long
    // figure decides the column for all rows.
    EXPECT_EQ(small->parentWidget()->geometry(), large->parentWidget()->geometry());
    // What is left is shared by the flex.
    EXPECT_NEAR(product->parentWidget()->width(), 2 * lot->parentWidget()->width(), 1);
}

// A header label wraps between its words only: a word wider than its column's share widens the column,
// in the rows too, and a label given later (a language change) is held the same way.
TEST_F(TableTest, AColumnIsWideEnoughForItsHeaderToShowWhole) {
    // Finds a header label by its present text, so it has to be called again after the labels
    // change. It gives null when no label matches, hence the asserts after each call.
    const auto headerLabel = [](const TvTable& table, const QString& text) -> TextView* {
        for (TextView* label : table.header()->findChildren<TextView*>()) {
            if (label->text() == text) return label;
        }
        return nullptr;
    };
    auto* quantity = test::plainText(QStringLiteral("3"));
    auto* total = test::plainText(QStringLiteral("9"));
    TvTable table(columns(), {{QStringLiteral("a"), {test::plainText(QStringLiteral("A")), test::plainText(QStringLiteral("B")),
                                                     quantity, total}}});
    // Each share is 40 px, narrower than "Quantity".
    showAt(table, 16 + 5 * 40 + 4 * 16, 300);
    TextView* quantityLabel = headerLabel(table, QStringLiteral("Quantity"));
    ASSERT_NE(quantityLabel, nullptr);
    ASSERT_GT(quantityLabel->leastWholeWidth(), 40);
    EXPECT_GE(quantityLabel->parentWidget()->width(), quantityLabel->leastWholeWidth());
    // The cell and its header label live in different parents, yet both slots start at the same
    // offset and have the same width, which keeps the column in line.
    EXPECT_EQ(quantity->parentWidget()->geometry().left(), quantityLabel->parentWidget()->geometry().left());
    EXPECT_EQ(quantity->parentWidget()->width(), quantityLabel->parentWidget()->width());

    // Three words in two lines: wider than its widest word.
    table.setColumnLabels({QStringLiteral("Product"), QStringLiteral("Lot"), QStringLiteral("Qty"),
                           QStringLiteral("Price after discount")});
    // The new labels are set on a table already on screen, so the columns are measured again only
    // once pending layout work has run.
    test::settle();
    TextView* totalLabel = headerLabel(table, QStringLiteral("Price after discount"));
    ASSERT_NE(totalLabel, nullptr);
    // Makes sure the case is the harder one: on two lines, two of the three words must share a
    // line, as in "Price after" above "discount", so fitting the longest word alone would not be
    // enough.
    ASSERT_GT(totalLabel->leastWholeWidth(), TextView(QStringLiteral("discount"), totalLabel->textStyle()).leastWholeWidth());
    EXPECT_GE(totalLabel->parentWidget()->width(), totalLabel->leastWholeWidth());
    EXPECT_EQ(total->parentWidget()->width(), totalLabel->parentWidget()->width());
}

TEST_F(TableTest, OnlyTappableRowsTakeTapsAndShowFeedback) {
    int taps = 0;
    TvTable table(columns(), {{QStringLiteral("plain"), {test::plainText(QStringLiteral("A"))}},
                              {QStringLiteral("tappable"), {test::plainText(QStringLiteral("B"))}, false, [&taps] { ++taps; }}});
    showAt(table, 600, 300);
    for (int i = 0; i < 2; ++i) {
        TvTableRowView* row = table.rowAt(i);
        // The row is drawn before the press and again while the button is still down, because
        // feedback would be gone after the release. The images must be equal for the plain row,
        // index 0, and differ for the tappable one.
        const QImage before = row->grab().toImage();
        QTest::mousePress(row, Qt::LeftButton, {}, QPoint(300, row->height() / 2));
        const QImage pressed = row->grab().toImage();
        QTest::mouseRelease(row, Qt::LeftButton, {}, QPoint(300, row->height() / 2));
        test::settle();
        EXPECT_EQ(before == pressed, i == 0) << row->objectName().toStdString();
    }
    // Both rows were clicked, but only the second has an action, so one tap is counted.
    EXPECT_EQ(taps, 1);
}

TEST_F(TableTest, SelectedOrTappableRowsAreOneElementForAssistiveTechnology) {
    TvTable table(columns(), {{QStringLiteral("plain"), {test::plainText(QStringLiteral("Panadol")), test::plainText(QStringLiteral("L-1"))}},
                              {QStringLiteral("chosen"), {test::plainText(QStringLiteral("Brufen")), test::plainText(QStringLiteral("L-2"))}, true},
                              {QStringLiteral("tappable"), {test::plainText(QStringLiteral("Voltaren"))}, false, [] {}}});
    showAt(table, 600, 300);
    QAccessibleInterface* plain = QAccessible::queryAccessibleInterface(table.rowAt(0));
    QAccessibleInterface* chosen = QAccessible::queryAccessibleInterface(table.rowAt(1));
    QAccessibleInterface* tappable = QAccessible::queryAccessibleInterface(table.rowAt(2));
    ASSERT_TRUE(plain && chosen && tappable);
    // A plain row leaves its cells to be read one by one. A selected or tappable row hides them
    // and speaks as a single element, with a name joined from the cell texts, such as "Brufen,
    // L-2".
    EXPECT_GT(plain->childCount(), 0);
    EXPECT_FALSE(plain->state().selectable);
    EXPECT_EQ(chosen->childCount(), 0);
    EXPECT_TRUE(chosen->state().selected);
    EXPECT_EQ(chosen->text(QAccessible::Name), QStringLiteral("Brufen, L-2"));
    EXPECT_EQ(tappable->childCount(), 0);
    EXPECT_FALSE(tappable->state().selected);
    EXPECT_TRUE(tappable->state().selectable);
}

TEST_F(TableTest, ReplacingRowsFromARowTapIsSafe) {
    TvTable table(columns(), {});
    std::function<void()> rebuild;
    // Declared first and assigned here because the lambda puts rebuild itself into the new row. It
    // holds references, so each copy kept by a row still reaches the same table and function, and
    // every tap replaces the very row that was tapped.
    rebuild = [&] {
        table.setRows({{QStringLiteral("again"), {test::plainText(QStringLiteral("X"))}, false, rebuild}});
    };
    rebuild();
    showAt(table, 600, 300);
    for (int i = 0; i < 3; ++i) {
        // The row is asked for anew on each pass, since the one clicked before has been replaced
        // and a kept pointer would be stale.
        QTest::mouseClick(table.rowAt(0), Qt::LeftButton);
        test::settle();
    }
    // Three taps still leave one row, so setRows() replaces the rows and does not add to them.
    EXPECT_EQ(table.rowCount(), 1);
}

}  // namespace
}  // namespace tovera
