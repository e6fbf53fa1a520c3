/*
 * Checks the loyalty report's view: its tiles and basis line, the texts of a row as table cells
 * and as a card, the row limit, and saved pictures. reportOf turns JSON rows and an open balance
 * into a LoyaltyReport; a test then builds a view from it or hands one of its rows to the static
 * text functions, which need no widget. The language is shared state set by show(), so whatever is
 * built or called after it reads in that language.
 */
#include "features/reports/views/loyalty_report_view.h"

#include "../report_looks.h"
#include "support/report_answers.h"
#include "ui/controls/fitted_text.h"
#include "ui/controls_fixture.h"
#include "ui/design/text_view.h"
#include "ui/look_fixture.h"

namespace tovera::test {
namespace {

namespace answers = report_answers;

// The view writes a negative balance with the minus sign U+2212, so an expected text typed with a
// plain hyphen would not match.
const QString kMinus = QString(QChar(0x2212));
constexpr char kBranch[] = "11111111-1111-4111-8111-111111111111";

LoyaltyReport reportOf(Json rows, std::int64_t open = 250) {
    return LoyaltyReport::fromJson(answers::loyalty(std::move(rows), open));
}

class LoyaltyReportViewTest : public LookTest {};

TEST_F(LoyaltyReportViewTest, TheOpenBalanceReadsInWordsAndRedBelowZero) {
    LoyaltyReportView one(reportOf(Json::array(), 1));
    PointsTile* open = one.findChild<PointsTile*>(QStringLiteral("loyalty-report-open"));
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->points()->text(), QStringLiteral("1 point"));
    EXPECT_EQ(open->points()->textStyle().resolvedColor(), ToveraColors::of().text);
    // A balance of -1500 checks three rules at once: the minus in front, the comma in 1,500 and
    // the plural word. The earned tile of the same view shows its own 1,250, so the sign stays
    // with the open balance.
    LoyaltyReportView negative(reportOf(Json::array(), -1500));
    open = negative.findChild<PointsTile*>(QStringLiteral("loyalty-report-open"));
    EXPECT_EQ(open->points()->text(), kMinus + QStringLiteral("1,500 points"));
    EXPECT_EQ(open->points()->textStyle().resolvedColor(), ToveraColors::of().red);
    EXPECT_EQ(negative.findChild<PointsTile*>(QStringLiteral("loyalty-report-earned"))->points()->text(),
              QStringLiteral("1,250 points"));
    EXPECT_EQ(negative.basis()->text(),
              QStringLiteral("Open balance = customers' balances above 0 up to 31 Mar 2024 × a point's value now."));
    show("ar", false);
    LoyaltyReportView arabic(reportOf(Json::array(), 1));
    EXPECT_EQ(arabic.findChild<PointsTile*>(QStringLiteral("loyalty-report-open"))->points()->text(),
              QStringLiteral("نقطة واحدة"));
    EXPECT_EQ(arabic.basis()->text(),
              QStringLiteral("الرصيد المفتوح = أرصدة العملاء الموجبة حتى 31 مارس 2024 × قيمة النقطة الحالية."));
}

TEST_F(LoyaltyReportViewTest, DashesStandForTheFiguresThatDoNotApplyToARow) {
    // The five figures are, in order, points earned, spent, given back, taken back and expired, as
    // the card texts below confirm. A row with a null branch id stands for the whole pharmacy and
    // shows its expired points even at 0, with dashes for the other four. A branch row shows those
    // four and a dash for expired points at 0, but the number when there are some, as the 7 in the
    // third row.
    const LoyaltyReport report = reportOf(Json::array(
        {answers::loyaltyRow(nullptr, nullptr, answers::loyaltyFigures(0, 0, 0, 0, 0)),
         answers::loyaltyRow(kBranch, "North", answers::loyaltyFigures(12500, 1000, 3, 2, 0)),
         answers::loyaltyRow(kBranch, nullptr, answers::loyaltyFigures(1, 0, 0, 0, 7))}));
    EXPECT_EQ(LoyaltyReportView::cellTexts(report.rows()[0]),
              (std::vector<QString>{QStringLiteral("Whole pharmacy"), QStringLiteral("—"), QStringLiteral("—"),
                                    QStringLiteral("—"), QStringLiteral("—"), QStringLiteral("0")}));
    EXPECT_EQ(LoyaltyReportView::cellTexts(report.rows()[1]),
              (std::vector<QString>{QStringLiteral("North"), QStringLiteral("12,500"), QStringLiteral("1,000"),
                                    QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("—")}));
    // The id decides what the row is, not the name: with an id and no name the cell stays empty
    // instead of reading "Whole pharmacy".
    EXPECT_EQ(LoyaltyReportView::cellTexts(report.rows()[2])[0], QString()) << "a branch without a name";
    EXPECT_EQ(LoyaltyReportView::cellTexts(report.rows()[2])[5], QStringLiteral("7"));

    const ReportCard branch = LoyaltyReportView::card(report.rows()[1]);
    EXPECT_EQ(branch.detail, QStringLiteral("Spent 1000 · given back 3 · taken back 2")) << "no grouping in cards";
    EXPECT_EQ(branch.figure, QStringLiteral("+12,500"));
    const ReportCard whole = LoyaltyReportView::card(report.rows()[0]);
    EXPECT_EQ(whole.title, QStringLiteral("Whole pharmacy"));
    EXPECT_EQ(whole.detail, QStringLiteral("Expired 0"));
    EXPECT_TRUE(whole.figure.isEmpty());
    // The rows hold no words of their own language, so the same report can be read again after the
    // switch without being rebuilt.
    show("ar", false);
    EXPECT_EQ(LoyaltyReportView::card(report.rows()[1]).detail, QStringLiteral("مستخدمة 1000 · معادة 3 · مسترجعة 2"));
    EXPECT_EQ(LoyaltyReportView::cellTexts(report.rows()[0])[0], QStringLiteral("الصيدلية كلها"));
}

TEST_F(LoyaltyReportViewTest, ListsTheFirstFiftyRows) {
    Json rows = Json::array();
    for (int i = 0; i < 60; ++i) rows.push_back(answers::loyaltyRow(kBranch, "B", answers::loyaltyFigures(1, 1, 1, 1, 1)));
    LoyaltyReportView view(reportOf(rows));
    // Shown wide so that the rows stand in a table; its model exists to be counted only in that
    // form, hence the null check first.
    showAt(view, 1200, 900);
    ASSERT_NE(view.table()->table(), nullptr);
    EXPECT_EQ(view.table()->table()->model().rowCount(), 50);
    LoyaltyReportView empty(reportOf(Json::array()));
    showAt(empty, 1200, 900);
    bool emptyText = false;
    for (TextView* text : empty.findChildren<TextView*>()) emptyText |= text->text() == QStringLiteral("Nothing in this period.");
    EXPECT_TRUE(emptyText);
}

TEST_F(LoyaltyReportViewTest, Images) {
    const Json rows = Json::array(
        {answers::loyaltyRow(nullptr, nullptr, answers::loyaltyFigures(0, 0, 0, 0, 340)),
         answers::loyaltyRow(kBranch, "Heliopolis", answers::loyaltyFigures(12500, 1000, 3, 2, 0)),
         answers::loyaltyRow("33333333-3333-4333-8333-333333333333", "Maadi", answers::loyaltyFigures(800, 90, 0, 1, 0))});
    inEveryLook([&](bool, bool) {
        // Built inside the callback, so each look gets a fresh view. The balance of -120 puts the
        // red negative tile in the picture.
        LoyaltyReportView view(reportOf(rows, -120));
        saveNarrowAndWide(view, QStringLiteral("loyalty-report"));
    });
}

}  // namespace
}  // namespace tovera::test
