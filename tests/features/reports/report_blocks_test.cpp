/*
 * Checks the building blocks of the report pages: their texts, table cells, tables, tiles, panels
 * and the page body. Widgets are placed in real windows of a chosen width, the event loop is
 * settled, and the resulting geometry or mode is read back, so most layout cases sit just on
 * either side of a width where the layout changes. TableWindow and PageWindow hold such a window
 * together with plain pointers to the widgets inside it, which are valid only as long as the
 * window owns them.
 */
#include <QLabel>
#include <QListView>
#include <QScrollArea>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>

#include "features/reports/report_page_body.h"
#include "features/reports/report_panel.h"
#include "features/reports/report_table.h"
#include "features/reports/report_texts.h"
#include "features/reports/report_tiles.h"
#include "protocol/core/exact_values.h"
#include "support/list_rows.h"
#include "ui/controls/tap_feedback.h"
#include "ui/controls_fixture.h"
#include "ui/design/text_view.h"

namespace tovera::test {
namespace {

class ReportBlocksTest : public LookTest {};

TEST_F(ReportBlocksTest, TextFunctionsInBothLanguages) {
    // Each text is a function because it must be made after show() has set the language. Amounts
    // count hundredths, so 125000 reads 1,250.00. Order types match by exact case, so \"pick_up\"
    // falls to Other like an unknown code. A label that is no real month or day, such as 30
    // February, comes back unchanged.
    const struct {
        const char* english;
        const char* arabic;
        std::function<QString()> text;
    } cases[] = {
        {"EGP 1,250.00", "1,250.00 ج.م", [] { return money(ReportAmount(125000)); }},
        {"EGP -1,234.05", "-1,234.05 ج.م", [] { return money(ReportAmount(-123405)); }},
        {"EGP 0.00", "0.00 ج.م", [] { return money(ReportAmount::zero()); }},
        {"Pick-up", "استلام", [] { return orderTypeName("PICK_UP"); }},
        {"Delivery", "توصيل", [] { return orderTypeName("DELIVERY"); }},
        {"Online", "أونلاين", [] { return orderTypeName("ONLINE"); }},
        {"Other", "أخرى", [] { return orderTypeName("pick_up"); }},
        {"Other", "أخرى", [] { return orderTypeName("COUNTER"); }},
        {"Mar", "مارس", [] { return chartLabel(QStringLiteral("2026-03")); }},
        {"Dec", "ديسمبر", [] { return chartLabel(QStringLiteral("2025-12")); }},
        {"5 Mar", "5 مارس", [] { return chartLabel(QStringLiteral("2026-03-05")); }},
        {"2026-02-30", "2026-02-30", [] { return chartLabel(QStringLiteral("2026-02-30")); }},
        {"week 9", "week 9", [] { return chartLabel(QStringLiteral("week 9")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.english);
        show("en", false);
        EXPECT_EQ(c.text(), QString::fromUtf8(c.english));
        show("ar", false);
        EXPECT_EQ(c.text(), QString::fromUtf8(c.arabic));
    }
}

// The device's zone for the length of one test.
class DeviceZone {
public:
    // TZ belongs to the whole process, so the earlier value is copied before it is overwritten.
    // tzset() makes the C library read the new one.
    explicit DeviceZone(const char* zone) {
        if (const char* before = std::getenv("TZ")) before_ = before;
        setenv("TZ", zone, 1);
        tzset();
    }
    // A variable that wasn't set before is removed again, since an empty TZ would not mean the
    // same as none.
    ~DeviceZone() {
        if (before_) {
            setenv("TZ", before_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    std::optional<std::string> before_;
};

TEST_F(ReportBlocksTest, InstantTextIsTheDevicesLocalDateAndTime) {
    const DeviceZone tokyo("Asia/Tokyo");
    // Tokyo is nine hours ahead of UTC, so 20:30 on 4 March becomes 05:30 on 5 March: the date
    // must move with the time.
    const ProtocolInstant lateUtc = ProtocolInstant::parse("2026-03-04T20:30:00Z");
    EXPECT_EQ(instantText(lateUtc, false), QStringLiteral("5 Mar 2026 · 05:30"));
    EXPECT_EQ(instantText(lateUtc, true), QStringLiteral("5 مارس 2026 · 05:30"));
    // Two zones nest here. They are destroyed in reverse order, so this one puts Tokyo back and
    // the first then restores the zone from before the test. Los Angeles is eight hours behind in
    // early March, so 02:15 on the 5th becomes 18:15 on the 4th.
    const DeviceZone westward("America/Los_Angeles");
    EXPECT_EQ(instantText(ProtocolInstant::parse("2026-03-05T02:15:00Z"), false), QStringLiteral("4 Mar 2026 · 18:15"));
}

TEST_F(ReportBlocksTest, MoneyCellsAreLeftToRightAndCutAtTwoLines) {
    const TvCellPart plain = cell(QStringLiteral("Calmol")).lines.at(0).parts.at(0);
    // With both flags set the cell is forced left to right, which keeps a figure's order in an
    // Arabic table, and drawn heavier. The plain cell leaves its direction open.
    const TvCellPart figure = cell(QStringLiteral("1,250.00"), true, true).lines.at(0).parts.at(0);
    EXPECT_EQ(plain.maxLines, 2);
    EXPECT_EQ(plain.direction, std::nullopt);
    EXPECT_EQ(plain.style.weight, QFont::Normal);
    EXPECT_EQ(figure.direction, Qt::LeftToRight);
    EXPECT_EQ(figure.style.weight, QFont::DemiBold);
    EXPECT_EQ(figure.style.size, 15);
}

// A table of n rows, each cell naming its row, in a window of a width.
class TableWindow {
public:
    // The limit caps how many of the rows are shown. Without onTap the rows can't be tapped. The
    // window is very tall so that height doesn't hold rows back.
    TableWindow(int rows, int limit, int width, std::function<void(int)> onTap = {}) {
        table = new ReportTable(
            {{QStringLiteral("Name"), 2}, {QStringLiteral("Amount"), 1, true}},
            {.count = rows,
             .cells = [](int i) { return std::vector<TvRowCell>{cell(QString::number(i)), cell(QStringLiteral("9"))}; },
             .card = [](int i) { return ReportCard{QString::number(i), QStringLiteral("detail"), QStringLiteral("9"), {}}; }},
            limit, std::move(onTap));
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(table);
        layout->addStretch(1);
        showAt(window, width, 4000);
        settle();
    }

    // A wide table keeps its rows in a model, so the keys are read through the view. Cards are
    // separate widgets, found by their object names in the order of the widget tree, which needn't
    // be the order on screen.
    QStringList keys() const {
        if (table->table() != nullptr) return rowKeysOf(*table->table()->view(), TvRowsModel::kKeyRole);
        QStringList found;
        for (QWidget* row : window.findChildren<QWidget*>()) {
            if (row->objectName().startsWith(QStringLiteral("report-row-"))) found << row->objectName();
        }
        return found;
    }
    bool saysNothing() const {
        for (TextView* text : window.findChildren<TextView*>()) {
            if (text->text() == QStringLiteral("Nothing in this period.")) return true;
        }
        return false;
    }

    QWidget window;
    ReportTable* table;
};

QStringList rowKeys(int count) {
    QStringList keys;
    for (int i = 0; i < count; ++i) keys << QStringLiteral("report-row-") + QString::number(i);
    return keys;
}

TEST_F(ReportBlocksTest, TablesAreDataTablesFrom720AndCardsBelow) {
    // With 120 rows and a limit of 50, 50 are shown in either form. A limit of 0 still isn't an
    // empty report: rows exist, so the message for an empty period must stay away.
    const struct {
        const char* name;
        int rows;
        int limit;
        int width;
        bool wide;
        int shown;
        bool nothing;
    } cases[] = {
        {"720 px: a data table", 120, 50, 720, true, 50, false},
        {"719 px: cards", 120, 50, 719, false, 50, false},
        {"fewer rows than the limit", 3, 50, 900, true, 3, false},
        {"limit 0, wide: the header alone", 5, 0, 900, true, 0, false},
        {"limit 0, narrow: nothing", 5, 0, 500, false, 0, false},
        {"no rows, wide", 0, 50, 900, true, 0, true},
        {"no rows, narrow", 0, 50, 500, false, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TableWindow shown(c.rows, c.limit, c.width);
        EXPECT_EQ(shown.table->wide(), c.wide);
        // With no rows there is no data table even at a wide width, and keys() then looks for
        // cards and finds none.
        EXPECT_EQ(shown.table->table() != nullptr, c.wide && c.rows > 0);
        if (shown.table->table() != nullptr) {
            EXPECT_EQ(shown.table->table()->model().rowCount(), c.shown);
        }
        QStringList keys = shown.keys();
        // Both lists are sorted the same way, as text, so report-row-10 comes before report-row-2
        // in each and only the set of keys is compared.
        keys.sort();
        QStringList expected = rowKeys(c.shown);
        expected.sort();
        EXPECT_EQ(keys, expected);
        EXPECT_EQ(shown.saysNothing(), c.nothing);
    }
}

TEST_F(ReportBlocksTest, ATableTurnsIntoCardsAndBackAsItsWidthCrosses720) {
    std::vector<int> tapped;
    TableWindow shown(4, 50, 1000, [&tapped](int i) { tapped.push_back(i); });
    ASSERT_TRUE(shown.table->wide());
    ASSERT_TRUE(clickRow(*shown.table->table()->view(), TvRowsModel::kKeyRole, QStringLiteral("report-row-2")));
    settle();
    shown.window.resize(600, 4000);
    settle();
    EXPECT_FALSE(shown.table->wide());
    // The row tapped in the table was 2; this looks at another one as a card, to show that the tap
    // handler is carried over to the new form.
    QWidget* card = shown.window.findChild<QWidget*>(QStringLiteral("report-row-3"));
    ASSERT_NE(card, nullptr);
    ASSERT_NE(card->findChild<TapFeedback*>(), nullptr);
    EXPECT_TRUE(card->findChild<TapFeedback*>()->tappable());
    shown.window.resize(1000, 4000);
    settle();
    EXPECT_TRUE(shown.table->wide());
    // Still a single tap: changing the form twice must not repeat or invent one.
    EXPECT_EQ(tapped, std::vector<int>{2});

    TableWindow still(4, 50, 1000);
    EXPECT_FALSE(still.table->table()->model().row(0).tappable);
}

TEST_F(ReportBlocksTest, AWideTableKeepsItsViewAcrossNewRowsAndColumns) {
    TableWindow shown(4, 50, 1000);
    // The pointer is kept to prove that setRows() refills the same table and doesn't build
    // another.
    TvRowsTable* kept = shown.table->table();
    ASSERT_NE(kept, nullptr);
    const auto rows = [](int count) {
        return ReportRows{.count = count,
                          .cells = [](int i) { return std::vector<TvRowCell>{cell(QStringLiteral("new ") + QString::number(i))}; },
                          .card = [](int) { return ReportCard{}; }};
    };
    shown.table->setRows({{QStringLiteral("Name"), 2}, {QStringLiteral("Amount"), 1, true}}, rows(6), 50);
    settle();
    EXPECT_EQ(shown.table->table(), kept);
    EXPECT_EQ(shown.keys(), rowKeys(6));
    // The key alone would look right with old contents, so the text of the last added row is read
    // too.
    EXPECT_EQ(kept->model().data(kept->model().index(5), Qt::DisplayRole).toString(), QStringLiteral("new 5"));

    // Fewer columns on the same table: the header must drop its old labels, not just add the new
    // one.
    shown.table->setRows({{QStringLiteral("Product"), 1}}, rows(2), 50);
    settle();
    EXPECT_EQ(shown.table->table(), kept);
    QStringList labels;
    for (TextView* text : kept->header()->findChildren<TextView*>()) labels << text->text();
    EXPECT_EQ(labels, QStringList{QStringLiteral("Product")});
    EXPECT_GE(kept->view()->height(), 2 * 60) << "the view is as high as its rows";
}

TEST_F(ReportBlocksTest, TileRowsFollowTheWidth) {
    // From 900 px a row holds the asked number of tiles, or all of them when none is asked for.
    // From 520 to 899 px it holds two here, even if three were asked for, and below 520 px one.
    const struct {
        int width;
        int tiles;
        std::optional<int> perRow;
        int columns;
    } cases[] = {
        {900, 4, std::nullopt, 4}, {900, 4, 2, 2},  {1000, 5, 3, 3}, {899, 4, std::nullopt, 2},
        {899, 4, 3, 2},            {520, 3, 3, 2},  {519, 4, std::nullopt, 1}, {300, 2, 5, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReportTiles::perRowAt(c.width, c.tiles, c.perRow), c.columns) << c.width << " " << c.tiles;
    }

    // Five tiles, three a row, at 1000: the second row keeps an empty third cell, all five the same width.
    std::vector<QWidget*> tiles;
    for (int i = 0; i < 5; ++i) {
        tiles.push_back(new ReportTile(QStringLiteral("Tile ") + QString::number(i), QString::number(i * 1000),
                                       QStringLiteral("EGP"), std::nullopt, QStringLiteral("tile-") + QString::number(i)));
    }
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    // With the full 1000 px to share, two gaps of 16 px leave 968 px, or about 322.67 px for each
    // of three tiles, so whole-pixel widths can't all be equal.
    layout->addWidget(new ReportTiles(tiles, 3));
    layout->addStretch(1);
    showAt(window, 1000, 800);
    settle();
    // Cell edges are rounded from the running share, so widths may differ by a pixel.
    for (QWidget* tile : tiles) EXPECT_NEAR(tile->width(), tiles[0]->width(), 1);
    EXPECT_EQ(tiles[0]->y(), tiles[2]->y());
    EXPECT_GT(tiles[3]->y(), tiles[0]->y());
    // Tiles 3 and 4 stand under tiles 0 and 1, so a short row keeps the columns of the row above
    // and doesn't stretch to fill the width.
    EXPECT_EQ(tiles[3]->x(), tiles[0]->x());
    EXPECT_EQ(tiles[4]->x(), tiles[1]->x());
    EXPECT_EQ(tiles[1]->x() - tiles[0]->x() - tiles[0]->width(), 16);
    EXPECT_EQ(tiles[3]->y() - tiles[0]->y() - tiles[0]->height(), 16);
    auto* figure = window.findChild<TileFigure*>(QStringLiteral("tile-2"));
    ASSERT_NE(figure, nullptr);
    EXPECT_EQ(figure->value(), QStringLiteral("2000"));
    EXPECT_EQ(figure->unit(), QStringLiteral("EGP"));
}

TEST_F(ReportBlocksTest, AFigureTooWideForItsTileShrinksAsAWhole) {
    ReportTile tile(QStringLiteral("Net"), QStringLiteral("123,456,789,012.00"), QStringLiteral("EGP"));
    showAt(tile, 160, 120);
    // The scale covers the figure as a whole, so a long amount becomes smaller instead of being
    // cut. Given room again, it must return to exactly 1.
    EXPECT_LT(tile.figure()->fitScale(), 1);
    tile.resize(900, 120);
    settle();
    EXPECT_EQ(tile.figure()->fitScale(), 1);
}

TEST_F(ReportBlocksTest, APanelHeadingNeedsATitleOrActions) {
    const auto bodyTop = [](ReportPanel& panel) {
        showAt(panel, 600, 400);
        settle();
        return panel.body()->mapTo(&panel, QPoint(0, 0));
    };
    ReportPanel subtitleOnly(QString(), QStringLiteral("A subtitle"), {}, new QLabel(QStringLiteral("body")), true);
    // A subtitle by itself makes no heading, so the body starts at the panel's own padding, 24 px
    // in and 20 px down.
    EXPECT_EQ(subtitleOnly.heading(), nullptr);
    EXPECT_EQ(bodyTop(subtitleOnly), QPoint(24, 20));

    ReportPanel titled(QStringLiteral("Sales"), QStringLiteral("Last 30 days"), {}, new QLabel(QStringLiteral("body")),
                       true);
    ASSERT_NE(titled.heading(), nullptr);
    const QPoint below = bodyTop(titled);
    // QRect::bottom() is the last row inside the rectangle, so one more gives the first row below
    // the heading, where the body must start.
    EXPECT_EQ(below.y(), titled.heading()->geometry().bottom() + 1);
    EXPECT_EQ(below.x(), 24);

    ReportPanel actionsOnly(QString(), QString(), {new QLabel(QStringLiteral("action"))},
                            new QLabel(QStringLiteral("table")), false);
    ASSERT_NE(actionsOnly.heading(), nullptr);
    // The last argument is false here and the body reaches the panel's edge, as a table needs,
    // while the padded panels above start at 24.
    EXPECT_EQ(bodyTop(actionsOnly).x(), 0);
}

// A page body in a window: a header of a set height over two panels.
class PageWindow {
public:
    explicit PageWindow(int width) {
        header = new QWidget;
        header->setFixedHeight(120);
        list = new QLabel(QStringLiteral("list"));
        detail = new QLabel(QStringLiteral("detail"));
        body = new ReportPageBody(header, list, detail);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(body);
        showAt(window, width, 700);
        // The header's height is known only after a layout pass, and the panels take their height
        // from it on the next, so one settle() would be too early.
        settle();
        settle();
    }

    QWidget window;
    QWidget* header;
    QLabel* list;
    QLabel* detail;
    ReportPageBody* body;
};

TEST_F(ReportBlocksTest, ThePageBodyPutsItsPanelsSideBySideFrom964AndFillsTheWindow) {
    PageWindow narrow(963);
    EXPECT_FALSE(narrow.body->wide());
    // The page keeps 64 px of the window's width for itself: 963 leaves 899, and 964 leaves the
    // 900 at which the panels go side by side.
    EXPECT_EQ(narrow.body->availableWidth(), 899);
    EXPECT_GT(narrow.detail->y(), narrow.list->y());
    EXPECT_EQ(narrow.list->minimumHeight(), 0);

    PageWindow wide(964);
    EXPECT_TRUE(wide.body->wide());
    EXPECT_EQ(wide.body->headerHeight(), 120);
    EXPECT_EQ(wide.detail->y(), wide.list->y());
    EXPECT_GT(wide.detail->x(), wide.list->x());
    const int viewport = wide.body->scrollArea()->viewport()->height();
    // Side by side, each panel fills what the viewport has left under the 120 px header, less 8
    // px, so a short list still reaches down the window.
    EXPECT_EQ(wide.list->minimumHeight(), viewport - 120 - 8);
    EXPECT_EQ(wide.detail->height(), viewport - 120 - 8);
    // The shares of the width: 760 to 448 of what is left after the 24 px gap.
    const double share = double(wide.list->width()) / (wide.list->width() + wide.detail->width());
    // Of the 900 px available, 876 are left after the gap, which gives the list about 551 and the
    // detail about 325.
    EXPECT_NEAR(share, 760.0 / 1208, 0.01);

    // A taller header shortens the panels on the next pass.
    wide.header->setFixedHeight(200);
    settle();
    settle();
    EXPECT_EQ(wide.body->headerHeight(), 200);
    EXPECT_EQ(wide.list->minimumHeight(), viewport - 200 - 8);

    // Narrowing stacks them again at their natural heights.
    wide.window.resize(700, 700);
    settle();
    EXPECT_FALSE(wide.body->wide());
    // The minimum height must be cleared as well, or the stacked list would keep the height it had
    // beside the detail.
    EXPECT_EQ(wide.list->minimumHeight(), 0);
    EXPECT_GT(wide.detail->y(), wide.list->y());
}

TEST_F(ReportBlocksTest, APageBodyClosedBeforeItsHeaderIsMeasuredStoresNothing) {
    auto page = std::make_unique<PageWindow>(1200);
    // The list outlives the page, so what a late measurement would store shows on it.
    std::unique_ptr<QLabel> list(page->list);
    // Taken out of the page, the list now belongs to the unique_ptr alone. Left inside, it would
    // be deleted with the page and then a second time here.
    list->setParent(nullptr);
    const int filled = list->minimumHeight();
    // A height above zero shows that the panels had already been filled, so finding it unchanged
    // at the end means something.
    ASSERT_GT(filled, 0);
    // Resized while shown, the header is measured only once the event loop runs again.
    page->header->resize(page->header->width(), 300);
    ASSERT_EQ(page->body->headerHeight(), 120) << "the new height waits for its measurement";
    page.reset();
    settle();
    EXPECT_EQ(list->minimumHeight(), filled);
}

}  // namespace
}  // namespace tovera::test
