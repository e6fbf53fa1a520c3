/*
 * Checks the aged receivables and insurance claims reports, along with the small functions that
 * word server lines, build statement links and list the days on offer. The screen tests share one
 * pattern: change or refuse the server's answer if needed, open the report, then read texts,
 * chips, queries and the printed slip. Some make the view narrow afterwards, since rows then turn
 * into cards with other wording. One test leaves a page while its request is held back and lets
 * the answer arrive late.
 */
#include "features/accounting/common/accounting_http.h"
#include "features/accounting/reports/aged_receivables_screen.h"
#include "features/accounting/reports/receivables_parts.h"
#include "features/accounting/reports/report_body.h"
#include "features/accounting/reports/report_screen_fixture.h"
#include "protocol/core/business_days.h"
#include "ui/design/tovera_look.h"

namespace tovera::test {
namespace {

using Cells = std::vector<QString>;

TEST(ReceivablesWords, ServerLinesDaysAmountsAndStatementPaths) {
    // An ISO date becomes words, and an amount with exactly four decimals is grouped and cut to
    // two. Numbers with two or six decimals, such as 12.50 and 1.500000, stay as they are.
    EXPECT_EQ(accounting::serverLine("Ages to 2025-03-15 of 1234.5000 and 12.50 or 1.500000"),
              u"Ages to 15 Mar 2025 of 1,234.50 and 12.50 or 1.500000");
    EXPECT_EQ(accounting::serverLine("-50.0000 paid ahead"), u"-50.00 paid ahead");
    // The contact is percent-encoded; a bare & would end the value and start another parameter.
    EXPECT_EQ(accounting::statementPath("a b&c"), u"/accounting/reports/customer-statement?contact=a%20b%26c");
    const std::vector<QString> days = accounting::agedDayChoices(QStringLiteral("2025-03-15"), QStringLiteral("2025-03-15"));
    // The day itself and twelve month ends, from 28 February 2025 back to 31 March 2024, make 13.
    ASSERT_EQ(days.size(), 13u);
    EXPECT_EQ(days[1], u"2025-02-28");
    EXPECT_EQ(days[12], u"2024-03-31");
    // A day kept from before midnight is offered first.
    EXPECT_EQ(accounting::agedDayChoices(QStringLiteral("2025-03-16"), QStringLiteral("2025-03-15")).front(), u"2025-03-15");
    // The kept day, 15 March, comes on top of the usual 13 choices, which makes 14.
    EXPECT_EQ(accounting::agedDayChoices(QStringLiteral("2025-03-16"), QStringLiteral("2025-03-15")).size(), 14u);
}

class AgedReceivablesTest : public ReportScreenFixture {};

TEST_F(AgedReceivablesTest, DebtorsByAgeWithPaidAheadAndTheLedgerCheck) {
    // A statement page to land on.
    reportScreens_[QStringLiteral("customer-statement")] = [](const AccountingScope&, const AccountingLinks&, std::optional<QString>) {
        return new QWidget;
    };
    openReport(QStringLiteral("aged-receivables"), QStringLiteral("ar-total"));
    EXPECT_EQ(lastQuery("/reports/aged-receivables"), "on=" + todayIso());
    // The ages add up across the row: 6,000.00 + 3,000.00 + 1,500.00 + 500.00 + 0.00 = 11,000.00.
    // The 0.00 is the paid-ahead column, which each row fills once the report shows it.
    EXPECT_EQ(textsUnder(QStringLiteral("ar-row-i-1")),
              (Cells{QStringLiteral("Misr Insurance"), QStringLiteral("Insurance"), QStringLiteral("EGP\u00A06,000.00"),
                     QStringLiteral("EGP\u00A03,000.00"), QStringLiteral("EGP\u00A01,500.00"), QStringLiteral("EGP\u00A0500.00"), QStringLiteral("EGP\u00A00.00"),
                     QStringLiteral("EGP\u00A011,000.00")}));
    // Money paid ahead lowers the total: 7,200.00 + 3,300.00 + 1,500.00 + 500.00 − 50.00 =
    // 12,450.00. The words about the ledger appear because its check has no difference.
    EXPECT_EQ(textsUnder(QStringLiteral("ar-total")),
              (Cells{QStringLiteral("Total"), QStringLiteral("= 1130 Customer receivables in the ledger"), QStringLiteral("EGP\u00A07,200.00"),
                     QStringLiteral("EGP\u00A03,300.00"), QStringLiteral("EGP\u00A01,500.00"), QStringLiteral("EGP\u00A0500.00"),
                     QStringLiteral("EGP\u00A0-50.00"), QStringLiteral("EGP\u00A012,450.00")}));
    EXPECT_EQ(chipOf(QStringLiteral("report-books-check")),
              std::pair(QStringLiteral("Equals 1130 Customer receivables in the ledger · difference 0.00"), TvTone::ok));
    const std::vector<QString> notes = textsUnder(QStringLiteral("ar-table"));
    EXPECT_NE(std::ranges::find(notes, QStringLiteral("Paid beyond the open sales shows negative.")), notes.end());

    // The row key ends in the contact's id, and the same id goes into the statement link.
    tapRow(QStringLiteral("ar-row-c-1"));
    EXPECT_EQ(router_->location(), u"/accounting/reports/customer-statement?contact=c-1");
}

TEST_F(AgedReceivablesTest, WithoutPaidAheadOrAnAgreeingLedgerTheirWordsStayOut) {
    Json answer = seeded_reports::agedReceivables({});
    answer["rows"].erase(2);
    // A zero with a minus sign still has to count as zero, or the paid-ahead column would appear.
    answer["totals"]["paidAhead"] = "-0.0000";
    answer["ledgerCheck"]["difference"] = "12.5000";
    sheets_.setAnswer("aged-receivables", answer);
    openReport(QStringLiteral("aged-receivables"), QStringLiteral("ar-total"));
    // The full row has eight texts; without the paid-ahead amount and the ledger words, six are
    // left.
    EXPECT_EQ(textsUnder(QStringLiteral("ar-total")).size(), 6u) << "no paid-ahead column and no ledger words";
    EXPECT_EQ(chipOf(QStringLiteral("report-books-check")), std::pair(QStringLiteral("Difference from the books EGP\u00A012.50"), TvTone::warn));
    const std::vector<QString> notes = textsUnder(QStringLiteral("ar-table"));
    EXPECT_EQ(std::ranges::find(notes, QStringLiteral("Paid beyond the open sales shows negative.")), notes.end());
}

TEST_F(AgedReceivablesTest, PhoneCardsCarryTheKindAndTheAges) {
    openReport(QStringLiteral("aged-receivables"), QStringLiteral("ar-total"));
    // The width changes after the report is open, so the rows already drawn have to turn into
    // cards without a new visit.
    view_->resize(420, 900);
    settle();
    ASSERT_EQ(drawnAsCard(QStringLiteral("ar-row-i-1")), true);
    // A card folds the kind and the ages into one line, without the currency. The characters
    // U+2066 and U+2069 isolate a range such as 31–60, so that its two numbers keep their order
    // inside right-to-left text.
    EXPECT_EQ(textsUnder(QStringLiteral("ar-row-i-1")),
              (Cells{QStringLiteral("Misr Insurance"),
                     QStringLiteral("Insurance company · 0–30 days 6,000.00 · \u206631–60\u2069 3,000.00 · \u206661–90\u2069 1,500.00 · "
                                    "over 90 500.00 · paid ahead 0.00"),
                     QStringLiteral("EGP\u00A011,000.00")}));
    EXPECT_EQ(textOf(QStringLiteral("report-title-aged-receivables")), u"Aged receivables");
    EXPECT_EQ(printed(QStringLiteral("aged-receivables")).rows.back(), std::pair(QStringLiteral("Total"), QStringLiteral("EGP\u00A012,450.00")));
}

TEST_F(AgedReceivablesTest, AUserOfSomeBranchesSeesTheEveryBranchPanel) {
    // The refusal is set up before the page opens, as it is spent on the next request. The panel
    // then stands in for the report, and there is nothing to print.
    accounting_.refuseNext("/reports/aged-receivables", 403, "BRANCH_REQUIRED");
    openReport(QStringLiteral("aged-receivables"), QStringLiteral("report-every-branch"));
    EXPECT_EQ(find(QStringLiteral("report-print-aged-receivables")), nullptr);
}

class ReportLeftMidCall : public ReportScreenFixture {};

// The screens that learn their pickers' choices from each answer, left before it comes.
TEST_F(ReportLeftMidCall, AnAnswerArrivingAfterThePageWasLeftTouchesNothing) {
    for (const char* key : {"insurance-claims", "withholding"}) {
        SCOPED_TRACE(key);
        const std::string path = std::string("/reports/") + key;
        // The count is taken before the page opens, so that the wait below notices this visit's
        // request and not an earlier one.
        const std::size_t before = accounting_.requestsTo(path).size();
        accounting_.holdNextReply(path);
        open(QStringLiteral("/accounting/reports/") + QString::fromLatin1(key));
        // The page may be left only after its request has reached the server; leaving sooner would
        // not test an answer under way.
        ASSERT_TRUE(waitUntil([&] { return accounting_.requestsTo(path).size() > before; }));
        open(QStringLiteral("/accounting/reports"));
        cloud_.releaseHeld();
        // A later round trip: the held answer has come back by its end.
        runTask(AccountingHttp(client_, session_.login()).get("/settings"));
        // Pending events are run here, so anything the late answer set off happens before the
        // location is checked.
        settle();
        EXPECT_EQ(router_->location(), u"/accounting/reports");
    }
}

class InsuranceClaimsTest : public ReportScreenFixture {};

TEST_F(InsuranceClaimsTest, CompaniesWithWhatIsOpenAndWhenItIsExpected) {
    openReport(QStringLiteral("insurance-claims"), QStringLiteral("ic-total"));
    // With no company chosen, the query leaves the parameter out altogether.
    EXPECT_EQ(lastQuery("/reports/insurance-claims").find("companyId"), std::string::npos);
    EXPECT_EQ(textsUnder(QStringLiteral("ic-row-i-2")),
              (Cells{QStringLiteral("Nile Care"), QStringLiteral("EGP\u00A02,000.00"), QStringLiteral("EGP\u00A00.00"), QStringLiteral("EGP\u00A00.00"),
                     QStringLiteral("EGP\u00A00.00"), QStringLiteral("EGP\u00A02,000.00"), QStringLiteral("Not sent")}));
    // The day over the claim, each a figure of its own.
    const Cells expected = textsUnder(QStringLiteral("ic-row-i-1"));
    // The next line steps back two places from the end, which needs at least two texts.
    ASSERT_GE(expected.size(), 2u);
    EXPECT_EQ(Cells(expected.end() - 2, expected.end()), (Cells{QStringLiteral("10 Apr"), QStringLiteral("Claim CL-12 of March")}));
    // The companies of the answer become choices.
    ASSERT_TRUE(waitUntil([this] { return find<QComboBox>(QStringLiteral("report-company"))->count() == 3; }));
    EXPECT_EQ(printed(QStringLiteral("insurance-claims")).rows.back(), std::pair(QStringLiteral("Still open"), QStringLiteral("EGP\u00A05,000.00")));

    view_->resize(420, 900);
    settle();
    // On a narrow view the expected day and the claim, two separate texts in the table, are joined
    // in one chip.
    EXPECT_EQ(chipOf(QStringLiteral("ic-row-i-2")), std::pair(QStringLiteral("Not sent"), TvTone::warn));
    EXPECT_EQ(chipOf(QStringLiteral("ic-row-i-1")), std::pair(QStringLiteral("Expected by 10 Apr · Claim CL-12 of March"), TvTone::info));
    // The picker learnt its three choices, no particular company and the two companies, from the
    // first answer, so Nile Care can be picked only after that.
    pick(QStringLiteral("report-company"), QStringLiteral("Nile Care"));
    ASSERT_TRUE(waitUntil([this] { return lastQuery("/reports/insurance-claims").ends_with("&companyId=i-2"); }));
    // The query changes before the rows do; the other company's row has to go once the filtered
    // answer is drawn.
    ASSERT_TRUE(waitUntil([this] { return !shows(QStringLiteral("ic-row-i-1")); }));
}

}  // namespace
}  // namespace tovera::test
