/*
 * Drives accounting in the real window the way an owner or a clerk would: choose the mode, sign
 * in, then move by clicks, typed text and routes. The fakes share the fixture's cloud, so what a
 * page shows comes from data a test seeded before signing in. Pages fill after their answers
 * arrive, so a step that changes the page is followed by a wait for a key on the next one. Results
 * are checked on both sides, in what the window shows and in what the fakes recorded or what was
 * saved to disk.
 */
#include <QComboBox>
#include <QFile>
#include <QListView>

#include "app/human_window_fixture.h"
#include "features/accounting/home/home_answers.h"
#include "features/accounting/journal/chart_books.h"
#include "features/accounting/journal/chart_screen.h"
#include "protocol/core/business_days.h"
#include "support/fake_accounting_journal.h"
#include "support/fake_accounting_ledger.h"
#include "support/fake_accounting_reports.h"
#include "support/fake_accounting_service.h"
#include "ui/controls/tv_rows_table.h"
#include "ui/controls/tv_table.h"

namespace tovera::test {
namespace {

// Accounting opened from the workspace chooser in the real window.
class AccountingEndToEndTest : public HumanWindowTest {
protected:
    // The base fixture is set up first. The answers are seeded here, ahead of the first click,
    // because the home page reads them as soon as the owner is signed in.
    void SetUp() override {
        HumanWindowTest::SetUp();
        accounting_.setHome(sampleHome());
        accounting_.setAttention({attentionItem("a1", "UNBALANCED")});
        accounting_.setReport("aged-receivables", {{"ledgerCheck", {{"difference", "0.0000"}}}});
    }

    // Members are built in the order they are declared, and accounting_ takes service_ in its
    // constructor, so service_ has to stay above it.
    FakeHumanService service_{cloud_};
    FakeAccountingService accounting_{cloud_, service_};
    // Not joined to accounting_ in SetUp; a test that needs journal entries adds it with addFamily
    // before signing in.
    FakeAccountingJournal journal_;
};

TEST_F(AccountingEndToEndTest, AnOwnerSignsInFromTheChooserAndSeesTheHomeFigures) {
    click("mode-accounting");
    ASSERT_TRUE(waitUntil([this] { return shown("human-login-submit"); }));
    // The route is already the accounting one while the login form shows, so signing in continues
    // to the page that was asked for.
    EXPECT_EQ(app_->router().location(), "/accounting");
    signIn("owner", FakeHumanService::kOwnerPassword);
    ASSERT_TRUE(waitUntil([this] { return shown("home-sales") && shown("home-owe"); }));
    EXPECT_TRUE(shown("accounting-frame"));
    EXPECT_TRUE(shown("attention-item-a1"));
    // Exactly one read of the settings serves the whole home page; a card that read them again for
    // itself would fail here.
    EXPECT_EQ(accounting_.requestsTo("/settings").size(), 1u);
    // The owe card checks its total against the ledger through the aged receivables report.
    ASSERT_TRUE(waitUntil([this] { return shown("home-owe-ledger"); }));
    // The ledger check seeded in SetUp has a difference of 0.0000, which is what the word "equals"
    // reports.
    EXPECT_TRUE(showsText(QStringLiteral("From Credit and insurance; equals 1130 Customer receivables in the ledger")));
}

TEST_F(AccountingEndToEndTest, AnOwnerPostsABalancedManualEntryFindsItInTheJournalAndReversesIt) {
    // The journal and the CUSTOM mode have to be in place before the sign-in, since the pages
    // opened after it read from them.
    accounting_.addFamily(journal_);
    accounting_.setSettings({{"mode", "CUSTOM"}});
    const QString today = QString::fromStdString(todayIso());
    click("mode-accounting");
    ASSERT_TRUE(waitUntil([this] { return shown("human-login-submit"); }));
    signIn("owner", FakeHumanService::kOwnerPassword);
    ASSERT_TRUE(waitUntil([this] { return shown("home-sales"); }));
    click("accounting-nav-journal");
    ASSERT_TRUE(waitUntil([this] { return shown("journal-empty"); }));
    click("journal-new");
    ASSERT_TRUE(waitUntil([this] { return shown("manual-account-1"); }));

    typeInto("manual-date", today);
    typeInto("manual-narration", QStringLiteral("Rent for the month"));
    // The chart offers 1110 Cash in drawer, 1120 Bank and 5110 Rent.
    pickDown("manual-account-0", 3);
    typeInto("manual-debit-0", QStringLiteral("250"));
    // The count 3 took 5110 Rent for the debit line; 1 takes 1110 Cash in drawer for the credit
    // line.
    pickDown("manual-account-1", 1);
    typeInto("manual-credit-1", QStringLiteral("240"));
    // With 250 against 240 the entry is out by 10, so the page says why posting is off, the button
    // is disabled and nothing has been sent.
    EXPECT_TRUE(showsText(QStringLiteral("Post is off: debits EGP\u00A0250.00 and credits EGP\u00A0240.00 are not equal.")));
    EXPECT_FALSE(visible("manual-post")->isEnabled());
    EXPECT_TRUE(accounting_.requestsTo("/journal/manual").empty());

    // The new text has to replace the 240, not follow it: both sides must read 250 before Post can
    // be clicked.
    typeInto("manual-credit-1", QStringLiteral("250"));
    click("manual-post");
    ASSERT_TRUE(waitUntil([this] { return shown("entry-reverse"); }));
    // One click makes one request; the unbalanced attempt above added none.
    ASSERT_EQ(accounting_.requestsTo("/journal/manual").size(), 1u);
    EXPECT_TRUE(showsText(QStringLiteral("JE-1001 · Rent for the month")));

    click("accounting-nav-journal");
    ASSERT_TRUE(waitUntil([this] { return shown("journal-row-JE-1001"); }));
    // Here a row is a widget of its own, so it is tapped directly, unlike the drawn rows of the
    // chart.
    visible<TvTableRowView>("journal-row-JE-1001")->tap();
    ASSERT_TRUE(waitUntil([this] { return shown("entry-reverse"); }));
    click("entry-reverse");
    ASSERT_TRUE(waitUntil([this] { return shown("reverse-reason"); }));
    typeInto("reverse-reason", QStringLiteral("Posted to the wrong month"));
    // The lookup gives null while the button is not on screen, so it is tested before isEnabled is
    // asked.
    ASSERT_TRUE(waitUntil([this] { return visible("reverse-confirm") && visible("reverse-confirm")->isEnabled(); }));
    click("reverse-confirm");
    ASSERT_TRUE(waitUntil([this] { return showsText(QStringLiteral("Reversal")) && shown("entry-open-document"); }));
    // The reversal is an entry of its own: the window moves on to manual-2, and the first entry,
    // manual-1, stays and names it in reversedBy.
    EXPECT_EQ(app_->router().location(), QStringLiteral("/accounting/journal/manual-2"));
    EXPECT_EQ(journal_.entry("manual-1")->value("reversedBy", ""), "manual-2");
}

TEST_F(AccountingEndToEndTest, AnAccountWithoutAccountingGetsTheClosedPageAlsoByTypingTheRoute) {
    // The clerk's account holds "overview" and nothing for accounting; it has to exist before the
    // sign-in.
    service_.addStaff("clerk", "clerk-password", {"overview"});
    click("mode-accounting");
    ASSERT_TRUE(waitUntil([this] { return shown("human-login-submit"); }));
    signIn("clerk", "clerk-password");
    ASSERT_TRUE(waitUntil([this] { return shown("accounting-closed"); }));
    go("/accounting/attention");
    ASSERT_TRUE(waitUntil([this] { return shown("accounting-closed"); }));
    // Neither the chooser nor the typed route let a single accounting request out, so the page is
    // closed before any of the books are read.
    EXPECT_TRUE(accounting_.requests().empty());
}

TEST_F(AccountingEndToEndTest, AnOwnerOpensAnAccountsLedgerFromTheChartAndExportsIt) {
    FakeAccountingLedger books;
    books.setAccounts(sampleChart());
    // The first eight characters of the day, such as "2026-03-" of "2026-03-17", plus "01" give
    // the first of the current month, so the line falls in this month on whatever day the test
    // runs.
    books.setLines({{.accountId = "r4101", .entryDate = todayIso().substr(0, 8) + "01", .credit = "75.0000", .number = "JE-9",
                     .sourceType = "SALES_DAY"}});
    FakeAccountingReports sheets;
    // The space after \x04 ends the hex escape; a hex digit in its place would be read as part of
    // it.
    sheets.setSheet("ledger", "PK\x03\x04 ledger of 4101");
    accounting_.addFamily(books);
    accounting_.addFamily(sheets);
    // The chosen name has no extension. The file is looked for below as medicine-sales.xlsx, so
    // the export adds the ending.
    files_.answer = path(QStringLiteral("medicine-sales"));
    click("mode-accounting");
    ASSERT_TRUE(waitUntil([this] { return shown("human-login-submit"); }));
    signIn("owner", FakeHumanService::kOwnerPassword);
    ASSERT_TRUE(waitUntil([this] { return shown("home-sales"); }));
    go("/accounting/chart");
    ASSERT_TRUE(waitUntil([this] { return shown("chart-panel"); }));

    TvRowsTable& table = visible<ChartScreen>("chart-screen")->table();
    // The table draws its rows itself, so there is no widget to find by key. The row's rectangle
    // is asked for instead, and it is empty when the table has no such row.
    const std::optional<QRect> row = table.rowRect(QStringLiteral("chart-row-r4101"));
    ASSERT_TRUE(row);
    // The click goes to the viewport because the rectangle is in its coordinates.
    QTest::mouseClick(table.view()->viewport(), Qt::LeftButton, {}, row->center());
    ASSERT_TRUE(waitUntil([this] { return shown("ledger-panel"); }));
    // The raw mouse event does not pass through the fixture's click, so the pages that the move
    // replaced are dropped here before more lookups by key.
    dropReplacedPages();
    EXPECT_EQ(app_->router().location(), u"/accounting/chart/r4101/ledger?side=CREDIT");
    // The title follows the account's own read, which may answer after the panel shows.
    EXPECT_TRUE(waitUntil([this] { return showsText(QStringLiteral("General ledger · 4101 Medicine sales")); }));

    click("report-export-ledger");
    // The message marks the end of the export; the file is opened after it, and its bytes must
    // equal the sheet seeded above.
    ASSERT_TRUE(waitUntil([this] { return shown("report-export-message"); }));
    QFile saved(path(QStringLiteral("medicine-sales.xlsx")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("PK\x03\x04 ledger of 4101"));
}

}  // namespace
}  // namespace tovera::test
