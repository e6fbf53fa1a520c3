/*
 * Checks the expiry report view from a small hand-made report: tiles, tabs, weekly chart, lots
 * table and the discount action. The sample holds group counts, weeks and lots that are set
 * independently, so a test can tell which of the three a figure was taken from. The fixture puts a
 * fresh view in a window, drives it with real clicks, and lets events settle before reading it
 * back. Status and week are two separate filters that the view combines through one static
 * function, which the tests also call directly. Rows follow the order of the sample's lots, so row
 * numbers in the tests depend on that order.
 */
#include "features/reports/views/expiration_report_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

#include "features/reports/chart_legend.h"
#include "features/reports/chart_point_card.h"
#include "features/reports/report_bar_chart.h"
#include "features/reports/report_table.h"
#include "features/reports/report_tiles.h"
#include "support/screen_images.h"
#include "ui/controls/action_styles.h"
#include "support/list_rows.h"
#include "support/rows_table_parts.h"
#include "ui/controls_fixture.h"

namespace tovera::test {
namespace {

using enum ExpiryStatus;

// Holds the parts of a lot that the tests vary; the rest is fixed in the builder below. Designated
// initializers must follow the declaration order, so moving a field here breaks the callers.
struct LotFields {
    std::string id;
    ExpiryStatus status;
    std::string expiry;
    std::int64_t daysLeft;
    bool stocked = true;
    std::optional<std::string> nameAr = "كالمول";
    bool monthOnly = false;
};

// Without stock the first id is left out, which is what makes a lot ineligible for a discount. Lot
// l1 also lacks the R- value the others carry, so the table meets a missing one. The amount
// 123'450 is in hundredths and reads as 1,234.50.
ExpiryLot lot(const LotFields& fields) {
    return ExpiryLot(fields.stocked ? std::optional<std::string>("bbs-" + fields.id) : std::nullopt,
                     std::optional<std::string>("b-north"), fields.id, "North", "Calmol " + fields.id, "Box", "12.500000",
                     "2025-11-02", fields.expiry, fields.nameAr, fields.id == "l1" ? std::nullopt : std::optional<std::string>("R-" + fields.id),
                     ReportAmount(123'450), fields.monthOnly, fields.daysLeft, fields.status);
}

// The default groups add up to 3 while there are five lots, so a count taken from the wrong source
// shows up as a wrong number.
ExpirationReport sample(std::map<ExpiryStatus, ExpiryGroup> groups = {{expired, ExpiryGroup(1)},
                                                                      {atRisk, ExpiryGroup(2)},
                                                                      {expirySoon, ExpiryGroup(0)}}) {
    // The second week names one status and the third none at all, so missing entries have to be
    // read as zero.
    std::vector<ExpiryWeek> weeks{
        ExpiryWeek("2026-03-02", {{expired, ReportAmount(150'000)}, {atRisk, ReportAmount(80'000)}},
                   {{expired, 1}, {atRisk, 2}}),
        ExpiryWeek("2026-03-09", {{expirySoon, ReportAmount(40'000)}}, {{expirySoon, 1}}),
        ExpiryWeek("2026-03-16", {}, {}),
    };
    // The dates sit on the week edges: l2 on 8 March is the last day of the first week, l3 on 9
    // March the first day of the second, and l4 on 31 March falls outside the three weeks. The
    // days left are set by hand and do not follow from the dates; 60 for l5 and 61 for l3 straddle
    // the discount limit.
    std::vector<ExpiryLot> lots{
        lot({.id = "l1", .status = expired, .expiry = "2026-03-02", .daysLeft = -3}),
        lot({.id = "l2", .status = atRisk, .expiry = "2026-03-08", .daysLeft = 0}),
        lot({.id = "l3", .status = atRisk, .expiry = "2026-03-09", .daysLeft = 61, .nameAr = "  "}),
        lot({.id = "l4", .status = expirySoon, .expiry = "2026-03-31", .daysLeft = 25, .stocked = false,
             .monthOnly = true}),
        lot({.id = "l5", .status = atRisk, .expiry = "2026-03-03", .daysLeft = 60}),
    };
    return ExpirationReport(std::move(groups), std::move(weeks), std::move(lots));
}

class ExpirationReportViewTest : public LookTest {
protected:
    // Can be called several times in a test. Each call destroys the previous window along with its
    // view, so widget pointers found earlier must be looked up again. The list of discounted lots
    // is not cleared.
    ExpirationReportView* open(ExpirationReport shown, bool withDiscount, bool showBranch = false, int width = 1280) {
        window_ = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        ExpiryDiscountAction discount;
        // Without this assignment the view gets an empty action, which is how it is told to offer
        // no discounts.
        if (withDiscount) discount = [this](const ExpiryLot& lot) { discounted_.push_back(lot.lotId()); };
        view_ = new ExpirationReportView(std::move(shown), discount, showBranch);
        // The layout hands the view to the window, which then owns it; the fixture's own pointer
        // does not delete it.
        layout->addWidget(view_);
        layout->addStretch(1);
        showAt(*window_, width, 2400);
        settle();
        return view_;
    }
    template <typename T = QWidget>
    T* find(const QString& key) const {
        return window_->findChild<T*>(key);
    }
    void press(const QString& key) {
        auto* button = find<QAbstractButton>(key);
        // A failed assertion leaves this helper but not the calling test, which carries on with
        // its next line.
        ASSERT_NE(button, nullptr) << key.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }
    // Works the lots out again from the view's current filters rather than reading the table, so a
    // test must check the row count as well to know the table followed.
    QStringList shownLots() const {
        QStringList ids;
        for (const int i : ExpirationReportView::passing(view_->report(), view_->statusFilter(), view_->selectedWeek())) {
            ids << QString::fromStdString(view_->report().lots()[static_cast<std::size_t>(i)].lotId());
        }
        return ids;
    }
    TvRowsTable* table() const { return window_->findChild<ReportTable*>()->table(); }
    bool hasDiscount(const char* lot) const {
        // The discount button is looked up by key as a part of the table, not as a child widget.
        return partRectIn(*table(), QStringLiteral("expiry-discount-") + QLatin1String(lot)).has_value();
    }
    void tapRow(int row) {
        ASSERT_TRUE(clickRow(*table()->view(), TvRowsModel::kKeyRole, QStringLiteral("report-row-") + QString::number(row)));
        settle();
    }

    // Owns the whole widget tree, including the view below.
    std::unique_ptr<QWidget> window_;
    ExpirationReportView* view_ = nullptr;
    // Lot ids in the order the discount action ran, whether from the button or from a row tap.
    std::vector<std::string> discounted_;
};

// Tiles and status tabs take their numbers from the groups, the All tab from the lots. The unit is
// singular for 1 and plural for 0 and 2.
TEST_F(ExpirationReportViewTest, TilesAndTabsCountTheGroupsAndAllCountsTheLots) {
    open(sample(), false);
    const struct {
        const char* key;
        const char* value;
        const char* unit;
    } tiles[] = {{"expiry-tile-EXPIRY_SOON", "0", "lots"}, {"expiry-tile-AT_RISK", "2", "lots"},
                 {"expiry-tile-EXPIRED", "1", "lot"}};
    for (const auto& c : tiles) {
        auto* tile = find<ReportTile>(QString::fromLatin1(c.key));
        ASSERT_NE(tile, nullptr) << c.key;
        EXPECT_EQ(tile->figure()->value(), QString::fromLatin1(c.value));
        EXPECT_EQ(tile->figure()->unit(), QString::fromLatin1(c.unit));
    }
    // Five lots in the report, though the groups add up to three.
    EXPECT_EQ(find<QAbstractButton>(QStringLiteral("expiry-tab-all"))->text(), QStringLiteral("All · 5"));
    EXPECT_EQ(find<QAbstractButton>(QStringLiteral("expiry-tab-AT_RISK"))->text(), QStringLiteral("At risk · 2"));
    EXPECT_EQ(find<QAbstractButton>(QStringLiteral("expiry-tab-EXPIRY_SOON"))->text(), QStringLiteral("Expiry soon · 0"));
    // The open view must change language in place, with its counts kept.
    show("ar", false);
    settle();
    EXPECT_EQ(find<ReportTile>(QStringLiteral("expiry-tile-EXPIRED"))->figure()->unit(), QStringLiteral("تشغيلة"));
    EXPECT_EQ(find<QAbstractButton>(QStringLiteral("expiry-tab-all"))->text(), QStringLiteral("الكل · 5"));
    EXPECT_EQ(find<QAbstractButton>(QStringLiteral("expiry-tab-EXPIRED"))->text(), QStringLiteral("منتهية · 1"));
}

TEST_F(ExpirationReportViewTest, WeeksRunSevenDaysFromTheirStartAndCombineWithTheStatus) {
    const ExpirationReport report = sample();
    // Calls the filter on a plain report, so no view or window is needed here.
    const auto ids = [&report](std::optional<ExpiryStatus> status, std::optional<std::string> week) {
        QStringList found;
        for (const int i : ExpirationReportView::passing(report, status, week)) {
            found << QString::fromStdString(report.lots()[static_cast<std::size_t>(i)].lotId());
        }
        return found;
    };
    EXPECT_EQ(ids(std::nullopt, std::nullopt), (QStringList{"l1", "l2", "l3", "l4", "l5"}));
    // The week start is in; seven days later is the next week.
    EXPECT_EQ(ids(std::nullopt, "2026-03-02"), (QStringList{"l1", "l2", "l5"}));
    EXPECT_EQ(ids(std::nullopt, "2026-03-09"), (QStringList{"l3"}));
    EXPECT_EQ(ids(atRisk, "2026-03-02"), (QStringList{"l2", "l5"}));
    EXPECT_EQ(ids(atRisk, std::nullopt), (QStringList{"l2", "l3", "l5"}));
    // The one lot with this status is l4, due on 31 March, so status and week together leave
    // nothing.
    EXPECT_EQ(ids(expirySoon, "2026-03-02"), QStringList{});
    // A week that cannot be read as a date matches no lot; it does not fall back to showing them
    // all.
    EXPECT_EQ(ids(std::nullopt, "not a date"), QStringList{});
}

TEST_F(ExpirationReportViewTest, TappingAWeekNarrowsTheTableAndTappingItAgainOrShowAllClearsIt) {
    open(sample(), false);
    auto* chart = find<ReportBarChart>(QStringLiteral("expiry-chart"));
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->painter().labels, (std::vector<QString>{"2 Mar", "9 Mar", "16 Mar"}));
    // Values in currency units, from the bottom up: expired, at risk, expiry soon.
    EXPECT_EQ(chart->painter().stacks[0], (std::vector<double>{1500, 800, 0}));
    // An empty week still has its place in the chart, as a stack of three zeros.
    EXPECT_EQ(chart->painter().stacks[2], (std::vector<double>{0, 0, 0}));

    // The status is chosen before the week to show that tapping a bar adds to it: l1 falls in that
    // week too but is expired, so l2 and l5 remain.
    press(QStringLiteral("expiry-tab-AT_RISK"));
    EXPECT_EQ(view_->statusFilter(), atRisk);
    QTest::mouseClick(chart, Qt::LeftButton, {}, QPointF(chart->painter().center(0, chart->size()), 100).toPoint());
    settle();
    EXPECT_EQ(view_->selectedWeek(), "2026-03-02");
    EXPECT_EQ(shownLots(), (QStringList{"l2", "l5"}));
    EXPECT_EQ(table()->model().rowCount(), 2);
    auto* clear = find<QAbstractButton>(QStringLiteral("expiry-week-clear"));
    ASSERT_TRUE(clear->isVisible());
    EXPECT_EQ(clear->text(), QStringLiteral("Week of 2 Mar 2026 · Show all"));

    // The same bar a second time acts as a switch and clears the week.
    QTest::mouseClick(chart, Qt::LeftButton, {}, QPointF(chart->painter().center(0, chart->size()), 100).toPoint());
    settle();
    EXPECT_EQ(view_->selectedWeek(), std::nullopt);
    QTest::mouseClick(chart, Qt::LeftButton, {}, QPointF(chart->painter().center(1, chart->size()), 100).toPoint());
    settle();
    EXPECT_EQ(view_->selectedWeek(), "2026-03-09");
    // The week picked before the change must survive it, and the label already on screen is
    // rewritten in Arabic.
    show("ar", false);
    settle();
    EXPECT_EQ(clear->text(), QStringLiteral("أسبوع 9 مارس 2026 · عرض الكل"));
    press(QStringLiteral("expiry-week-clear"));
    EXPECT_EQ(view_->selectedWeek(), std::nullopt);
    EXPECT_FALSE(clear->isVisible());
    // Clearing the week keeps the status.
    EXPECT_EQ(view_->statusFilter(), atRisk);
    press(QStringLiteral("expiry-tab-all"));
    EXPECT_EQ(view_->statusFilter(), std::nullopt);
}

TEST_F(ExpirationReportViewTest, TheLotsMeasureCountsLotsAndNamesOneLot) {
    open(sample(), false);
    auto* chart = find<ReportBarChart>(QStringLiteral("expiry-chart"));
    press(QStringLiteral("expiry-lots"));
    EXPECT_TRUE(view_->showsLots());
    EXPECT_TRUE(find<ToggleButton>(QStringLiteral("expiry-lots"))->selected());
    EXPECT_FALSE(find<ToggleButton>(QStringLiteral("expiry-value"))->selected());
    // The same week now gives its lot counts, 1 expired and 2 at risk, in place of 1500 and 800.
    EXPECT_EQ(chart->painter().stacks[0], (std::vector<double>{1, 2, 0}));
    // The move is sent straight to the chart, so hovering does not depend on where the real
    // pointer is.
    QMouseEvent move(QEvent::MouseMove, QPointF(chart->painter().center(0, chart->size()), 100), QPointF(),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(chart, &move);
    ASSERT_EQ(chart->selected(), 0);
    const auto& rows = chart->pointCard()->rows();
    ASSERT_EQ(rows.size(), 3u);
    // The card lists the statuses from the top of the stack down, the reverse of the stack's own
    // order, and keeps a row for a status with no lots.
    EXPECT_EQ(rows[0].value, QStringLiteral("0 lots"));
    EXPECT_EQ(rows[1].value, QStringLiteral("2 lots"));
    EXPECT_EQ(rows[2].value, QStringLiteral("1 lot"));
    EXPECT_EQ(rows[2].name, QStringLiteral("Expired"));
    press(QStringLiteral("expiry-value"));
    // The hover is repeated after the switch so that the card is read with the new measure.
    QApplication::sendEvent(chart, &move);
    EXPECT_EQ(chart->pointCard()->rows()[2].value, QStringLiteral("EGP 1,500.00"));
    const std::vector<ChartLegend::Item> legend = window_->findChild<ChartLegend*>()->items();
    ASSERT_EQ(legend.size(), 3u);
    // The legend starts with expired, like the stack and unlike the card.
    EXPECT_EQ(legend[0].first, QStringLiteral("Expired"));
    EXPECT_EQ(legend[2].first, QStringLiteral("Expiry soon"));
}

// A lot qualifies when it is not expired, has 0 to 60 days left and has a branch stock id. Each
// refused case breaks one of these alone: the expired one still has 5 days left, and the one with
// negative days is marked at risk.
TEST_F(ExpirationReportViewTest, OnlyLotsNearExpiryThatAreStockedInABranchGetADiscount) {
    const struct {
        const char* name;
        LotFields fields;
        bool eligible;
    } cases[] = {
        {"0 days left, not expired", {.id = "a", .status = atRisk, .expiry = "2026-03-08", .daysLeft = 0}, true},
        {"60 days left", {.id = "b", .status = expirySoon, .expiry = "2026-05-08", .daysLeft = 60}, true},
        {"61 days left", {.id = "c", .status = expirySoon, .expiry = "2026-05-09", .daysLeft = 61}, false},
        {"expired", {.id = "d", .status = expired, .expiry = "2026-03-01", .daysLeft = 5}, false},
        {"negative days", {.id = "e", .status = atRisk, .expiry = "2026-03-01", .daysLeft = -1}, false},
        {"no branch stock id", {.id = "f", .status = atRisk, .expiry = "2026-03-08", .daysLeft = 3, .stocked = false}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(ExpirationReportView::discountEligible(lot(c.fields)), c.eligible) << c.name;

    open(sample(), true, true);
    ASSERT_EQ(table()->model().rowCount(), 5);
    EXPECT_FALSE(hasDiscount("l1"));
    // l2 has 0 days left and still qualifies; l1 is expired, l3 has 61 days, and l4 has 25 but no
    // stock id.
    EXPECT_TRUE(hasDiscount("l2"));
    EXPECT_FALSE(hasDiscount("l3"));
    EXPECT_FALSE(hasDiscount("l4"));
    ASSERT_TRUE(clickPart(*table(), QStringLiteral("expiry-discount-l5")));
    settle();
    // Rows 0 and 2 are l1 and l3, so tapping them must do nothing. Row 1 is l2, where a tap
    // anywhere on the row runs the action. The expected list also shows that the button click on
    // l5 counted once and was not taken as a row tap too.
    tapRow(0);
    tapRow(2);
    tapRow(1);
    EXPECT_EQ(discounted_, (std::vector<std::string>{"l5", "l2"}));
    // Branch column and discount column: ten header labels.
    EXPECT_EQ(table()->header()->findChildren<TextView*>().size(), 10);
}

TEST_F(ExpirationReportViewTest, WithoutADiscountActionThereIsNoLastColumnAndRowsDoNothing) {
    open(sample(), false);
    EXPECT_EQ(table()->header()->findChildren<TextView*>().size(), 8);
    // Row 1 is l2, which would qualify, so it is the missing action alone that keeps the row from
    // reacting.
    EXPECT_FALSE(table()->model().row(1).tappable);
    EXPECT_FALSE(hasDiscount("l2"));
}

TEST_F(ExpirationReportViewTest, ABlankArabicNameShowsTheNameAndCardsTellTheExpiry) {
    // The language is set before the view is built, and at 480 wide the table shows cards instead
    // of columns.
    show("ar", false);
    open(sample(), false, false, 480);
    ASSERT_FALSE(window_->findChild<ReportTable*>()->wide());
    const auto cardTexts = [this](int row) {
        QStringList texts;
        // In this form each row is a real widget with its own labels, so the texts are read from
        // its children.
        for (TextView* text : find<QWidget>(QStringLiteral("report-row-") + QString::number(row))->findChildren<TextView*>()) {
            texts << text->text();
        }
        return texts;
    };
    EXPECT_EQ(cardTexts(0).value(0), QStringLiteral("كالمول"));
    // The Arabic name of l3 is two spaces, which counts as no name, so the plain name is shown.
    EXPECT_EQ(cardTexts(2).value(0), QStringLiteral("Calmol l3"));
    EXPECT_EQ(cardTexts(3), (QStringList{"كالمول", "12.5 \u2068علبة\u2069 · مارس 2026", "\u2068تنتهي قريبًا\u2069", "\u20681,234.50 ج.م\u2069"}));
}

TEST_F(ExpirationReportViewTest, Images) {
    // These groups match the five lots (1 expired, 3 at risk, 1 expiring soon), so the tabs in the
    // pictures agree with the table.
    std::map<ExpiryStatus, ExpiryGroup> groups{{expired, ExpiryGroup(1)}, {atRisk, ExpiryGroup(3)},
                                               {expirySoon, ExpiryGroup(1)}};
    for (const bool arabic : {false, true}) {
        for (const bool dark : {false, true}) {
            show(arabic ? "ar" : "en", dark);
            for (const int width : {480, 1280}) {
                const QString form = width < 600 ? QStringLiteral("narrow") : QStringLiteral("wide");
                open(sample(groups), true, true, width);
                // The window is cut to the height its content needs at this width.
                ASSERT_TRUE(resizeForImage(*window_, {width, window_->heightForWidth(width)}));
                expectTextsWhole(*window_);
                expectButtonLabelsFit(*window_);
                EXPECT_TRUE(saveScreenImage(window_.get(), QStringLiteral("expiration-report"), form));
                auto* chart = find<ReportBarChart>(QStringLiteral("expiry-chart"));
                QTest::mouseClick(chart, Qt::LeftButton, {},
                                  QPointF(chart->painter().center(0, chart->size()), 150).toPoint());
                settle();
                // The chosen week leaves fewer rows, so the height is worked out again before the
                // second picture.
                ASSERT_TRUE(resizeForImage(*window_, {width, window_->heightForWidth(width)}));
                EXPECT_TRUE(saveScreenImage(window_.get(), QStringLiteral("expiration-report-week"), form));
            }
            // The last picture has neither the branch nor the discount column.
            open(sample(), false, false, 1280);
            EXPECT_TRUE(saveScreenImage(window_.get(), QStringLiteral("expiration-report-main")));
        }
    }
}

}  // namespace
}  // namespace tovera::test
