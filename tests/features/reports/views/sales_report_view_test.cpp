/*
 * Checks the sales report's view from its share arithmetic up to whole pictures. The helpers
 * amount, report and days build reports straight from hundredths, without JSON. Static functions
 * of the view and of ShareBar are tested with tables of cases; the other tests call open, which
 * puts a view in a fresh window, and then find its bars and texts by object name. A view can also
 * be given another report through setReport, after which bars must be looked up again.
 */
#include "features/reports/views/sales_report_view.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "features/reports/chart_legend.h"
#include "features/reports/report_line_chart.h"
#include "features/reports/report_palette.h"
#include "features/reports/report_texts.h"
#include "support/screen_images.h"
#include "ui/controls_fixture.h"
#include "ui/design/text_view.h"

namespace tovera::test {
namespace {

BranchAmount amount(std::int64_t hundredths, BranchAmount::ByBranch byBranch = {}) {
    return BranchAmount(ReportAmount(hundredths), std::move(byBranch));
}

// Net sales are gross less returns of 500.00, so the default shows 9,500.00 of 10,000.00. The two
// order types, tax, discount, returns and gross profit stay fixed whatever gross is passed, so a
// small gross gives shares far above 100%. The default type amounts add up to the default gross.
SalesReport report(std::vector<ReportBranch> branches, std::int64_t gross = 1'000'000,
                   std::optional<BranchAmount> deliveryFees = std::nullopt, std::vector<SalesSeries> series = {},
                   std::vector<ShareRow> methods = {}) {
    return SalesReport(ReportAmount(gross - 50'000), ReportAmount(gross), std::move(branches), std::move(series),
                       std::move(methods), {ShareRow("PICK_UP", amount(600'000)), ShareRow("pick_up", amount(400'000))},
                       amount(140'000), amount(-2'500), amount(50'000), amount(310'000), std::move(deliveryFees));
}

// The order matters: North takes the first colour of the palette and South the second, and the
// parts of a bar follow the same order.
const std::vector<ReportBranch> twoBranches{ReportBranch("b-north", "North"), ReportBranch("b-south", "South")};

// Makes one series of daily sales in March 2026, a rising line with a wave on it, the same on
// every run. Day 1 from a base of 100,000 is 100,000 + 40,000 + 168,294, or 3,082.94. The count
// must stay within 31 for the dates to be real. The result is a list of one, ready to pass to
// report; tests with two branches append the front of a second call.
std::vector<SalesSeries> days(int count, const std::string& branch, std::int64_t base) {
    std::vector<SalesPoint> points;
    for (int day = 1; day <= count; ++day) {
        const std::string date = "2026-03-" + std::string(day < 10 ? "0" : "") + std::to_string(day);
        points.emplace_back(date, ReportAmount(base + 40'000 * day + static_cast<std::int64_t>(200'000 * std::sin(day))));
    }
    return {SalesSeries(branch, std::move(points))};
}

class SalesReportViewTest : public LookTest {
protected:
    SalesReportView* open(SalesReport shown, int width = 1280) {
        // A second open destroys the earlier window together with its view, so pointers taken from
        // it must not be used afterwards.
        window_ = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        view_ = new SalesReportView(std::move(shown), {QStringLiteral("Last 30 days"), QStringLiteral("آخر 30 يومًا")});
        layout->addWidget(view_);
        // The stretch takes the spare height of the tall window, so the view keeps its natural
        // height and is not pulled apart.
        layout->addStretch(1);
        showAt(*window_, width, 2000);
        settle();
        return view_;
    }
    // Gives null when no such bar exists, which the delivery fee test relies on.
    ShareBar* bar(const QString& suffix) const {
        return window_->findChild<ShareBar*>(QStringLiteral("sales-share-") + suffix);
    }
    QString textOf(const QString& key) const { return window_->findChild<TextView*>(key)->text(); }
    // Lists the bars in the order they were added to the window, so a test can check order and
    // completeness with one comparison.
    QStringList barKeys() const {
        QStringList keys;
        for (ShareBar* share : window_->findChildren<ShareBar*>()) keys << share->objectName();
        return keys;
    }

    // The window owns the view through its layout; view_ is a plain pointer that lives only as
    // long as the window.
    std::unique_ptr<QWidget> window_;
    SalesReportView* view_ = nullptr;
};

TEST_F(SalesReportViewTest, SharesAreOfGrossSalesAndSplitByBranchOnlyForSeveralBranches) {
    const SalesReport one = report({ReportBranch("b-north", "North")});
    const SalesReport two = report(twoBranches);
    const SalesReport noSales = report(twoBranches, 0);
    const std::array<QColor, 5> palette = reportSeries();
    const struct {
        const char* name;
        // A reference, so the reports above are named locals that outlive the table of cases.
        const SalesReport& report;
        BranchAmount amount;
        double percent;
        std::vector<double> fractions;
    } cases[] = {
        {"one branch: no parts", one, amount(125'000, {{"b-north", ReportAmount(125'000)}}), 12.5, {}},
        {"above gross sales", one, amount(1'300'000), 130, {}},
        {"negative", one, amount(-40'000), -4, {}},
        {"no gross sales: 0", noSales, amount(5'000, {{"b-north", ReportAmount(5'000)}}), 0, {1, 0}},
        {"two branches, in report order", two,
         amount(200'000, {{"b-south", ReportAmount(150'000)}, {"b-north", ReportAmount(50'000)}}), 20, {0.25, 0.75}},
        {"a branch missing from the map, another the report lacks", two,
         amount(100'000, {{"b-east", ReportAmount(60'000)}, {"b-south", ReportAmount(40'000)}}), 10, {0, 0.4}},
        {"zero amount: no parts", two, amount(0, {{"b-north", ReportAmount(0)}}), 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SalesShare share = SalesReportView::share(c.report, c.amount);
        EXPECT_EQ(share.valueText, money(c.amount.amount()));
        EXPECT_DOUBLE_EQ(share.percent, c.percent);
        // An ASSERT, since the loop below indexes the parts by the expected count.
        ASSERT_EQ(share.parts.size(), c.fractions.size());
        for (std::size_t i = 0; i < c.fractions.size(); ++i) {
            EXPECT_DOUBLE_EQ(share.parts[i].fraction, c.fractions[i]);
            EXPECT_EQ(share.parts[i].color, palette[i]);
        }
    }
    // A branch keeps its colour by its first place in the report; an unknown id takes the first colour.
    EXPECT_EQ(SalesReportView::branchColor(two, "b-south"), palette[1]);
    EXPECT_EQ(SalesReportView::branchColor(two, "b-unknown"), palette[0]);
}

TEST_F(SalesReportViewTest, ShareBarFiguresRoundTheirPercentHalfAwayFromZero) {
    const struct {
        double percent;
        const char* figure;
        double filled;
    } cases[] = {
        {12.5, "EGP 1.00 (13%)", 0.125},   {-2.5, "EGP 1.00 (-3%)", 0},  {130, "EGP 1.00 (130%)", 1},
        {-4, "EGP 1.00 (-4%)", 0},         {0, "EGP 1.00 (0%)", 0},      {99.49, "EGP 1.00 (99%)", 0.9949},
        {std::numeric_limits<double>::quiet_NaN(), "EGP 1.00 (0%)", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.figure);
        EXPECT_EQ(ShareBar::figureText(QStringLiteral("EGP 1.00"), c.percent), QString::fromLatin1(c.figure));
        EXPECT_DOUBLE_EQ(ShareBar::filled(c.percent), c.filled);
    }
    // Segments only for parts above 0, weighted by a thousandth and at least 1.
    const auto weights = ShareBar::segments({{0.25, Qt::red}, {0, Qt::green}, {-0.5, Qt::blue}, {0.0004, Qt::yellow}});
    ASSERT_EQ(weights.size(), 2u);
    EXPECT_EQ(weights[0].first, 250);
    // 0.0004 times 1000 is below a half and would round to nothing, so it is raised to 1 to keep a
    // small share visible.
    EXPECT_EQ(weights[1].first, 1);
    EXPECT_EQ(weights[1].second, QColor(Qt::yellow));
    EXPECT_TRUE(ShareBar::segments({{0, Qt::red}, {-1, Qt::blue}}).empty());
}

TEST_F(SalesReportViewTest, ThePanelsListEveryShareWithKeysAsReceived) {
    open(report({ReportBranch("b-north", "North")}, 1'000'000, std::nullopt, {},
                {ShareRow("Cash", amount(700'000)), ShareRow("Other payment", amount(200'000)),
                 ShareRow("Visa", amount(100'000))}));
    EXPECT_EQ(textOf(QStringLiteral("sales-total")), QStringLiteral("EGP 9,500.00"));
    EXPECT_EQ(textOf(QStringLiteral("sales-gross")), QStringLiteral("Sold EGP 10,000.00 · Returns EGP 500.00"));
    // Keys carry the code exactly as received, so PICK_UP and pick_up are two bars. Lowercasing
    // them for the names would make the two collide.
    EXPECT_EQ(barKeys(), (QStringList{"sales-share-method-Cash", "sales-share-method-Other payment",
                                      "sales-share-method-Visa", "sales-share-type-PICK_UP", "sales-share-type-pick_up",
                                      "sales-share-tax", "sales-share-discount", "sales-share-returns",
                                      "sales-share-gross-profit"}));
    EXPECT_EQ(bar(QStringLiteral("method-Cash"))->figure(), QStringLiteral("EGP 7,000.00 (70%)"));
    // -25.00 of 10,000.00 is -0.25%, which rounds to zero and is printed without a minus sign.
    EXPECT_EQ(bar(QStringLiteral("discount"))->figure(), QStringLiteral("EGP -25.00 (0%)"));
    EXPECT_FALSE(window_->findChild<ChartLegend*>()->isVisible());

    show("ar", false);
    settle();
    // The label is the first TextView inside the bar. The bar is looked up at each call, after the
    // language has changed.
    const auto labelOf = [this](const QString& suffix) { return bar(suffix)->findChildren<TextView*>().value(0)->text(); };
    EXPECT_EQ(labelOf(QStringLiteral("method-Cash")), QStringLiteral("نقدًا"));
    EXPECT_EQ(labelOf(QStringLiteral("method-Other payment")), QStringLiteral("دفع آخر"));
    // A method without a translation keeps the name it came with. An order type that is not known,
    // such as the lowercase pick_up, reads as "other" instead.
    EXPECT_EQ(labelOf(QStringLiteral("method-Visa")), QStringLiteral("Visa"));
    EXPECT_EQ(labelOf(QStringLiteral("type-PICK_UP")), QStringLiteral("استلام"));
    EXPECT_EQ(labelOf(QStringLiteral("type-pick_up")), QStringLiteral("أخرى"));
    EXPECT_EQ(textOf(QStringLiteral("sales-gross")), QStringLiteral("المباع 10,000.00 ج.م · المرتجعات 500.00 ج.م"));
}

// The card paid the delivery fee too, which gross sales leave out: the methods' shares are of what was paid.
TEST_F(SalesReportViewTest, PaymentMethodSharesAddUpToTheWholeOfWhatWasPaid) {
    // 24.00 and 70.00 make 94.00, which is gross 79.00 plus the 15.00 fee. Of that they are 25.5%
    // and 74.5%, printed as 26 and 74. Taken of gross sales they would be about 30% and 89%, more
    // than the whole.
    open(report({ReportBranch("b-north", "North")}, 7'900, amount(1'500), {},
                {ShareRow("Cash", amount(2'400)), ShareRow("Card", amount(7'000))}));
    EXPECT_EQ(bar(QStringLiteral("method-Cash"))->figure(), QStringLiteral("EGP 24.00 (26%)"));
    EXPECT_EQ(bar(QStringLiteral("method-Card"))->figure(), QStringLiteral("EGP 70.00 (74%)"));
    // The fixed tax of 1,400.00 over gross sales of 79.00 gives 1772%.
    EXPECT_EQ(bar(QStringLiteral("tax"))->figure().endsWith(QStringLiteral("(1772%)")), true)
        << "the breakdown stays a share of gross sales";
}

TEST_F(SalesReportViewTest, DeliveryFeesAddAFifthBreakdownBarEvenAtZero) {
    // A fee of 0 and no fee at all are different: the first has a bar without parts, the second,
    // set further down, has no bar.
    open(report(twoBranches, 1'000'000, amount(0)));
    EXPECT_NE(bar(QStringLiteral("delivery-fees")), nullptr);
    EXPECT_TRUE(bar(QStringLiteral("delivery-fees"))->parts().empty());
    bool noPayments = false;
    for (TextView* text : window_->findChildren<TextView*>()) noPayments |= text->text() == QStringLiteral("No payments in this period.");
    EXPECT_TRUE(noPayments);
    view_->setReport(report(twoBranches), {QStringLiteral("Mar"), QStringLiteral("مارس")});
    // Let the view finish replacing its bars before looking for one that should be gone.
    settle();
    EXPECT_EQ(bar(QStringLiteral("delivery-fees")), nullptr);
    EXPECT_NE(bar(QStringLiteral("gross-profit")), nullptr);
}

TEST_F(SalesReportViewTest, TheChartHasALinePerSeriesAndTheLabelsOfTheFirst) {
    // The series differ in length on purpose: the labels come from the first, five days, while the
    // second keeps its three values and is not padded.
    std::vector<SalesSeries> series = days(5, "b-north", 100'000);
    series.push_back(days(3, "b-south", 50'000).front());
    open(report(twoBranches, 1'000'000, std::nullopt, series));
    auto* chart = window_->findChild<ReportLineChart*>(QStringLiteral("sales-chart"));
    ASSERT_NE(chart, nullptr);
    ASSERT_EQ(chart->painter().series.size(), 2u);
    EXPECT_EQ(chart->painter().labels, (std::vector<QString>{"1 Mar", "2 Mar", "3 Mar", "4 Mar", "5 Mar"}));
    EXPECT_EQ(chart->painter().series[1].values.size(), 3u);
    // The series holds just the branch id; the name and the colour are found through the report's
    // list of branches.
    EXPECT_EQ(chart->painter().series[1].name, QStringLiteral("South"));
    EXPECT_EQ(chart->painter().series[1].color, reportSeries()[1]);
    // The chart plots pounds, so the stored hundredths are divided by 100.
    EXPECT_DOUBLE_EQ(chart->painter().series[0].values[0], double(series[0].points()[0].sales().hundredths()) / 100);
    auto* legend = window_->findChild<ChartLegend*>();
    EXPECT_TRUE(legend->isVisible());
    ASSERT_EQ(legend->items().size(), 2u);
    EXPECT_EQ(legend->items()[1].first, QStringLiteral("South"));

    view_->setReport(report({ReportBranch("b-north", "North")}, 1'000'000, std::nullopt, days(2, "b-north", 1)),
                     {QStringLiteral("Mar"), QStringLiteral("مارس")});
    // With one branch the line carries no name. The same chart pointer is read after setReport, so
    // the view must update its chart and not replace it.
    EXPECT_EQ(chart->painter().series[0].name, std::nullopt);
    view_->setReport(report(twoBranches), {QStringLiteral("Mar"), QStringLiteral("مارس")});
    // A report without series must clear the old lines and labels too, or the former period would
    // stay on screen.
    EXPECT_TRUE(chart->painter().series.empty());
    EXPECT_TRUE(chart->painter().labels.empty());
}

TEST_F(SalesReportViewTest, SharePanelsStandSideBySideFrom900) {
    open(report(twoBranches), 1280);
    // The two bars sit in different panels, so their positions are mapped to the window to be
    // comparable. Equal tops mean the panels share a row; once the window is narrow, the order
    // types stand above the breakdown.
    const auto tops = [this] {
        return std::make_pair(bar(QStringLiteral("type-PICK_UP"))->mapTo(window_.get(), QPoint()).y(),
                              bar(QStringLiteral("tax"))->mapTo(window_.get(), QPoint()).y());
    };
    EXPECT_EQ(tops().first, tops().second);
    window_->resize(700, 2000);
    settle();
    EXPECT_LT(tops().first, tops().second);
}

TEST_F(SalesReportViewTest, ImagesOfOneAndSeveralBranches) {
    std::vector<SalesSeries> series = days(30, "b-north", 300'000);
    series.push_back(days(30, "b-south", 150'000).front());
    // The branch parts add up to each method's amount, 400,000 + 240,000 and 300,000 + 60,000, so
    // the coloured segments fill the whole of each bar's share.
    const std::vector<ShareRow> methods{
        ShareRow("Cash", amount(640'000, {{"b-north", ReportAmount(400'000)}, {"b-south", ReportAmount(240'000)}})),
        ShareRow("Visa", amount(360'000, {{"b-north", ReportAmount(300'000)}, {"b-south", ReportAmount(60'000)}}))};
    for (const bool arabic : {false, true}) {
        for (const bool dark : {false, true}) {
            // Set before open, so the view is built in the language and theme of the picture.
            show(arabic ? "ar" : "en", dark);
            for (const int width : {480, 1280}) {
                const QString form = width < 600 ? QStringLiteral("narrow") : QStringLiteral("wide");
                open(report(twoBranches, 1'000'000, amount(12'000), series, methods), width);
                // The window opened 2000 high; it is cut to the height its content asks for, so
                // the picture has no empty space below.
                ASSERT_TRUE(resizeForImage(*window_, {width, window_->sizeHint().height()}));
                expectTextsWhole(*window_);
                EXPECT_TRUE(saveScreenImage(window_.get(), QStringLiteral("sales-report-branches"), form));
                open(report({ReportBranch("b-north", "North")}, 1'000'000, std::nullopt, days(30, "b-north", 300'000),
                            {ShareRow("Cash", amount(1'000'000))}),
                     width);
                ASSERT_TRUE(resizeForImage(*window_, {width, window_->sizeHint().height()}));
                EXPECT_TRUE(saveScreenImage(window_.get(), QStringLiteral("sales-report-one-branch"), form));
            }
        }
    }
}

}  // namespace
}  // namespace tovera::test
