// The stock page's lines panel: each line one row of a painted table, its
// texts in both languages, and its remove button naming its own line.

#include <gtest/gtest.h>

#include <QPushButton>

#include <vector>

#include "features/warehouse/warehouse_lines_panel.h"
#include "features/warehouse/warehouse_samples.h"
#include "support/rows_table_parts.h"
#include "ui/controls/tv_rows_table.h"
#include "ui/controls_fixture.h"

namespace tovera::test {
namespace {

// The panel is built from a Setup value and reports presses through callbacks, so these tests need
// no service and no controller.
class WarehouseLinesPanelTest : public LookTest {
protected:
    // Only the second line has a bonus, 2 on a quantity of 10, so it alone may show the bonus
    // basis; the batches B-1 to B-3 tell the rows apart.
    std::vector<WarehouseLine> threeLines() const {
        return {sampleLine("2", "12.5", "1", "0", "B-1"), sampleLine("10", "30", "10", "2", "B-2"),
                sampleLine("1", "7", "1", "0", "B-3")};
    }
    // The remove callback writes into the fixture and does not take the line out of the panel, so
    // the row numbers stay the same after a press.
    WarehouseLinesPanel::Setup setup(bool busy = false) {
        return {.lines = threeLines(),
                .receiving = true,
                .busy = busy,
                .currency = QStringLiteral("EGP"),
                .remove = [this](std::size_t index) { removed_.push_back(index); },
                .save = [] {}};
    }
    static TvRowsTable& table(const WarehouseLinesPanel& panel) {
        auto* found = panel.findChild<TvRowsTable*>(QStringLiteral("warehouse-lines"));
        EXPECT_NE(found, nullptr);
        return *found;
    }
    // A row gives its texts as one display string, so the tests look for parts of it and do not
    // depend on the column a text is painted in.
    static QString rowTexts(const TvRowsTable& lines, int row) {
        return lines.model().data(lines.model().index(row), Qt::DisplayRole).toString();
    }

    // The line indexes the panel handed to its remove callback, in the order of the presses.
    std::vector<std::size_t> removed_;
};

TEST_F(WarehouseLinesPanelTest, EachLineIsOneRowOfTheTableWithItsDetailsAndTheBonusBasisOnlyWhereABonusIs) {
    WarehouseLinesPanel panel(setup());
    showAt(panel, 820, 900);
    const TvRowsTable& lines = table(panel);
    ASSERT_EQ(lines.model().rowCount(), 3);
    // The remove buttons are painted parts of the table, so no QPushButton may carry such a name;
    // the tests below press them with clickPart.
    EXPECT_TRUE(panel.findChildren<QPushButton*>(QStringLiteral("warehouse-remove-1")).isEmpty()) << "no widget per line";
    // What one row must show: its key, a text that belongs to this line alone, and whether the
    // bonus basis with " boxes · " is there.
    struct Case {
        int row;
        QString key;
        QString holds;
        bool bonus;
    };
    for (const Case& expected : {Case{0, QStringLiteral("warehouse-line-0"), QStringLiteral("Batch B-1"), false},
                                 Case{1, QStringLiteral("warehouse-line-1"), QStringLiteral("(10 + 2 bonus) × Box"), true},
                                 Case{2, QStringLiteral("warehouse-line-2"), QStringLiteral("Batch B-3"), false}}) {
        SCOPED_TRACE(expected.row);
        EXPECT_EQ(lines.model().row(expected.row).key, expected.key);
        const QString texts = rowTexts(lines, expected.row);
        EXPECT_TRUE(texts.contains(QStringLiteral("Calmol"))) << texts.toStdString();
        EXPECT_TRUE(texts.contains(expected.holds)) << texts.toStdString();
        EXPECT_EQ(texts.contains(QStringLiteral(" boxes · ")), expected.bonus) << texts.toStdString();
    }
    expectTableButtonsWhole(panel);
    EXPECT_TRUE(saveScreenImage(&panel, QStringLiteral("warehouse-lines")));

    // The language is switched before the second panel is built, so that panel makes its texts in
    // Arabic from the start.
    show("ar", false);
    WarehouseLinesPanel arabic(setup());
    showAt(arabic, 820, 900);
    EXPECT_TRUE(rowTexts(table(arabic), 0).contains(QStringLiteral("تشغيلة"))) << rowTexts(table(arabic), 0).toStdString();
    expectTableButtonsWhole(arabic);
    EXPECT_TRUE(saveScreenImage(&arabic, QStringLiteral("warehouse-lines")));
}

TEST_F(WarehouseLinesPanelTest, ARemovePressRemovesItsOwnLineAndIsOffWhileTheSaveRuns) {
    WarehouseLinesPanel panel(setup());
    showAt(panel, 820, 900);
    TvRowsTable& lines = table(panel);
    // Two different rows are pressed, since a button that always named the first or the last line
    // could pass with one press.
    ASSERT_TRUE(clickPart(lines, QStringLiteral("warehouse-remove-1")));
    ASSERT_TRUE(clickPart(lines, QStringLiteral("warehouse-remove-2")));
    EXPECT_EQ(removed_, (std::vector<std::size_t>{1, 2}));

    WarehouseLinesPanel busy(setup(true));
    showAt(busy, 820, 900);
    TvRowsTable& busyLines = table(busy);
    ASSERT_NE(busyLines.model().part(0, QStringLiteral("warehouse-remove-0")), nullptr);
    EXPECT_FALSE(busyLines.model().part(0, QStringLiteral("warehouse-remove-0"))->enabled);
    // The press is made although the part is disabled, to show that the callback is not reached:
    // the two removals from the first panel stay the only ones.
    clickPart(busyLines, QStringLiteral("warehouse-remove-0"));
    EXPECT_EQ(removed_.size(), 2u) << "nothing is removed while the save runs";
}

TEST_F(WarehouseLinesPanelTest, NoLinesShowsTheHintInsteadOfTheTable) {
    WarehouseLinesPanel::Setup empty = setup();
    empty.lines.clear();
    WarehouseLinesPanel panel(std::move(empty));
    showAt(panel, 820, 900);
    // The table still exists and is only hidden. The check comes after showAt because a child of a
    // panel not yet shown is never visible, which would make it pass for nothing.
    EXPECT_FALSE(table(panel).isVisible());
    const auto* hint = panel.findChild<QWidget*>(QStringLiteral("warehouse-no-lines"));
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->isVisible());
}

}  // namespace
}  // namespace tovera::test
