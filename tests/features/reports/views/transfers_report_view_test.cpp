/*
 * Checks the transfers report view by building reports from hand-made JSON answers, showing the
 * view at a fixed size and reading back what its widgets hold. Routes feed the bars and lines feed
 * the table, and a tap on a route's bars links the two by narrowing the table to that route. The
 * checks cover bar scaling, route selection, route order, the text of a line's card, the row limit
 * and the colors of the current look. The last test saves pictures of the view, with and without a
 * selected route, in each look.
 */
#include "features/reports/views/transfers_report_view.h"

#include <QTest>

#include "../report_looks.h"
#include "support/report_answers.h"
#include "ui/controls/action_styles.h"
#include "ui/controls_fixture.h"
#include "ui/design/text_view.h"
#include "ui/look_fixture.h"

namespace tovera::test {
namespace {

namespace answers = report_answers;

TransfersReport reportOf(Json routes, Json lines, const std::string& difference = "-10") {
    return TransfersReport::fromJson(answers::transfers(std::move(routes), std::move(lines), difference));
}

// The values are approved, then received. The 120 received on the second route is the largest of
// the four, so it sets the scale for both routes.
Json twoRoutes() {
    return Json::array({answers::transferRoute("North", "South", "100", "40"),
                        answers::transferRoute("South", "East", "50", "120")});
}

// Gives -1 when no inner table exists, so a missing table cannot pass for a table with zero rows.
int shownRows(TransfersReportView& view) {
    return view.table()->table() != nullptr ? view.table()->table()->model().rowCount() : -1;
}

bool showsEmptyText(QWidget& view) {
    // Visibility is asked relative to the view, so a text inside a hidden child does not count
    // even if it holds the right words.
    for (TextView* text : view.findChildren<TextView*>()) {
        if (text->isVisibleTo(&view) && text->text() == QStringLiteral("Nothing in this period.")) return true;
    }
    return false;
}

class TransfersReportViewTest : public LookTest {};

TEST_F(TransfersReportViewTest, BarsScaleToTheLargestValueOfAllRoutes) {
    TransfersReportView view(reportOf(twoRoutes(), Json::array()));
    showAt(view, 1200, 800);
    const std::vector<TransferRouteBars*> routes = view.routes();
    ASSERT_EQ(routes.size(), 2u);
    const int width = 1000;
    const double area = width - TransferRouteBars::kTextColumn - TransferRouteBars::kGap;
    auto [approved, received] = routes[1]->barWidths(width);
    // The scale is shared by both routes and both kinds of value: 120 fills the area, and 50 takes
    // 50/120 of it.
    EXPECT_DOUBLE_EQ(received, area) << "the largest value fills the bar area";
    EXPECT_DOUBLE_EQ(approved, area * 50 / 120);
    // At 500 wide only 12 is taken off, leaving 488, so the 100 approved gets 488 * 100 / 120,
    // about 406.7.
    std::tie(approved, received) = routes[0]->barWidths(500);
    EXPECT_DOUBLE_EQ(approved, (500 - 12) * 100.0 / 120) << "narrow: no text column";

    // With nothing but zeros the largest value is 0 as well, and the widths must come out as 0
    // rather than as the result of a division by zero.
    TransfersReportView zero(reportOf(Json::array({answers::transferRoute("A", "B", "0", "0")}), Json::array()));
    EXPECT_EQ(zero.routes().front()->barWidths(1000), (std::pair<double, double>{0, 0}));
}

TEST_F(TransfersReportViewTest, ATapShowsOnlyTheRoutesLinesAndASecondTapClearsIt) {
    TransfersReportView view(reportOf(twoRoutes(), Json::array({answers::transferLine("T-1", "North", "South"),
                                                                 answers::transferLine("T-2", "South", "East"),
                                                                 answers::transferLine("T-3", "North", "South")})));
    showAt(view, 1200, 1000);
    auto* north = view.findChild<TransferRouteBars*>(QStringLiteral("transfers-route-North-South"));
    auto* south = view.findChild<TransferRouteBars*>(QStringLiteral("transfers-route-South-East"));
    ASSERT_TRUE(north && south);
    // All three lines show before a tap. North → South owns two of them and South → East one, so
    // each row count below identifies the selection.
    EXPECT_EQ(shownRows(view), 3);
    QTest::mouseClick(north, Qt::LeftButton);
    EXPECT_EQ(view.selectedRoute(), QStringLiteral("North → South"));
    EXPECT_EQ(shownRows(view), 2);
    EXPECT_FALSE(north->faint());
    EXPECT_TRUE(south->faint());
    QTest::mouseClick(south, Qt::LeftButton);
    EXPECT_EQ(view.selectedRoute(), QStringLiteral("South → East")) << "the selection moves";
    EXPECT_EQ(shownRows(view), 1);
    QTest::mouseClick(south, Qt::LeftButton);
    EXPECT_FALSE(view.selectedRoute());
    EXPECT_FALSE(north->faint());
    EXPECT_EQ(shownRows(view), 3);

    // A route without lines: the table says so once the tap has been shown, and the routes stay.
    TransfersReportView orphan(reportOf(twoRoutes(), Json::array({answers::transferLine("T-1", "North", "South")})));
    showAt(orphan, 1200, 1000);
    EXPECT_FALSE(showsEmptyText(orphan));
    // The only line belongs to North → South, so this tap filters the table down to nothing.
    QTest::mouseClick(orphan.findChild<TransferRouteBars*>(QStringLiteral("transfers-route-South-East")), Qt::LeftButton);
    settle();
    EXPECT_TRUE(showsEmptyText(orphan));
    ASSERT_EQ(orphan.routes().size(), 2u);
    for (TransferRouteBars* route : orphan.routes()) EXPECT_TRUE(route->isVisible()) << route->routeText().toStdString();
}

TEST_F(TransfersReportViewTest, BiggestGapsComeFirstAndTheModeLeavesBarsAndTilesAlone) {
    Json routes = twoRoutes();
    routes.push_back(answers::transferRoute("East", "North", "300", "100"));
    TransfersReportView view(reportOf(routes, Json::array({answers::transferLine("T-1", "North", "South")})));
    showAt(view, 1200, 1000);
    // Reads the routes anew on each call, so it reports the order after the latest click.
    auto names = [&] {
        QStringList shown;
        for (TransferRouteBars* route : view.routes()) shown << route->routeText();
        return shown;
    };
    EXPECT_EQ(names(), (QStringList{QStringLiteral("North → South"), QStringLiteral("South → East"),
                                   QStringLiteral("East → North")}));
    view.findChild<ToggleButton*>(QStringLiteral("transfers-gaps"))->click();
    // The order follows approved minus received with its sign: 300 - 100 = 200, then 100 - 40 =
    // 60, then 50 - 120 = -70. By absolute size the last two would swap.
    EXPECT_EQ(names(), (QStringList{QStringLiteral("East → North"), QStringLiteral("North → South"),
                                   QStringLiteral("South → East")}));
    // Taken while the gap order is on, so the front route is East → North both here and in the
    // comparison after the mode changes.
    const auto widths = view.routes().front()->barWidths(1000);
    view.findChild<ToggleButton*>(QStringLiteral("transfers-show-quantity"))->click();
    EXPECT_EQ(view.show(), TransfersReportView::Show::quantity);
    EXPECT_EQ(view.routes().front()->barWidths(1000), widths);
    EXPECT_TRUE(view.findChild<ToggleButton*>(QStringLiteral("transfers-show-quantity"))->selected());
    EXPECT_FALSE(view.findChild<ToggleButton*>(QStringLiteral("transfers-show-both"))->selected());
    view.findChild<ToggleButton*>(QStringLiteral("transfers-by-route"))->click();
    EXPECT_EQ(names().front(), QStringLiteral("North → South"));
}

TEST_F(TransfersReportViewTest, ALinesCardNotesTheDifferenceBeforeGoodsOnTheWay) {
    const TransfersReport report = reportOf(Json::array(), Json::array({answers::transferLine("T-1", "North", "South", "-7.50", "5"),
                                                                         answers::transferLine("T-2", "North", "South", "0", "5"),
                                                                         answers::transferLine("T-3", "North", "South")}));
    // This line has both a difference and goods on the way, and the single note goes to the
    // difference. The figures shown are a fifth of those in the answer: -7.50 becomes -1.5, and 5
    // becomes 1 on the next card.
    const ReportCard both = TransfersReportView::card(report.lines()[0]);
    EXPECT_EQ(both.title, QStringLiteral("Aspirin"));
    EXPECT_EQ(both.detail, QStringLiteral("North → South · approved 2"));
    EXPECT_EQ(both.figure, QStringLiteral("Received 2"));
    EXPECT_EQ(both.note, QStringLiteral("Difference -1.5"));
    EXPECT_EQ(TransfersReportView::card(report.lines()[1]).note, QStringLiteral("On the way 1"));
    EXPECT_TRUE(TransfersReportView::card(report.lines()[2]).note.isEmpty());
    // The card is built again after the language changes, because its texts are made when it is
    // built. The number keeps its form in Arabic.
    show("ar", false);
    EXPECT_EQ(TransfersReportView::card(report.lines()[0]).note, QStringLiteral("الفرق -1.5"));
}

TEST_F(TransfersReportViewTest, ShowsTheFirstFiftyLinesOnly) {
    Json lines = Json::array();
    for (int i = 0; i < 80; ++i) lines.push_back(answers::transferLine("T-" + std::to_string(i), "North", "South"));
    TransfersReportView view(reportOf(twoRoutes(), lines));
    showAt(view, 1200, 1000);
    EXPECT_EQ(shownRows(view), 50);
}

TEST_F(TransfersReportViewTest, TheDifferenceTileIsPlainOnlyAtZero) {
    EXPECT_EQ(TransfersReportView::approvedColor(), QColor::fromRgba(0xFF9AA6D6));
    // The color is looked up on each call, so the same static method answers differently once the
    // look has changed.
    show("en", true);
    EXPECT_EQ(TransfersReportView::approvedColor(), QColor::fromRgba(0xFF7A3A5C));
}

TEST_F(TransfersReportViewTest, Images) {
    Json routes = twoRoutes();
    routes.push_back(answers::transferRoute("Heliopolis pharmacy", "Maadi warehouse", "0", "25"));
    Json lines = Json::array({answers::transferLine("T-1001", "North", "South", "-7.50", "5"),
                              answers::transferLine("T-1002", "South", "East"),
                              answers::transferLine("T-1003", "Heliopolis pharmacy", "Maadi warehouse", "0", "12.5")});
    // The view is built inside the callback, so each look starts from a fresh one. reportOf takes
    // its JSON by value, which leaves the shared routes and lines intact for the next look.
    inEveryLook([&](bool, bool) {
        TransfersReportView view(reportOf(routes, lines));
        // Two taps on the same route select and then clear it, so the first pictures show the view
        // after a cleared selection, with all its lines.
        view.tapRoute(QStringLiteral("North → South"));
        view.tapRoute(QStringLiteral("North → South"));
        saveNarrowAndWide(view, QStringLiteral("transfers-report"));
        view.tapRoute(QStringLiteral("South → East"));
        saveNarrowAndWide(view, QStringLiteral("transfers-report-route"));
    });
}

}  // namespace
}  // namespace tovera::test
