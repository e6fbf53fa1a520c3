/*
 * Drives a table of rows through real widgets and reads back what a user would meet: pixels, row
 * and part rectangles, signals, heights and accessible names. A typical test builds rows with
 * string keys, hands them to the table, shows it at a fixed size, lets pending events run, and
 * then asks the table, its model or its delegate for results. Keys tie the steps together, because
 * rectangles, presses and button changes are looked up by them. Expected sizes come from
 * separately built text views, buttons and chips instead of fixed numbers, so they follow the font
 * in use. Look settings such as theme and text scale are shared by the process, so the order of
 * changing and restoring them matters.
 */
#include "ui/controls/tv_rows_table.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QScrollArea>
#include <QScrollBar>
#include <QListView>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <set>

#include "controls_fixture.h"
#include "ui/controls/fitted_text.h"
#include "ui/controls/status_chip.h"
#include "support/screen_images.h"
#include "ui/design/tovera_look.h"

namespace tovera {
namespace {

using test::settle;
using test::showAt;

const QString kName = QStringLiteral("بنادول إكسترا");

// The numbers are shares of the width, not pixels: 300, 200 and 100 divide the free room 3:2:1.
// The last column is also marked as an end column, which puts its parts at the slot's far edge.
std::vector<TvColumn> columns() {
    return {{QStringLiteral("Medicine"), 300}, {QStringLiteral("Batch"), 200}, {QStringLiteral("Price"), 100, true}};
}

// Part keys are built from the row key, so row "a" has the button "add-a" and the cell "price-a".
// They have to differ between rows, because setButtonsEnabled names a button by its key alone,
// without its row.
TvRowData rowOf(const QString& key, const QString& name, bool addEnabled = true) {
    // Two lines in one cell, a figure above a button. This is what makes textOf answer with a line
    // break between them, and what gives the column a least width.
    TvRowCell price{.lines = {{.parts = {TvCellPart::fittedOf(QStringLiteral("EGP 45.00"), {.size = 14})}},
                              {.parts = {TvCellPart::buttonOf(QStringLiteral("add-") + key, QStringLiteral("Add"),
                                                              tvButton(TvButtonKind::primary), addEnabled)}}},
                    .key = QStringLiteral("price-") + key};
    return {.key = key,
            .cells = {{.lines = {{.parts = {TvCellPart::textOf(name, {.size = 14, .weight = QFont::Bold}, 2)}}}},
                      {.lines = {{.parts = {TvCellPart::chipOf(QStringLiteral("B-1"), TvTone::ok)}}}},
                      price},
            .tappable = true};
}

// The columns, left to right, where something other than the row's background is drawn.
std::vector<bool> inkedSlots(const QImage& image, const QRect& row, const TvRowsDelegate& delegate, bool rightToLeft) {
    // The background is sampled 2 px inside the corner, so the row must be blank there. The row
    // rectangle has to be in the image's own coordinates, which is why callers translate it first.
    const QRgb background = image.pixel(row.left() + 2, row.top() + 2);
    std::vector<bool> inked;
    for (const auto& [x, width] : delegate.columnPlaces(row.width())) {
        // columnPlaces answers for left to right. Mirroring measures from the other edge: in a row
        // 700 wide, a slot at 16 with width 300 starts at 700 - 16 - 300 = 384. The result stays
        // in logical column order either way.
        const int left = rightToLeft ? row.width() - x - width : x;
        bool any = false;
        // The scan leaves out a few pixels at the top and bottom, so a line along the row's edge
        // does not count as ink. It stops at the first pixel that differs.
        for (int px = left; px < left + width && !any; ++px)
            for (int py = row.top() + 4; py < row.bottom() - 4 && !any; ++py) any = image.pixel(px, py) != background;
        inked.push_back(any);
    }
    return inked;
}

class RowsTableTest : public test::LookTest {};

TEST_F(RowsTableTest, TheModelPassesTheTesterAndRowsUnderTheSameKeysChangeInPlace) {
    TvRowsModel model;
    // Created while the model is still empty, so it watches the later setRows calls. In Fatal mode
    // an inconsistent signal or index ends the run at once instead of being logged.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    model.setRows({rowOf(QStringLiteral("a"), QStringLiteral("Panadol")), rowOf(QStringLiteral("b"), QStringLiteral("Brufen"))});
    // Going from no rows to two changes the list of keys, so this first call is a reset and not a
    // change in place.
    EXPECT_EQ(resets.size(), 1);
    model.setRows({rowOf(QStringLiteral("a"), QStringLiteral("Panadol Extra")), rowOf(QStringLiteral("b"), QStringLiteral("Brufen"))});
    EXPECT_EQ(resets.size(), 1) << "the same keys keep the rows";
    // Two rows were handed over but one signal came: "b" is equal to what it was, and just the new
    // name of "a" is reported.
    EXPECT_EQ(changes.size(), 1);
    // The display text joins the texts of all parts, through cells and lines, with a comma and a
    // space. It is also the name that assistive technology reads for the row.
    EXPECT_EQ(model.data(model.index(0), Qt::DisplayRole).toString(), QStringLiteral("Panadol Extra, B-1, EGP 45.00, Add"));
    EXPECT_EQ(model.data(model.index(1), TvRowsModel::kKeyRole).toString(), QStringLiteral("b"));
    EXPECT_EQ(model.rowKeyed(QStringLiteral("b")), 1);
    EXPECT_EQ(model.rowKeyed(QStringLiteral("c")), std::nullopt);
    // Asked for by a cell's key, the texts are joined by line instead, so the figure and the
    // button label come apart at a line break.
    EXPECT_EQ(model.textOf(0, QStringLiteral("price-a")), QStringLiteral("EGP 45.00\nAdd"));
    EXPECT_EQ(model.part(1, QStringLiteral("add-b"))->text, QStringLiteral("Add"));
    // Leaving out "a" changes the list of keys although "b" itself is the same, so the model
    // resets a second time.
    model.setRows({rowOf(QStringLiteral("b"), QStringLiteral("Brufen"))});
    EXPECT_EQ(resets.size(), 2);
    model.setRows({});
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(RowsTableTest, ArabicRowsDrawTheirTextsMirrored) {
    for (const char* locale : {"en", "ar"}) {
        for (const bool dark : {false, true}) {
            SCOPED_TRACE(std::string(locale) + (dark ? " dark" : " light"));
            show(locale, dark);
            const bool arabic = QString::fromLatin1(locale) == QStringLiteral("ar");
            QWidget holder;
            holder.setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
            // The holder owns the table once the layout has taken it in, so it is not deleted
            // here.
            auto* table = new TvRowsTable(columns(), 64, false);
            auto* layout = new QVBoxLayout(&holder);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(table);
            // The stretch takes the height that is left over, so the table keeps its own height
            // instead of being pulled to the holder's 300 px.
            layout->addStretch(1);
            // The first column empty in the second row: only its other slots draw.
            TvRowData second = rowOf(QStringLiteral("b"), QString());
            table->setRows({rowOf(QStringLiteral("a"), arabic ? kName : QStringLiteral("Panadol Extra")), second});
            showAt(holder, 700, 300);
            settle();
            // Both rows must lie fully inside the table before pixels are read from them;
            // otherwise the scan below would look at something else.
            ASSERT_GE(table->height(), table->header()->height() + 2 * 64);
            const QImage image = holder.grab().toImage();
            // Row and part rectangles are relative to the view's viewport, while the image covers
            // the whole holder with the header in it. The origin bridges the two.
            const QPoint origin = table->view()->viewport()->mapTo(&holder, QPoint(0, 0));
            for (const char* key : {"a", "b"}) {
                const std::optional<QRect> rect = table->rowRect(QString::fromLatin1(key));
                ASSERT_TRUE(rect.has_value());
                const std::vector<bool> inked =
                    inkedSlots(image, rect->translated(origin), *static_cast<TvRowsDelegate*>(table->view()->itemDelegate()), arabic);
                // Slots named in logical order, found at their mirrored places.
                EXPECT_EQ(inked, (std::vector<bool>{std::string(key) == "a", true, true})) << key;
            }
            // The Add button sits at the end edge of the price slot.
            const QRect add = *table->partRect(QStringLiteral("a"), QStringLiteral("add-a"));
            // Part rectangles come back already mirrored. The slot ends 16 px from the table's
            // edge, and 20 px of slack allows for the button's own shape: left of 36 in Arabic,
            // right of 664 in English.
            if (arabic) {
                EXPECT_LT(add.left(), 16 + 20);
            } else {
                EXPECT_GT(add.right(), 700 - 16 - 20);
            }
            EXPECT_TRUE(test::saveScreenImage(&holder, QStringLiteral("rows-table")));
        }
    }
}

TEST_F(RowsTableTest, PressesReachTheButtonOrTheRowAndKeysTapTheCurrentRow) {
    TvRowsTable table(columns(), 64);
    // Row "b" gets a disabled button, so that one table covers an enabled press, a disabled press
    // and a row tap.
    table.setRows({rowOf(QStringLiteral("a"), QStringLiteral("Panadol")), rowOf(QStringLiteral("b"), QStringLiteral("Brufen"), false)});
    showAt(table, 700, 300);
    QSignalSpy taps(&table, &TvRowsTable::rowTapped);
    QSignalSpy presses(&table, &TvRowsTable::partPressed);
    // Item views take mouse events on their viewport, and the rectangles use its coordinates, so
    // clicks are sent there and not to the table.
    QWidget* viewport = table.view()->viewport();

    QTest::mouseClick(viewport, Qt::LeftButton, {}, table.partRect(QStringLiteral("a"), QStringLiteral("add-a"))->center());
    ASSERT_EQ(presses.size(), 1);
    EXPECT_EQ(presses.at(0).at(0).toString(), QStringLiteral("a"));
    EXPECT_EQ(presses.at(0).at(1).toString(), QStringLiteral("add-a"));
    EXPECT_TRUE(taps.isEmpty()) << "a button's press is not the row's";

    // The click is swallowed: it neither presses the disabled button nor falls through to the row
    // beneath it, although that row is tappable.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, table.partRect(QStringLiteral("b"), QStringLiteral("add-b"))->center());
    EXPECT_EQ(presses.size(), 1) << "a disabled button takes no press";
    EXPECT_TRUE(taps.isEmpty());

    // A point near the row's top start corner, far from the button in the end column, so the click
    // belongs to the row.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, table.rowRect(QStringLiteral("b"))->topLeft() + QPoint(20, 6));
    ASSERT_EQ(taps.size(), 1);
    EXPECT_EQ(taps.at(0).at(0).toString(), QStringLiteral("b"));

    table.view()->setFocus();
    // The current row is moved to "a" because the last tap was on "b". The key in the next signal
    // then proves that Return follows the current index and not the last click.
    table.view()->setCurrentIndex(table.model().index(0, 0));
    QTest::keyClick(table.view(), Qt::Key_Return);
    ASSERT_EQ(taps.size(), 2);
    EXPECT_EQ(taps.at(1).at(0).toString(), QStringLiteral("a"));
}

// `base` under the text colour at `strength`, as the tap feedback lays it over a row.
QColor tinted(const QColor& base, qreal strength) {
    // The tint is painted instead of calculated, so it takes the rounding of the paint engine and
    // can be compared exactly. For example, black at 0.08 over white gives 255 * 0.92, about 235.
    QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
    pixel.fill(base);
    QColor ink = ToveraColors::of().text;
    ink.setAlphaF(strength);
    // The painter is a temporary that ends with this statement, so its work is finished before the
    // pixel is read.
    QPainter(&pixel).fillRect(pixel.rect(), ink);
    return pixel.pixelColor(0, 0);
}

TEST_F(RowsTableTest, ATappableRowTakesTheTextColourAtEightPercentHoveredAndTwelvePressed) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        show("en", dark);
        QWidget holder;
        holder.setAutoFillBackground(true);
        auto* table = new TvRowsTable(columns(), 64);
        auto* layout = new QVBoxLayout(&holder);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(table);
        TvRowData still = rowOf(QStringLiteral("c"), QStringLiteral("Brufen"));
        // The third row differs from the others just in this flag, so missing feedback on it can
        // have no other cause.
        still.tappable = false;
        table->setRows({rowOf(QStringLiteral("a"), QStringLiteral("Panadol")), rowOf(QStringLiteral("b"), QStringLiteral("Brufen")), still});
        showAt(holder, 700, 300);
        QWidget* viewport = table->view()->viewport();
        // A blank corner of each row, away from its texts and its bottom line.
        const auto corner = [&](const char* key) { return table->rowRect(QString::fromLatin1(key))->topLeft() + QPoint(2, 2); };
        // Each call grabs the holder anew, so it sees the feedback as it is at that moment.
        // Nothing may be kept from an earlier call.
        const auto colourAt = [&](const char* key) {
            return holder.grab().toImage().pixelColor(viewport->mapTo(&holder, corner(key)));
        };
        const QColor plain = colourAt("a");
        // The rows must start out alike, because the colour of "a" serves below as the resting
        // colour of all three.
        ASSERT_EQ(colourAt("b"), plain);
        ASSERT_EQ(colourAt("c"), plain);
        const QColor hovered = tinted(plain, 0.08);
        // Both tints start from the resting colour. A press replaces the hover tint and is not
        // laid over it, which would come out stronger than 12 percent.
        const QColor pressed = tinted(plain, 0.12);
        // If the tint vanished in rounding, the comparisons below would hold with no feedback
        // drawn at all.
        ASSERT_NE(hovered, plain);

        QTest::mouseMove(viewport, corner("a"));
        EXPECT_EQ(colourAt("a"), hovered);
        EXPECT_EQ(colourAt("b"), plain);
        // The pointer stays where it was, so the change from 8 to 12 percent comes from the button
        // going down alone.
        QTest::mousePress(viewport, Qt::LeftButton, {}, corner("a"));
        EXPECT_EQ(colourAt("a"), pressed);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, corner("a"));

        QTest::mouseMove(viewport, corner("b"));
        EXPECT_EQ(colourAt("a"), plain) << "the feedback leaves the row it was on";
        EXPECT_EQ(colourAt("b"), hovered);
        // The pointer is over the button but still within row "b", so the row keeps its hover tint
        // while the press goes to the button.
        const QPoint add = table->partRect(QStringLiteral("b"), QStringLiteral("add-b"))->center();
        QTest::mouseMove(viewport, add);
        QTest::mousePress(viewport, Qt::LeftButton, {}, add);
        EXPECT_EQ(colourAt("b"), hovered) << "a press on a button is the button's";
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, add);

        QTest::mouseMove(viewport, corner("c"));
        QTest::mousePress(viewport, Qt::LeftButton, {}, corner("c"));
        EXPECT_EQ(colourAt("c"), plain) << "a row that is no tap target shows no feedback";
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, corner("c"));

        // The keys change from a, b, c to x, b, which resets the model. Row "b" is in both lists,
        // yet no hover or press may be carried over to it.
        table->setRows({rowOf(QStringLiteral("x"), QStringLiteral("Panadol")), rowOf(QStringLiteral("b"), QStringLiteral("Brufen"))});
        EXPECT_EQ(colourAt("b"), plain) << "other rows start without feedback";
    }
}

TEST_F(RowsTableTest, TheTableIsAsHighAsItsRowsAndReplacingThemFromATapIsSafe) {
    TvRowsTable table(columns(), 56, true);
    std::vector<TvRowData> rows;
    // The rows' contents fit within the least height of 56, so the height expected below is
    // exactly 1000 * 56 = 56000.
    for (int i = 0; i < 1000; ++i) rows.push_back(rowOf(QString::number(i), QStringLiteral("Panadol")));
    table.setRows(std::move(rows));
    showAt(table, 700, 300);
    // The view is as high as all its rows together, even in a window of 300 px. It does not scroll
    // by itself; a page around it does that.
    EXPECT_EQ(table.view()->height(), 1000 * 56);
    // The handler replaces the rows while the tap on one of them is still being reported. The
    // table must not touch the tapped row or its index after emitting the signal.
    QObject::connect(&table, &TvRowsTable::rowTapped, &table, [&table] { table.setRows({rowOf(QStringLiteral("x"), QStringLiteral("X"))}); });
    QTest::mouseClick(table.view()->viewport(), Qt::LeftButton, {}, table.rowRect(QStringLiteral("3"))->topLeft() + QPoint(20, 6));
    // Lets work left pending by the replacement run before the row count and height are read.
    settle();
    EXPECT_EQ(table.model().rowCount(), 1);
    EXPECT_EQ(table.view()->height(), 56);
}

TEST_F(RowsTableTest, RowHeightsFollowChangedTextsAndWidthsButNotButtonsEnabledInPlace) {
    TvRowsTable table(columns(), 64);
    // A name without a line limit, so its row grows with it.
    const auto named = [](const QString& key, const QString& name) {
        TvRowData row = rowOf(key, QString());
        // A limit of 0 means any number of lines. rowOf sets 2, which would cap the row's growth
        // and hide the effect under test.
        row.cells[0].lines[0].parts[0].maxLines = 0;
        row.cells[0].lines[0].parts[0].text = name;
        return row;
    };
    const QString longName = QStringLiteral("Panadol Extra Advance with Optizorb, film-coated tablets for fast relief of "
                                            "headache, toothache, period pain and the aches of a cold. ")
                                 .repeated(3);
    table.setRows({named(QStringLiteral("a"), QStringLiteral("Panadol")), named(QStringLiteral("b"), QStringLiteral("Brufen"))});
    showAt(table, 700, 400);
    settle();
    const int shortRows = table.view()->height();

    // Same keys, a name that wraps: the kept heights are not reused.
    table.setRows({named(QStringLiteral("a"), longName), named(QStringLiteral("b"), QStringLiteral("Brufen"))});
    settle();
    const int wrapped = table.view()->height();
    EXPECT_GT(wrapped, shortRows);
    // QRect's bottom is top + height - 1, so the + 1 says that the rows touch. Row "b" has moved
    // down by what "a" grew, with no gap or overlap.
    EXPECT_EQ(table.rowRect(QStringLiteral("b"))->top(), table.rowRect(QStringLiteral("a"))->bottom() + 1);

    // Narrower, the name takes more lines again.
    table.resize(420, 400);
    settle();
    EXPECT_GT(table.view()->height(), wrapped);
    // Taken after the last change that may alter heights, as the value that enabling and disabling
    // buttons must leave alone.
    const int narrow = table.view()->height();

    QSignalSpy resets(&table.model(), &QAbstractItemModel::modelReset);
    QSignalSpy changes(&table.model(), &QAbstractItemModel::dataChanged);
    QSignalSpy presses(&table, &TvRowsTable::partPressed);
    // Kept from before the change, both to show that the button does not move and to click the
    // same spot afterwards.
    const QRect add = *table.partRect(QStringLiteral("b"), QStringLiteral("add-b"));
    // No row has a button "add-x". Unknown keys are passed over, so callers may hand in a map that
    // covers more than the rows now shown.
    table.setButtonsEnabled({{QStringLiteral("add-b"), false}, {QStringLiteral("add-x"), true}});
    settle();
    EXPECT_TRUE(resets.isEmpty());
    ASSERT_EQ(changes.size(), 1) << "only the row whose button changed";
    // The first and last index of the signal are both row 1, so the reported range does not take
    // in its unchanged neighbour.
    EXPECT_EQ(changes.at(0).at(0).value<QModelIndex>().row(), 1);
    EXPECT_EQ(changes.at(0).at(1).value<QModelIndex>().row(), 1);
    // The role lists the keys of the row's enabled buttons. The single button of "b" is off, so
    // its list is empty, while "a" still lists its own.
    EXPECT_EQ(table.model().data(table.model().index(1), TvRowsModel::kEnabledButtonsRole).toStringList(), QStringList());
    EXPECT_EQ(table.model().data(table.model().index(0), TvRowsModel::kEnabledButtonsRole).toStringList(),
              QStringList{QStringLiteral("add-a")});
    // Being enabled is no part of a row's measure, so the layout stands and just the drawing
    // changes.
    EXPECT_EQ(table.view()->height(), narrow);
    EXPECT_EQ(*table.partRect(QStringLiteral("b"), QStringLiteral("add-b")), add);
    QTest::mouseClick(table.view()->viewport(), Qt::LeftButton, {}, add.center());
    EXPECT_TRUE(presses.isEmpty()) << "a button disabled in place takes no press";

    table.setButtonsEnabled({{QStringLiteral("add-b"), false}});
    EXPECT_EQ(changes.size(), 1) << "nothing changed, nothing reported";
    // The press arrives again at the same spot: a click is judged by the button's state at that
    // moment, not by one noted when the rows were set.
    table.setButtonsEnabled({{QStringLiteral("add-b"), true}});
    QTest::mouseClick(table.view()->viewport(), Qt::LeftButton, {}, add.center());
    ASSERT_EQ(presses.size(), 1);
    EXPECT_EQ(presses.at(0).at(1).toString(), QStringLiteral("add-b"));
}

// Tables share their measured cells: one built after the text grew measures its rows anew.
TEST_F(RowsTableTest, ATableBuiltAfterTheTextGrewIsTallerThanOneOfTheSameRowsBefore) {
    const QString words = QStringLiteral("Film-coated tablets for the aches of a cold. ").repeated(4);
    // One cell for three columns is enough here; the row's height comes from the wrapped words in
    // the first.
    const std::vector<TvRowData> rows{
        {.key = QStringLiteral("a"), .cells = {{.lines = {{.parts = {TvCellPart::textOf(words, {.size = 14}, 0)}}}}}}};
    // The table is gone when its height is returned, so whatever a later table reuses must come
    // from measures shared between tables.
    const auto heightOfANewTable = [&rows] {
        TvRowsTable table(columns(), 40);
        table.setRows(rows);
        showAt(table, 700, 400);
        settle();
        return table.view()->height();
    };
    const int before = heightOfANewTable();
    // With nothing changed in between, a second table must agree with the first. This shows that
    // the later difference comes from the text scale.
    EXPECT_EQ(heightOfANewTable(), before);
    // The look is one object for the whole process. Its scaler is put back right after the
    // measurement, so that later tests lay out at their usual size.
    const ToveraTextScaler kept = ToveraLook::instance().textScaler();
    ToveraLook::instance().setTextScaler(ToveraTextScaler(1.5, 3));
    const int grown = heightOfANewTable();
    ToveraLook::instance().setTextScaler(kept);
    EXPECT_GT(grown, before);
}

// Parts are drawn once and kept: what is drawn again must still follow the part's state, the theme and its text.
TEST_F(RowsTableTest, KeptDrawingsFollowButtonStatesTheThemeAndTexts) {
    TvRowsTable table(columns(), 64);
    table.setRows({rowOf(QStringLiteral("a"), QStringLiteral("Panadol"))});
    showAt(table, 700, 300);
    settle();
    QWidget* viewport = table.view()->viewport();
    // Pending events run first, so the grab shows the latest state. Both images are brought to one
    // pixel format, so that comparing them compares what was drawn.
    const auto drawnAt = [&](const QRect& rect) {
        settle();
        return viewport->grab(rect).toImage().convertToFormat(QImage::Format_ARGB32);
    };
    const QRect add = *table.partRect(QStringLiteral("a"), QStringLiteral("add-a"));
    // Cuts the row to its first 200 px, which lie within the name column's share of 700, so the
    // chip and the button cannot affect the comparison. The 10000 is merely tall enough not to cut
    // the row's height.
    const QRect name = *table.rowRect(QStringLiteral("a")) & QRect(0, 0, 200, 10000);
    const QImage enabled = drawnAt(add);
    const QImage panadol = drawnAt(name);

    table.setButtonsEnabled({{QStringLiteral("add-a"), false}});
    const QImage disabled = drawnAt(add);
    EXPECT_NE(disabled, enabled);
    // Going back must give the first picture again: a drawing kept for one state may not be served
    // for the other, in either direction.
    table.setButtonsEnabled({{QStringLiteral("add-a"), true}});
    EXPECT_EQ(drawnAt(add), enabled);

    // The theme changes under a living table whose rows are not set again, so kept drawings have
    // to be told apart by theme as well as by content.
    show("en", true);
    EXPECT_NE(drawnAt(add), enabled) << "another theme draws the same part anew";
    show("en", false);
    EXPECT_EQ(drawnAt(add), enabled);

    // The same key with another text: the row is changed in place, and a drawing kept under the
    // row's key alone would still show the old name.
    table.setRows({rowOf(QStringLiteral("a"), QStringLiteral("Brufen"))});
    EXPECT_NE(drawnAt(name), panadol);
    table.setRows({rowOf(QStringLiteral("a"), QStringLiteral("Panadol"))});
    EXPECT_EQ(drawnAt(name), panadol);
}

TEST_F(RowsTableTest, ArrowsMoveAnOutlinedCurrentRowIntoSightOfThePageAndEnterTapsIt) {
    QScrollArea page;
    // The page gives the table its own width and lets it be as high as it asks, so the vertical
    // scrolling is the page's.
    page.setWidgetResizable(true);
    auto* table = new TvRowsTable(columns(), 56, true);
    std::vector<TvRowData> rows;
    for (int i = 0; i < 40; ++i) rows.push_back(rowOf(QString::number(i), QStringLiteral("Panadol")));
    table->setRows(std::move(rows));
    page.setWidget(table);
    showAt(page, 700, 300);
    QSignalSpy taps(table, &TvRowsTable::rowTapped);
    // The view needs both the focus and a current row before the first arrow key, since the key
    // moves on from there and the outline marks a focused row.
    table->view()->setFocus();
    table->view()->setCurrentIndex(table->model().index(0));
    QTest::keyClick(table->view(), Qt::Key_Down);
    ASSERT_EQ(table->view()->currentIndex().row(), 1);
    // The outline runs along the row's start edge, where an unfocused row shows its background.
    const QRect second = *table->rowRect(QStringLiteral("1"));
    const QImage drawn = table->view()->viewport()->grab().toImage();
    EXPECT_EQ(drawn.pixelColor(second.left() + 1, second.center().y()), ToveraColors::of().brand);
    // 20 px above the top of row 1 is inside row 0, which is 56 high. It lost the outline when the
    // current row moved on.
    EXPECT_NE(drawn.pixelColor(second.left() + 1, second.top() - 20), ToveraColors::of().brand) << "only the current row";
    // Row 1 was already in sight, so the move must not shift the page.
    EXPECT_EQ(page.verticalScrollBar()->value(), 0);

    // Twenty steps from row 1 lead to row 21, at least 21 * 56 = 1176 px down and far below a page
    // of 300.
    for (int i = 0; i < 20; ++i) QTest::keyClick(table->view(), Qt::Key_Down);
    const QRect current = *table->rowRect(QStringLiteral("21"));
    // The page's visible area, expressed in the coordinates of the view's viewport, so that row
    // rectangles can be compared with it directly.
    const QRect seen(table->view()->viewport()->mapFrom(&page, page.viewport()->pos()), page.viewport()->size());
    EXPECT_TRUE(seen.contains(current)) << "the page scrolled to row 21";
    // The Enter key of the number pad, which has its own key code, taps the row just as Return
    // does.
    QTest::keyClick(table->view(), Qt::Key_Enter);
    ASSERT_EQ(taps.size(), 1);
    EXPECT_EQ(taps.at(0).at(0).toString(), QStringLiteral("21"));
}

TEST_F(RowsTableTest, RowsOutOfSightAreAsHighAsThoseInSightUntilTheKeysOrTheScrollBarBringThemIntoIt) {
    QScrollArea page;
    page.setWidgetResizable(true);
    // A least height of 1 takes the minimum out of play, so a row's height here comes from its
    // text alone.
    auto* table = new TvRowsTable({{QStringLiteral("Name"), 1}}, 1);
    const QString wrapped = QStringLiteral("Paid for the branch this month, with the receipt kept in the drawer. ").repeated(4);
    // One-line rows fill the page in sight; the rows under them wrap to many lines.
    std::vector<TvRowData> rows;
    // Rows 0 to 29 are short and 30 to 59 wrap. Thirty short rows are more than a page of 300 px
    // shows, so no wrapped row is in sight at first.
    for (int i = 0; i < 60; ++i) {
        rows.push_back({.key = QString::number(i),
                        .cells = {{.lines = {{.parts = {TvCellPart::textOf(i < 30 ? QStringLiteral("Panadol") : wrapped, {.size = 14}, 0)}}}}},
                        .tappable = true});
    }
    table->setRows(std::move(rows));
    page.setWidget(table);
    showAt(page, 400, 300);
    settle();
    // The height a row must have once measured, worked out without the table: the text at the
    // table's width less 16 on either side, plus 4 above and 4 below.
    const auto exact = [table](const QString& text) {
        TextView laid(text, {.size = 14});
        return laid.heightForWidth(table->width() - 32) + 8;
    };
    const auto row = [table](int at) { return *table->rowRect(QString::number(at)); };
    const auto inSight = [&page, table](const QRect& rect) {
        return QRect(table->view()->viewport()->mapFrom(&page, page.viewport()->pos()), page.viewport()->size()).contains(rect);
    };
    ASSERT_GT(exact(wrapped), exact(QStringLiteral("Panadol")));
    // Rows not yet seen are taken to be as high as the ones in sight, so the total is 60 short
    // rows although half of them will prove taller.
    EXPECT_EQ(table->view()->height(), 60 * exact(QStringLiteral("Panadol"))) << "the wrapped rows are not measured out of sight";
    EXPECT_EQ(row(0).height(), exact(QStringLiteral("Panadol")));

    table->view()->setFocus();
    table->view()->setCurrentIndex(table->model().index(0));
    // End jumps over rows that have not been measured. The last row has to be measured on arrival
    // and the page scrolled to where it then lies, not to where the estimate put it.
    QTest::keyClick(table->view(), Qt::Key_End);
    settle();
    ASSERT_EQ(table->view()->currentIndex().row(), 59);
    EXPECT_EQ(row(59).height(), exact(wrapped));
    EXPECT_TRUE(inSight(row(59))) << "the page scrolled to the last row at its measured height";

    // Moves the page as a drag of the scroll bar would, without any key or change of current row.
    // The row's top is mapped into the table, which is the page's content, so it can serve as a
    // scroll value.
    page.verticalScrollBar()->setValue(table->view()->viewport()->mapTo(table, row(40).topLeft()).y());
    settle();
    EXPECT_TRUE(inSight(row(40)));
    EXPECT_EQ(row(40).height(), exact(wrapped));
    // The rows are now a mix of measured and estimated heights, and the view's height must still
    // be the sum that row positions are built from.
    EXPECT_EQ(table->view()->height(), row(59).bottom() + 1) << "the page is as long as its rows, measured or not";
    QSignalSpy taps(table, &TvRowsTable::rowTapped);
    // Clicks are resolved with the same mixed heights, so the centre of row 40 has to lead to row
    // 40.
    QTest::mouseClick(table->view()->viewport(), Qt::LeftButton, {}, row(40).center());
    ASSERT_EQ(taps.size(), 1);
    EXPECT_EQ(taps.at(0).at(0).toString(), QStringLiteral("40"));
}

TEST_F(RowsTableTest, RowsMadeOnDemandMakeTheCellsOfTheRowsInSightOnlyYetTapSelectAndReadAsMadeOnes) {
    QScrollArea page;
    page.setWidgetResizable(true);
    auto* table = new TvRowsTable(columns(), 64, true);
    std::vector<TvRowData> keyed;
    // These rows carry a key and flags but no cells. What is needed for all rows, such as
    // selection and whether a row can be tapped, is given up front.
    for (int i = 0; i < 1000; ++i) keyed.push_back({.key = QString::number(i), .selected = i == 900, .tappable = true});
    std::set<int> made;
    // Called with a row number when that row's cells are needed. The set notes which rows were
    // asked for, and asking twice does not count twice.
    table->setRows(std::move(keyed), [&made](int at) {
        made.insert(at);
        return rowOf(QString::number(at), QStringLiteral("Brufen %1").arg(at)).cells;
    });
    page.setWidget(table);
    showAt(page, 700, 300);
    settle();
    ASSERT_FALSE(made.empty());
    // A page of 300 px holds fewer than five rows of 64. The bound of 20 leaves room for some made
    // ahead, yet is far from all 1000.
    EXPECT_LT(made.size(), 20u) << "only the rows in sight are made";
    EXPECT_FALSE(made.contains(900));
    EXPECT_TRUE(table->view()->selectionModel()->isRowSelected(900)) << "a row's flags need no cells";

    QSignalSpy taps(table, &TvRowsTable::rowTapped);
    QTest::mouseClick(table->view()->viewport(), Qt::LeftButton, {}, table->rowRect(QStringLiteral("1"))->center());
    ASSERT_EQ(taps.size(), 1);
    EXPECT_EQ(taps.at(0).at(0).toString(), QStringLiteral("1"));
    // Asked for by key, a row out of sight is made as it would be drawn.
    EXPECT_EQ(table->model().textOf(950, QStringLiteral("price-950")), QStringLiteral("EGP 45.00\nAdd"));
    EXPECT_TRUE(made.contains(950));
    // The maker builds this button enabled. The change is made while row 960 is out of sight and
    // must still hold when its part is asked for.
    table->setButtonsEnabled({{QStringLiteral("add-960"), false}});
    EXPECT_FALSE(table->model().part(960, QStringLiteral("add-960"))->enabled);
}

TEST_F(RowsTableTest, AssistiveTechnologyReadsEachRowAsOneElementNamedByItsTextsAndSelectedAsTheRowIs) {
    TvRowsTable table(columns(), 64);
    TvRowData chosen = rowOf(QStringLiteral("b"), QStringLiteral("Brufen"));
    chosen.selected = true;
    table.setRows({rowOf(QStringLiteral("a"), kName), chosen});
    showAt(table, 700, 300);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(table.view());
    ASSERT_NE(list, nullptr);
    // Two children for two rows: neither cells nor the header appear as elements of their own in
    // the list.
    ASSERT_EQ(list->childCount(), 2);
    struct Case {
        int row;
        QString name;
        bool selected;
    };
    for (const Case& expected : {Case{0, kName + QStringLiteral(", B-1, EGP 45.00, Add"), false},
                                 Case{1, QStringLiteral("Brufen, B-1, EGP 45.00, Add"), true}}) {
        SCOPED_TRACE(expected.row);
        QAccessibleInterface* row = list->child(expected.row);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->text(QAccessible::Name), expected.name);
        // The state is a bit field, so it is turned into a plain bool before it is compared.
        EXPECT_EQ(static_cast<bool>(row->state().selected), expected.selected);
    }
    // Read again with the selection moved, the rows keep their keys and change in place.
    TvRowData first = rowOf(QStringLiteral("a"), kName);
    // Selection moves from "b" to "a" under unchanged keys. The list's interface obtained earlier
    // stays in use and must report the new state.
    first.selected = true;
    table.setRows({first, rowOf(QStringLiteral("b"), QStringLiteral("Brufen"))});
    EXPECT_TRUE(list->child(0)->state().selected);
    EXPECT_FALSE(list->child(1)->state().selected);
}

TEST_F(RowsTableTest, CardsDropTheHeaderAndComeBackToTheTable) {
    const TvRowCards cards;
    TvRowsTable table(columns(), 64);
    table.setRows({rowOf(QStringLiteral("a"), QStringLiteral("Panadol")), rowOf(QStringLiteral("b"), QStringLiteral("Brufen"))});
    showAt(table, 420, 600);
    // Taken in table form at the same width, as the value that the height must return to once
    // cards are cleared.
    const int tableHeight = table.view()->height();
    table.setCards(cards);
    settle();
    EXPECT_TRUE(table.showsCards());
    EXPECT_FALSE(table.header()->isVisible());
    EXPECT_GT(table.view()->height(), tableHeight) << "each card adds its padding and gap";
    // Both rows have the same content, so the distance between their tops is half of the total.
    // This holds just when a card's gap counts towards its row.
    EXPECT_EQ(table.rowRect(QStringLiteral("b"))->top() - table.rowRect(QStringLiteral("a"))->top(), table.view()->height() / 2);
    table.clearCards();
    settle();
    EXPECT_FALSE(table.showsCards());
    EXPECT_TRUE(table.header()->isVisible());
    EXPECT_EQ(table.view()->height(), tableHeight);
}

TEST_F(RowsTableTest, ARowIsAsHighAsItsTextLaidOutAtItsColumnsWidth) {
    struct Case {
        const char* name;
        QString text;
        int width;
        // 0 means no limit, so a case that leaves this out is laid out in full.
        int maxLines = 0;
    };
    const QString sentence = QStringLiteral("Paid for the branch this month, with the receipt kept in the drawer");
    const QString arabic = kName + u' ' + kName + u' ' + kName;
    for (const Case& row : {Case{"one word", QStringLiteral("Panadol"), 700}, Case{"Arabic", kName, 700},
                            Case{"a sentence on one line", sentence, 1200}, Case{"a sentence wrapped", sentence, 200},
                            Case{"a sentence cut at two lines", sentence, 200, 2}, Case{"a sentence cut at three lines", sentence, 200, 3},
                            Case{"a sentence cut at five lines", sentence, 200, 5}, Case{"a short text under a limit", kName, 300, 2},
                            Case{"a word wider than its column", QStringLiteral("Paracetamol-Caffeine-Codeine"), 120},
                            Case{"a word cut at one line", QStringLiteral("Paracetamol-Caffeine-Codeine"), 120, 1},
                            Case{"Arabic wrapped", arabic, 150}, Case{"Arabic cut at two lines", arabic, 150, 2},
                            Case{"Arabic cut at two lines with room for one", arabic, 420, 2},
                            Case{"spaces after a fitting word", QStringLiteral("Panadol") + QString(40, u' '), 140, 2},
                            Case{"empty", QString(), 300}}) {
        SCOPED_TRACE(row.name);
        // One column over the whole width and a least height of 1, so nothing but the text decides
        // the row's height.
        TvRowsTable table({{QStringLiteral("Name"), 1}}, 1);
        table.setRows({{.key = QStringLiteral("a"),
                        .cells = {{.lines = {{.parts = {TvCellPart::textOf(row.text, {.size = 14}, row.maxLines)}}}}}}});
        showAt(table, row.width, 400);
        // The same text in a text view of its own gives the expected height. A table 200 wide
        // leaves 200 - 32 = 168 for the text, and 8 is added for the margin. The line limit must
        // match, or the cut cases would differ.
        TextView laid(row.text, {.size = 14});
        laid.setMaxLines(row.maxLines);
        // The column's room: 16 on each side of it; the row's margin: 4 above and below.
        EXPECT_EQ(table.view()->height(), laid.heightForWidth(row.width - 32) + 8);
    }
}

// A narrow column widens to what its buttons and figures need, taken from the others by their flex.
TEST_F(RowsTableTest, AColumnIsNeverNarrowerThanItsButtonsAndFiguresNeed) {
    struct Case {
        const char* name;
        TvCellLine line;
        // The least width of the end column: its parts side by side, or the widest of them when the line wraps.
        int need;
    };
    const TvButtonStyle style = tvButton(TvButtonKind::secondary);
    const TvCellPart stop = TvCellPart::buttonOf(QStringLiteral("stop"), QStringLiteral("Stop using"), style);
    const TvCellPart remove = TvCellPart::buttonOf(QStringLiteral("remove"), QStringLiteral("Remove"), style);
    const TvCellPart figure = TvCellPart::fittedOf(QStringLiteral("EGP 1,204,500.00"), {.size = 15});
    // Needed widths are asked of real widgets with the same style and text, so the parts drawn in
    // cells are held to the size those widgets would take.
    const int stopWidth = TvButton(style, stop.text).sizeHint().width();
    const int removeWidth = TvButton(style, remove.text).sizeHint().width();
    const int figureWidth = FittedText(figure.text, figure.style).sizeHint().width();
    // Side by side, widths add up with the spacing of 8 between them; wrapped, the widest part
    // decides. A plain text adds nothing to the need, since it can give way, so beside a button
    // just the spacing and the button count.
    for (const Case& row : {Case{"two buttons", {.parts = {stop, remove}, .spacing = 8}, stopWidth + 8 + removeWidth},
                            Case{"two buttons that wrap", {.parts = {stop, remove}, .spacing = 8, .wrap = true},
                                 std::max(stopWidth, removeWidth)},
                            Case{"a figure", {.parts = {figure}}, figureWidth},
                            Case{"a text beside a button", {.parts = {TvCellPart::textOf(kName, {.size = 14}), remove}, .spacing = 8}, 8 + removeWidth}}) {
        SCOPED_TRACE(row.name);
        // By flex alone the end column would get (640 - 4 * 16) * 60 / 960 = 36 px, less than any
        // of the cases needs, so its width has to come from the other two.
        TvRowsTable table({{QStringLiteral("Name"), 600}, {QStringLiteral("Type"), 300}, {QStringLiteral("Actions"), 60, true}});
        table.setRows({{.key = QStringLiteral("a"),
                        .cells = {{.lines = {{.parts = {TvCellPart::textOf(QStringLiteral("Cash"), {.size = 14})}}}},
                                  {.lines = {{.parts = {TvCellPart::textOf(QStringLiteral("Card"), {.size = 14})}}}},
                                  {.lines = {row.line}}}}});
        showAt(table, 640, 300);
        const auto* delegate = static_cast<const TvRowsDelegate*>(table.view()->itemDelegate());
        const auto places = delegate->columnPlaces(640);
        ASSERT_EQ(places.size(), 3u);
        EXPECT_EQ(places[2].second, row.need);
        // What is left is shared by the flex, and the slots still fill the row between its edges.
        EXPECT_NEAR(places[0].second, 2 * places[1].second, 2);
        // The widened column pushes the others together and not itself over the edge: its slot
        // still ends at 640 - 16 = 624.
        EXPECT_EQ(places[2].first + places[2].second, 640 - 16);
        const QRect cells = delegate->content(*table.rowRect(QStringLiteral("a")));
        // Checks the parts as placed, not just the column: each must lie inside the row's content
        // area, and buttons and figures must not be squeezed below their own widths.
        for (const TvPlacedPart& placed : delegate->place(table.model().row(0), cells, table.layoutDirection())) {
            EXPECT_TRUE(cells.contains(placed.rect)) << placed.part->text.toStdString();
            if (placed.part->kind == TvCellPart::Kind::button)
                EXPECT_GE(placed.rect.width(), TvButton(style, placed.part->text).sizeHint().width()) << placed.part->text.toStdString();
            if (placed.part->kind == TvCellPart::Kind::fitted) EXPECT_GE(placed.rect.width(), figureWidth);
        }
    }
}

// A header label shows whole, broken between its words within its two lines: its column widens to
// that, also for a label given later (a language change), but not in cards, which have no header.
TEST_F(RowsTableTest, AColumnIsNeverNarrowerThanItsHeaderShowsWholeAtWhileTheHeaderShows) {
    TvRowsTable table({{QStringLiteral("Name"), 600}, {QStringLiteral("Quantity"), 40, true}});
    table.setRows({{.key = QStringLiteral("a"),
                    .cells = {{.lines = {{.parts = {TvCellPart::textOf(QStringLiteral("Panadol"), {.size = 14})}}}},
                              {.lines = {{.parts = {TvCellPart::textOf(QStringLiteral("3"), {.size = 14})}}}}}}});
    showAt(table, 400, 300);
    const auto* delegate = static_cast<const TvRowsDelegate*>(table.view()->itemDelegate());
    const auto endColumn = [&] { return delegate->columnPlaces(400).at(1).second; };
    // Looks the label up by the text it shows now and asks for the least width at which it is
    // whole. If no label has that text the answer is -1, which is below any real width.
    const auto headerWord = [&](const QString& label) {
        for (const TextView* view : table.header()->findChildren<TextView*>()) {
            if (view->text() == label) return view->leastWholeWidth();
        }
        return -1;
    };
    // The plain flex share: 400 less two edges and one gap of 16 leaves 352, and 352 * 40 / 640 =
    // 22. The check after it makes sure that the label really needs more than this.
    const int share = (400 - 3 * 16) * 40 / 640;
    ASSERT_GT(headerWord(QStringLiteral("Quantity")), share);
    EXPECT_EQ(endColumn(), headerWord(QStringLiteral("Quantity")));

    table.setColumnLabels({QStringLiteral("Name"), QStringLiteral("Price after discount")});
    settle();
    ASSERT_GT(headerWord(QStringLiteral("Price after discount")), headerWord(QStringLiteral("Quantity")));
    EXPECT_EQ(endColumn(), headerWord(QStringLiteral("Price after discount")));

    // Cards hide the header, so its labels no longer hold the column open and the width falls back
    // below what the long label needs.
    table.setCards(TvRowCards{});
    settle();
    EXPECT_LT(endColumn(), headerWord(QStringLiteral("Price after discount")));
}

TEST_F(RowsTableTest, AChipIsDrawnWholeDownToItsBottomEdge) {
    TvCellPart chip = TvCellPart::chipOf(QStringLiteral("Paused"), TvTone::warn);
    // The chip is made without a key, and partRect finds parts by key, so one is set by hand.
    chip.key = QStringLiteral("chip");
    TvRowsTable table({{QStringLiteral("Status"), 1}}, 40);
    table.setRows({{.key = QStringLiteral("a"), .cells = {{.lines = {{.parts = {chip}}}}}}});
    showAt(table, 400, 200);
    const QRect drawn = *table.partRect(QStringLiteral("a"), QStringLiteral("chip"));
    // A chip widget on its own gives the least height that the drawn one must reach.
    StatusChip alone(QStringLiteral("Paused"), TvTone::warn);
    EXPECT_GE(drawn.height(), alone.minimumHeight());
    const QImage shown = table.view()->viewport()->grab().toImage();
    // Sampled at the middle of the width, clear of the chip's corners, and just above its last
    // pixel row. A chip cut short at the bottom would show the row's background there.
    EXPECT_EQ(shown.pixelColor(drawn.center().x(), drawn.bottom() - 1), toneColors(TvTone::warn).background);
}

}  // namespace
}  // namespace tovera
