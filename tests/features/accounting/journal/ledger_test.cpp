/*
 * Checks the account ledger from its route up to its saved spreadsheet. Two plain tests cover how
 * a location is read and how a page turns into a line range; the rest open the page over a fake
 * set of books with known sales and one return. The service's balances are debit minus credit, and
 * the credit-side view flips their sign for display while the row keys keep the service's sign.
 * Tests post lines before opening the page, then read table cells by row key and compare the last
 * request with the filters on screen.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QListView>
#include <QTest>

#include "features/accounting/accounting_fixture.h"
#include "features/accounting/journal/chart_books.h"
#include "features/accounting/journal/chart_looks.h"
#include "features/accounting/journal/ledger_controller.h"
#include "features/accounting/journal/journal_parts.h"
#include "features/accounting/journal/ledger_screen.h"
#include "protocol/core/business_days.h"
#include "support/chosen_path.h"
#include "support/fake_accounting_ledger.h"
#include "ui/controls/tv_rows_table.h"

namespace tovera::test {
namespace {

// The match is exact and case-sensitive: side=credit, side=DEBIT and no side all fall back to the
// debit side. The account id is read from the path in all four cases.
TEST(LedgerRoute, OnlyTheExactCreditSideQueryShowsTheCreditSide) {
    const struct {
        const char* location;
        bool credit;
    } cases[] = {
        {"/accounting/chart/r4101/ledger?side=CREDIT", true},
        {"/accounting/chart/r4101/ledger", false},
        {"/accounting/chart/r4101/ledger?side=credit", false},
        {"/accounting/chart/r4101/ledger?side=DEBIT", false},
    };
    for (const auto& row : cases) {
        const LedgerRoute route = ledgerRouteOf(QString::fromLatin1(row.location));
        EXPECT_EQ(route.accountId, "r4101") << row.location;
        EXPECT_EQ(route.creditSide, row.credit) << row.location;
    }
}

TEST(LedgerRoute, TheRangeCountsTheLinesOfThePageAndTheTotal) {
    // Builds a page answer whose lines are empty objects, since the range depends on how many
    // lines there are and not on what they hold.
    const auto range = [](int total, int page, int lines) {
        Json shown = Json::array();
        for (int n = 0; n < lines; ++n) shown.push_back(Json::object());
        return ledgerRange(LedgerPage::fromJson({{"total", total}, {"page", page}, {"pageSize", 50}, {"lines", shown}}));
    };
    // Page 3 of 120 starts at 2 × 50 + 1 = 101 and, with 20 lines, ends at 120, which equals the
    // total, so there is no next page. An empty ledger gives 0 to 0, not 1 to 0.
    const struct {
        LedgerRange range;
        std::int64_t first, last;
        bool previous, next;
    } cases[] = {
        {range(0, 1, 0), 0, 0, false, false},
        {range(120, 1, 50), 1, 50, false, true},
        {range(120, 2, 50), 51, 100, true, true},
        {range(120, 3, 20), 101, 120, true, false},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(row.range.first, row.first);
        EXPECT_EQ(row.range.last, row.last);
        EXPECT_EQ(row.range.previous, row.previous);
        EXPECT_EQ(row.range.next, row.next);
    }
}

// Gives the ledger tests a chart with account r4101, a fake ledger behind the accounting service,
// and helpers that read the table by row key. A test calls postSales before it opens the page,
// because the page takes its lines from the first answer.
class LedgerPageTest : public AccountingFixture {
protected:
    // The base set-up runs first, as the books are then added to the service it prepares. The
    // start date of 2000 lies before the 2001 line that postSales adds, so that line falls inside
    // the books.
    void SetUp() override {
        AccountingFixture::SetUp();
        books_.setAccounts(sampleChart());
        accounting_.addFamily(books_);
        accounting_.setSettings({{"mode", "CUSTOM"}, {"accountingStartDate", "2000-01-01"}});
    }
    // Sales of 10.0000 a line on the first of this month, after 250.0000 of
    // sales the month before, and one return in this month.
    void postSales(int count) {
        // Keeps the year, month and trailing hyphen: 2025-05-20 becomes "2025-05-", ready for a
        // day to be added.
        const std::string month = todayIso().substr(0, 8);
        // JE-0 is dated 2001, ahead of the period the page opens on, so it is never a row of its
        // own there and shows up as the opening balance of 250.
        std::vector<FakeAccountingLedger::Line> lines{
            {.accountId = "r4101", .entryDate = "2001-05-10", .credit = "250.0000", .number = "JE-0", .sourceType = "SALES_DAY"}};
        for (int n = 1; n <= count; ++n) {
            lines.push_back({.accountId = "r4101", .entryDate = month + "01", .credit = "10.0000", .number = "JE-" + std::to_string(n),
                             .sourceType = "SALES_DAY"});
        }
        // The return comes last, after the sales of the same day. On the credit side the ledger
        // therefore closes at 250 + 10 × count − 300, and the period holds count + 1 lines.
        lines.push_back({.accountId = "r4101", .entryDate = month + "01", .debit = "300.0000", .number = "JE-R",
                         .sourceType = "PAID_RETURN", .narration = "Refund of 2001-05-10", .memo = "counter 2", .contact = "Mona"});
        books_.setLines(std::move(lines));
    }
    void openLedger(const QString& location) {
        open(location);
        ASSERT_TRUE(waitFor(QStringLiteral("ledger-panel")));
    }
    // Needs the page to be open: table() uses the result without a null check, so call these after
    // openLedger has seen the panel.
    LedgerScreen* screen() const { return find<LedgerScreen>(QStringLiteral("ledger-screen")); }
    TvRowsTable& table() const { return screen()->table(); }
    // A missing row gives a text that names its key, so a wrong key shows up as a readable
    // mismatch instead of a crash.
    QString cell(const QString& row, const char* key) const {
        const std::optional<int> at = table().model().rowKeyed(row);
        return at ? table().model().textOf(*at, QString::fromLatin1(key)) : QStringLiteral("<no row %1>").arg(row);
    }
    // Takes the last request, so at least one ledger read must have been made before the call.
    std::string lastLedgerTarget() const { return accounting_.requestsTo("/reports/ledger").back().target; }
    std::size_t ledgerReads() const { return accounting_.requestsTo("/reports/ledger").size(); }

    FakeAccountingLedger books_;
};

TEST_F(LedgerPageTest, ACreditSideLedgerFlipsTheBalancesAndRunsThemOnAcrossPages) {
    // 54 sales and the return make 55 lines: 50 on page 1 and 5 on page 2.
    postSales(54);
    signInOwner();
    openLedger(QStringLiteral("/accounting/chart/r4101/ledger?side=CREDIT"));
    const std::string first = lastLedgerTarget();
    const std::string month = todayIso().substr(0, 8) + "01";
    // Looks for the parameters one by one, so their order in the query is left open.
    for (const std::string& key : std::vector<std::string>{"accountId=r4101", "from=" + month, "to=" + todayIso(),
                                  "includeSubAccounts=true", "page=1", "pageSize=50"}) {
        EXPECT_NE(first.find(key), std::string::npos) << key;
    }
    // With no branch chosen the parameter is left out altogether, not sent empty.
    EXPECT_EQ(first.find("branchId"), std::string::npos);
    EXPECT_EQ(textOf(QStringLiteral("ledger-title")), u"General ledger · 4101 Medicine sales");
    // The server's debit-minus-credit balances seen from the credit side; debit and credit cells as sent.
    EXPECT_EQ(cell(QStringLiteral("ledger-opening"), "ledger-balance"), u"EGP\u00A0250.00");
    // A line's key is its entry number followed by the service's own balance. JE-1--260.0000 is
    // JE-1 at −260, which the credit side shows as 260: 250 opening plus one sale of 10.
    EXPECT_EQ(cell(QStringLiteral("ledger-line-JE-1--260.0000"), "ledger-balance"), u"EGP\u00A0260.00");
    EXPECT_EQ(cell(QStringLiteral("ledger-line-JE-1--260.0000"), "ledger-credit"), u"EGP\u00A010.00");
    EXPECT_EQ(cell(QStringLiteral("ledger-line-JE-1--260.0000"), "ledger-debit"), u"");
    EXPECT_EQ(textOf(QStringLiteral("ledger-range")), u"Lines 1–50 of 55");
    EXPECT_FALSE(find<QAbstractButton>(QStringLiteral("ledger-previous"))->isEnabled());

    click(QStringLiteral("ledger-next"));
    ASSERT_TRUE(waitUntil([this] { return textOf(QStringLiteral("ledger-range")) == u"Lines 51–55 of 55"; }));
    EXPECT_NE(lastLedgerTarget().find("page=2"), std::string::npos);
    // The running balance goes on from page 1: 250 + 54 sales of 10, less the 300 return.
    EXPECT_EQ(cell(QStringLiteral("ledger-line-JE-51--760.0000"), "ledger-balance"), u"EGP\u00A0760.00");
    // 250 + 51 × 10 = 760 at JE-51 and 790 at JE-54; the return then takes off 300 and leaves 490,
    // which is also the closing balance.
    EXPECT_EQ(cell(QStringLiteral("ledger-line-JE-R--490.0000"), "ledger-balance"), u"EGP\u00A0490.00");
    EXPECT_EQ(cell(QStringLiteral("ledger-line-JE-R--490.0000"), "ledger-debit"), u"EGP\u00A0300.00");
    // The text joins narration, contact and memo in that order and writes the ISO date in the
    // narration as words. JE-54 has no narration, so its source type is put into words instead.
    EXPECT_EQ(cell(QStringLiteral("ledger-line-JE-R--490.0000"), "ledger-what"), u"Refund of 10 May 2001 · Mona · counter 2");
    EXPECT_EQ(cell(QStringLiteral("ledger-line-JE-54--790.0000"), "ledger-what"), u"Sales of the day");
    EXPECT_EQ(cell(QStringLiteral("ledger-closing"), "ledger-balance"), u"EGP\u00A0490.00");
    // The closing credit is the period's own 54 × 10 = 540; the 250 brought forward is not part of
    // it.
    EXPECT_EQ(cell(QStringLiteral("ledger-closing"), "ledger-credit"), u"EGP\u00A0540.00");
    EXPECT_FALSE(find<QAbstractButton>(QStringLiteral("ledger-next"))->isEnabled());
    EXPECT_TRUE(textOf(QStringLiteral("ledger-explanation")).startsWith(u"Posted lines of 4101 and its sub-accounts dated "));
    EXPECT_TRUE(textOf(QStringLiteral("ledger-explanation")).contains(u"Opening = credit − debit of the same lines"));

    // A filter change goes back to page 1, and the explanation follows the answer.
    find<QCheckBox>(QStringLiteral("ledger-subs"))->click();
    // The total stays at 55 without sub-accounts, because the posted lines all sit on r4101
    // itself. The range going back from 51–55 is what shows that the new answer has arrived.
    ASSERT_TRUE(waitUntil([this] { return textOf(QStringLiteral("ledger-range")) == u"Lines 1–50 of 55"; }));
    EXPECT_NE(lastLedgerTarget().find("includeSubAccounts=false"), std::string::npos);
    EXPECT_NE(lastLedgerTarget().find("page=1"), std::string::npos);
    EXPECT_TRUE(textOf(QStringLiteral("ledger-explanation")).startsWith(u"Posted lines of 4101 dated "));
}

TEST_F(LedgerPageTest, ADebitSideLedgerShowsTheServersSignsAndALineOpensItsEntry) {
    // With two sales the service's balance runs from −250 to −270 at JE-2, and the 300 return
    // lifts it to 30. The debit side shows these signs unchanged.
    postSales(2);
    signInOwner();
    openLedger(QStringLiteral("/accounting/chart/r4101/ledger"));
    EXPECT_EQ(cell(QStringLiteral("ledger-opening"), "ledger-balance"), u"EGP\u00A0-250.00");
    EXPECT_EQ(cell(QStringLiteral("ledger-line-JE-2--270.0000"), "ledger-balance"), u"EGP\u00A0-270.00");
    EXPECT_EQ(cell(QStringLiteral("ledger-line-JE-R-30.0000"), "ledger-balance"), u"EGP\u00A030.00");
    EXPECT_TRUE(textOf(QStringLiteral("ledger-explanation")).contains(u"Opening = debit − credit"));
    // The key ends in a single hyphen and 30.0000 because the balance is now positive. The result
    // is empty if no such row exists, hence the check before the click.
    const std::optional<QRect> row = table().rowRect(QStringLiteral("ledger-line-JE-R-30.0000"));
    ASSERT_TRUE(row);
    // An item view takes its mouse input in the viewport, so the click goes there, in the
    // viewport's coordinates.
    QTest::mouseClick(table().view()->viewport(), Qt::LeftButton, {}, row->center());
    settle();
    EXPECT_EQ(router_->location(), u"/accounting/journal/entry-JE-R");
}

TEST_F(LedgerPageTest, ChoosingABranchAsksForItAndSetsTheWorkspacesBranch) {
    postSales(2);
    signInOwner();
    openLedger(QStringLiteral("/accounting/chart/r4101/ledger"));
    auto* branch = find<QComboBox>(QStringLiteral("ledger-branch"));
    ASSERT_NE(branch, nullptr);
    ASSERT_GE(branch->count(), 2);
    EXPECT_EQ(branch->itemText(0), u"All branches");
    branch->setCurrentIndex(1);
    // Qt sends activated when a user makes a choice, not when code calls setCurrentIndex, so the
    // test has to send it itself.
    emit branch->activated(1);
    ASSERT_TRUE(waitUntil([this] { return lastLedgerTarget().find("branchId=") != std::string::npos; }));
    settle();
    EXPECT_TRUE(textOf(QStringLiteral("ledger-explanation")).contains(u", chosen branch only."));
}

TEST_F(LedgerPageTest, AnAnswerThatArrivesAfterTheLoginChangedIsDropped) {
    postSales(2);
    signInOwner();
    accounting_.holdNextReply("/reports/ledger");
    open(QStringLiteral("/accounting/chart/r4101/ledger"));
    ASSERT_TRUE(waitUntil([this] { return ledgerReads() == 1; }));
    // The new login opens its own ledger while the first reply is still held.
    signInStaff({"accounting"});
    ASSERT_TRUE(waitFor(QStringLiteral("ledger-panel")));
    cloud_.releaseHeld();
    settle();
    // One read belongs to the first login and one to the second. The late reply must neither start
    // a third nor take the panel away.
    EXPECT_EQ(ledgerReads(), 2u);
    EXPECT_TRUE(shows(QStringLiteral("ledger-panel")));
}

TEST_F(LedgerPageTest, TheExportSavesTheServicesSpreadsheetOfTheFiltersShown) {
    postSales(2);
    sheets_.setSheet("ledger", "PK\x03\x04 the ledger workbook");
    ChosenPath chosen;
    // Chosen without an extension; the file is expected under ledger.xlsx.
    chosen.answer = path(QStringLiteral("ledger"));
    device_.files = &chosen;
    signInOwner();
    openLedger(QStringLiteral("/accounting/chart/r4101/ledger?side=CREDIT"));
    click(QStringLiteral("report-export-ledger"));
    ASSERT_TRUE(waitFor(QStringLiteral("report-export-message")));
    const QString saved = path(QStringLiteral("ledger.xlsx"));
    EXPECT_EQ(textOf(QStringLiteral("report-export-message")), QStringLiteral("Saved: ") + saved);
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("PK\x03\x04 the ledger workbook"));
    const std::string month = todayIso().substr(0, 8) + "01";
    EXPECT_EQ(chosen.suggested.toStdString(), "Account ledger " + month + " to " + todayIso() + ".xlsx");
    const std::vector<RecordedRequest> exports = accounting_.requestsTo("/reports/ledger/export.xlsx");
    ASSERT_EQ(exports.size(), 1u);
    for (const std::string& key : std::vector<std::string>{"accountId=r4101", "from=" + month, "includeSubAccounts=true", "lang=en"}) {
        EXPECT_NE(exports[0].target.find(key), std::string::npos) << key;
    }
    // Rules out page and pageSize together, so the sheet is not limited to the page on screen.
    EXPECT_EQ(exports[0].target.find("page"), std::string::npos);

    // Another month exports that month, up to its last day.
    auto* months = find<QComboBox>(QStringLiteral("ledger-month"));
    ASSERT_GE(months->count(), 2);
    // Sends just the signal, without setCurrentIndex, and expects a second read with an earlier
    // month from it.
    emit months->activated(1);
    ASSERT_TRUE(waitUntil([this] { return ledgerReads() == 2; }));
    settle();
    click(QStringLiteral("report-export-ledger"));
    ASSERT_TRUE(waitUntil([this] { return accounting_.requestsTo("/reports/ledger/export.xlsx").size() == 2; }));
    const std::string earlier = accounting_.requestsTo("/reports/ledger").back().target;
    // Skips the five characters of "from=" and takes the ten of an ISO date. Such dates sort as
    // text in date order, so the comparison below really means an earlier month.
    const std::string from = earlier.substr(earlier.find("from=") + 5, 10);
    EXPECT_LT(from, month);
    EXPECT_NE(accounting_.requestsTo("/reports/ledger/export.xlsx").back().target.find("from=" + from), std::string::npos);
    EXPECT_NE(earlier.find("to=" + monthEnd(from)), std::string::npos);
    // The second sheet is saved before the test's file picker goes away.
    ASSERT_TRUE(waitUntil([&chosen] { return chosen.asked == 2; }));
    ASSERT_TRUE(waitFor(QStringLiteral("report-export-message")));
    EXPECT_EQ(textOf(QStringLiteral("report-export-message")), QStringLiteral("Saved: ") + saved);
}

// Keeps the same set-up under a suite name of its own, so the image run can be filtered in or out.
class LedgerImages : public LedgerPageTest {};

TEST_F(LedgerImages, TheLedgerWideAndNarrowInBothLanguagesAndThemes) {
    postSales(6);
    signInOwner();
    open(QStringLiteral("/accounting"));
    saveEveryLook(
        *view_, QStringLiteral("accounting-ledger"),
        [this] {
            // Leaves the ledger first, so that each look opens the page afresh and waits for its
            // panel before the picture is taken.
            open(QStringLiteral("/accounting"));
            openLedger(QStringLiteral("/accounting/chart/r4101/ledger?side=CREDIT"));
        },
        [] { settle(); });
}

}  // namespace
}  // namespace tovera::test
