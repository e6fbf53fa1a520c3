/*
 * Checks the profitability report's view: the data behind its two charts, the paging of its
 * product table, the wording and tones of its figures, and its pictures. Amounts go into the JSON
 * helpers in hundredths and reach the chart in whole pounds, so 1000 is drawn as 10. Chart data,
 * texts and cards come from static functions that take a report or a product, while paging and the
 * chart toggles are tested by clicking buttons in a shown view.
 */
#include "features/reports/views/profitability_report_view.h"

#include "../report_looks.h"
#include "features/reports/chart_legend.h"
#include "support/report_answers.h"
#include "support/screen_images.h"
#include "ui/controls/action_styles.h"
#include "support/rows_table_parts.h"
#include "ui/controls_fixture.h"
#include "ui/look_fixture.h"

namespace tovera::test {
namespace {

namespace answers = report_answers;

ProfitabilityReport reportOf(Json series, Json products) {
    return ProfitabilityReport::fromJson(answers::profitability(std::move(series), std::move(products)));
}

// Gives products P0, P1 and so on with equal figures: sales 10.00, tax 1.40 and cost 6.00. Tests
// that need a special product overwrite an entry by its index.
Json manyProducts(int count) {
    Json products = Json::array();
    for (int i = 0; i < count; ++i) products.push_back(answers::profitProduct("P" + std::to_string(i), 1000, 140, 600));
    return products;
}

// The rows the table shows, wide.
int shownRows(ProfitabilityReportView& view) {
    // Returns -1 when the view has no table, so a wrong layout fails the comparison with a count
    // instead of crashing on a null pointer.
    return view.table()->table() != nullptr ? view.table()->table()->model().rowCount() : -1;
}

class ProfitabilityReportViewTest : public LookTest {};

TEST_F(ProfitabilityReportViewTest, ALossPeriodDrawsItsCostAloneAndKeepsItsMargin) {
    // The numbers after the date are cost and profit. The first day sells for 15.00, and 5.00 of
    // that is 33.3%; the second costs 8.00 and loses 3.00, so it sells for 5.00 and its margin is
    // -60%.
    const ProfitabilityReport report =
        reportOf(Json::array({answers::profitPoint("2024-03-01", 1000, 500, "33.3"),
                              answers::profitPoint("2024-03-02", 800, -300, "-60")}),
                 Json::array());
    const BarChartData data = ProfitabilityReportView::chartData(report, false);
    ASSERT_EQ(data.stacks.size(), 2u);
    EXPECT_EQ(data.stacks[0], (std::vector<double>{10, 5}));
    // A stack can't hold a negative part, so the loss is drawn as 0 and the margin line alone
    // tells of it.
    EXPECT_EQ(data.stacks[1], (std::vector<double>{8, 0}));
    ASSERT_TRUE(data.percents);
    EXPECT_EQ(*data.percents, (std::vector<double>{33.3, -60}));
    EXPECT_EQ(data.percentName, QStringLiteral("Profit margin"));
    EXPECT_EQ(data.names, (std::vector<QString>{QStringLiteral("Cost"), QStringLiteral("Profit")}));
    EXPECT_EQ(data.labels.size(), 2u);
}

TEST_F(ProfitabilityReportViewTest, BestSellersShowSalesLessTaxLessCostForTheFirstTwelve) {
    Json products = manyProducts(14);
    // Sales 10.00 less tax 3.00 less cost 9.00 is -2.00, which the bar shows as 0 profit.
    products[0] = answers::profitProduct("Loss", 1000, 300, 900);
    products[1] = answers::profitProduct("Gain", 10000, 1400, 6000);
    products[1]["profit"] = "999.00";  // not what the bar shows
    const BarChartData data = ProfitabilityReportView::chartData(reportOf(Json::array(), products), true);
    ASSERT_EQ(data.stacks.size(), 12u);
    EXPECT_EQ(data.labels[0], QStringLiteral("Loss"));
    EXPECT_EQ(data.stacks[0], (std::vector<double>{9, 0})) << "sales below tax and cost show the cost alone";
    // 100.00 less 14.00 less 60.00 gives 26. The 999.00 set above would show up here if the bar
    // read the report's own profit field.
    EXPECT_EQ(data.stacks[1], (std::vector<double>{60, 26}));
    // Products have no margin line, so the percents are absent altogether, not an empty list.
    EXPECT_FALSE(data.percents);
    EXPECT_EQ(ProfitabilityReportView::chartData(reportOf(Json::array(), manyProducts(3)), true).stacks.size(), 3u);
    EXPECT_TRUE(ProfitabilityReportView::chartData(reportOf(Json::array(), Json::array()), true).stacks.empty());
}

TEST_F(ProfitabilityReportViewTest, ShowMoreAddsFiftyRowsUntilAllShow) {
    ProfitabilityReportView view(reportOf(Json::array(), manyProducts(120)));
    showAt(view, 1200, 900);
    // The pointer is kept across the clicks, so the view must go on using this one button;
    // rebuilding it on each press would leave the pointer dangling.
    auto* more = view.findChild<TvButton*>(QStringLiteral("profit-more"));
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(shownRows(view), 50);
    EXPECT_TRUE(more->isVisible());
    more->click();
    EXPECT_EQ(shownRows(view), 100);
    EXPECT_TRUE(more->isVisible());
    more->click();
    // The last press finds 20 rows left, not 50: the count stops at 120 and the button hides.
    EXPECT_EQ(shownRows(view), 120);
    EXPECT_FALSE(more->isVisible());

    ProfitabilityReportView empty(reportOf(Json::array(), Json::array()));
    showAt(empty, 1200, 900);
    // With no products the button still exists but is hidden, which is why the result is used
    // without a null check.
    EXPECT_FALSE(empty.findChild<TvButton*>(QStringLiteral("profit-more"))->isVisible());
    bool emptyText = false;
    for (TextView* text : empty.findChildren<TextView*>()) emptyText |= text->text() == QStringLiteral("Nothing in this period.");
    EXPECT_TRUE(emptyText);
}

TEST_F(ProfitabilityReportViewTest, WordsGrowthAndPercentsWithTheirTones) {
    // Zero counts as growth: it gets a plus sign and the ok tone, and a profit of 0 is treated
    // alike.
    EXPECT_EQ(ProfitabilityReportView::growthText(0), QStringLiteral("+0.0%"));
    EXPECT_EQ(ProfitabilityReportView::growthTone(0), TvTone::ok);
    // 12.25 is exact in binary, so this is a true tie at one decimal and shows that it rounds up
    // to 12.3, not to the even 12.2.
    EXPECT_EQ(ProfitabilityReportView::growthText(12.25), QStringLiteral("+12.3%"));
    EXPECT_EQ(ProfitabilityReportView::growthText(-3.5), QStringLiteral("-3.5%"));
    EXPECT_EQ(ProfitabilityReportView::growthTone(-3.5), TvTone::error);
    EXPECT_EQ(ProfitabilityReportView::profitTone(ReportAmount(0)), TvTone::ok);
    EXPECT_EQ(ProfitabilityReportView::profitTone(ReportAmount(-1)), TvTone::error);
    EXPECT_EQ(ProfitabilityReportView::percentText(60.5), QStringLiteral("60.50"));
    EXPECT_EQ(ProfitabilityReportView::percentText(std::nan("")), QStringLiteral("NaN"));

    // Held by value because the report is a temporary that ends with this statement. The null
    // growth is what leaves the card's note empty.
    const ProfitProduct product = reportOf(Json::array(), Json::array({answers::profitProduct("Amoxil", 1000, 140, 600, nullptr)}))
                                      .products()
                                      .front();
    const ReportCard card = ProfitabilityReportView::card(product);
    EXPECT_EQ(card.title, QStringLiteral("Amoxil"));
    EXPECT_EQ(card.detail, QStringLiteral("2.5 sold · cost 60.50%"));
    // 10.00 less 1.40 less 6.00 is 2.60, the same sum as the best sellers' bar.
    EXPECT_EQ(card.figure, QStringLiteral("EGP 2.60"));
    EXPECT_TRUE(card.note.isEmpty());
    show("ar", false);
    EXPECT_EQ(ProfitabilityReportView::card(product).detail, QStringLiteral("مباع 2.5 · التكلفة 60.50%"));
}

TEST_F(ProfitabilityReportViewTest, TheTogglesSwitchTheChartAndItsLegend) {
    Json products = manyProducts(2);
    // A growth of "0" and no growth at all must look different: the first gets a "+0.0%" chip, the
    // second a dash. The loop below collects chips from the last cell of every row and so must
    // find exactly one.
    products[1]["growth_percent"] = "0";
    products[0].erase("growth_percent");
    ProfitabilityReportView view(
        reportOf(Json::array({answers::profitPoint("2024-03-01", 1000, 500, "33.3")}), products));
    showAt(view, 1200, 900);
    auto* overTime = view.findChild<ToggleButton*>(QStringLiteral("profit-over-time"));
    auto* best = view.findChild<ToggleButton*>(QStringLiteral("profit-best-sellers"));
    EXPECT_TRUE(overTime->selected());
    // Cost, profit and margin make three entries. The best sellers have no margin, so the legend
    // drops to two after the switch.
    EXPECT_EQ(view.legend()->items().size(), 3u);
    // Pressing the toggle that is already on must not flip the chart, so the two buttons act as a
    // choice of one, not as separate switches.
    overTime->click();
    EXPECT_FALSE(view.bestSellers()) << "a press that keeps the mode changes nothing";
    best->click();
    EXPECT_TRUE(view.bestSellers());
    EXPECT_TRUE(best->selected());
    EXPECT_FALSE(overTime->selected());
    EXPECT_EQ(view.legend()->items().size(), 2u);
    EXPECT_EQ(view.chart()->painter().labels.size(), 2u);
    std::vector<TvCellPart> chips;
    const TvRowsModel& rows = view.table()->table()->model();
    for (int row = 0; row < rows.rowCount(); ++row)
        for (const TvCellPart& part : rows.row(row).cells.back().lines.at(0).parts)
            if (part.kind == TvCellPart::Kind::chip) chips.push_back(part);
    ASSERT_EQ(chips.size(), 1u);
    EXPECT_EQ(chips.front().text, QStringLiteral("+0.0%"));
    EXPECT_EQ(chips.front().tone, TvTone::ok);
    EXPECT_EQ(drawnTexts(view).count(QStringLiteral("—")), 1) << "no growth: a dash in its place";
}

TEST_F(ProfitabilityReportViewTest, Images) {
    Json series = Json::array();
    for (int day = 1; day <= 14; ++day) {
        // Days below 10 get a leading zero to keep the dates in ISO form. Day 4 is a loss, so the
        // picture includes a bar of cost alone with the margin line dipping below zero.
        series.push_back(answers::profitPoint("2024-03-" + std::string(day < 10 ? "0" : "") + std::to_string(day),
                                              60000 + day * 1000, day == 4 ? -5000 : 30000 + day * 900,
                                              day == 4 ? "-9.1" : "33.5"));
    }
    // The growth values cover a rise, a fall and none, so both chip tones and the dash appear in
    // the picture.
    Json products = Json::array({answers::profitProduct("Amoxil 500 mg capsules", 125000, 17500, 70000, "12.4"),
                                 answers::profitProduct("Panadol Extra", 98000, 13720, 61000, "-4.2", "VITAMIN"),
                                 answers::profitProduct("Bepanthen cream", 45000, 6300, 39000, nullptr, "SKINCARE")});
    inEveryLook([&](bool, bool) {
        ProfitabilityReportView view(reportOf(series, products));
        saveNarrowAndWide(view, QStringLiteral("profitability-report"));
    });
}

}  // namespace
}  // namespace tovera::test
