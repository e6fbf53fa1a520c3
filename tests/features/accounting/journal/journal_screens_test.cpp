/*
 * Opens the journal list against a fake accounting service and checks two sides of it: what the
 * named widgets show and which query string reached the service. Entries go into the fake journal,
 * a user signs in, the route is opened, and the test waits for a widget that appears once the
 * answer is in. Filter and pager steps then wait for the new range line or query before going on,
 * because the page changes after the click has returned. The later tests cover cards on a narrow
 * window, the spreadsheet export and a reply that outlives its login.
 */
#include <QAbstractButton>
#include <QFile>

#include "features/accounting/common/submit_button.h"
#include "features/accounting/journal/journal_parts.h"
#include "support/chosen_path.h"
#include "features/accounting/journal/journal_fixture.h"
#include "ui/controls/list_item_card.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tv_table.h"

namespace tovera::test {
namespace {

// Builds a balanced two-line entry, 250 debit on 5110 against 250 credit on 1110. The number comes
// from the id, so id m1 gives JE-m1 and the row is found as journal-row-JE-m1. Keys in extra
// replace the defaults whole: passing lines would swap out both lines, not merge with them.
Json manualEntry(const std::string& id, const std::string& day, Json extra = Json::object()) {
    Json entry = {{"id", id},
                  {"number", "JE-" + id},
                  {"entryDate", day},
                  {"sourceType", "MANUAL"},
                  {"status", "POSTED"},
                  {"narration", "Rent"},
                  {"totalDebit", "250.0000"},
                  {"lines", Json::array({{{"lineNo", 1}, {"accountId", "acc-5110"}, {"accountCode", "5110"}, {"accountName", "Rent"}, {"debit", "250.0000"}},
                                         {{"lineNo", 2}, {"accountId", "acc-1110"}, {"accountCode", "1110"}, {"accountName", "Cash in drawer"}, {"credit", "250.0000"}}})}};
    entry.update(extra);
    return entry;
}

using JournalList = JournalFixture;

TEST_F(JournalList, PagesOfFiftyWithTheirRangeLineAndPager) {
    // 120 entries at 50 a page give the ranges 1–50, 51–100 and 101–120, so the last page is a
    // short one and has nothing after it.
    journal_.addSalesEntries(120, thisMonth());
    signInOwner();
    open(QStringLiteral("/accounting/journal"));
    ASSERT_TRUE(waitFor(QStringLiteral("journal-panel")));
    EXPECT_EQ(textOf(QStringLiteral("journal-count")), QStringLiteral("120 entries in %1 · showing 1–50").arg(monthWords()));
    EXPECT_FALSE(enabled(QStringLiteral("journal-previous")));
    ASSERT_TRUE(enabled(QStringLiteral("journal-next")));
    EXPECT_EQ(lastJournalQuery(), "from=" + thisMonth() + "&to=" + monthEnd(thisMonth()) + "&page=1&pageSize=50");
    EXPECT_TRUE(shows(QStringLiteral("journal-row-JE-S120"))) << "newest first: the day's last entry heads it";
    click(QStringLiteral("journal-next"));
    // The second press has to wait for page 2 to be shown, or it could still be counted from page
    // 1.
    ASSERT_TRUE(waitUntil([this] { return textOf(QStringLiteral("journal-count")).endsWith(u"51–100"); }));
    click(QStringLiteral("journal-next"));
    ASSERT_TRUE(waitUntil([this] { return textOf(QStringLiteral("journal-count")).endsWith(u"101–120"); }));
    EXPECT_EQ(lastJournalQuery(), "from=" + thisMonth() + "&to=" + monthEnd(thisMonth()) + "&page=3&pageSize=50");
    EXPECT_TRUE(enabled(QStringLiteral("journal-previous")));
    EXPECT_FALSE(enabled(QStringLiteral("journal-next")));
    // With the newest first, S120 to S71 fill page 1, S70 to S21 page 2 and S20 to S1 page 3, so
    // the first entry of the day ends up here.
    EXPECT_TRUE(shows(QStringLiteral("journal-row-JE-S1")));
    // A sales day without narration reads as its document, and posts at new-day.
    const QString row = find<TvTableRowView>(QStringLiteral("journal-row-JE-S1"))->spokenText();
    EXPECT_TRUE(row.contains(u"Sales of the day")) << row.toStdString();
    EXPECT_TRUE(row.contains(u"Posted at new-day")) << row.toStdString();
}

TEST_F(JournalList, AFilterGoesBackToPageOneOfTheNewChoice) {
    journal_.addSalesEntries(120, thisMonth());
    signInOwner();
    open(QStringLiteral("/accounting/journal"));
    ASSERT_TRUE(waitFor(QStringLiteral("journal-panel")));
    // Leaves page 1 first, so that the page=1 expected after the filter proves a reset and not
    // just the starting value.
    click(QStringLiteral("journal-next"));
    ASSERT_TRUE(waitUntil([this] { return lastJournalQuery().ends_with("page=2&pageSize=50"); }));
    // The fake holds sales entries alone, so the Manual filter matches nothing. That brings up the
    // empty text, a count without a range and no pager.
    pick(QStringLiteral("journal-kind"), choiceOf(QStringLiteral("journal-kind"), QStringLiteral("Manual")));
    ASSERT_TRUE(waitFor(QStringLiteral("journal-empty")));
    EXPECT_EQ(lastJournalQuery(), "from=" + thisMonth() + "&to=" + monthEnd(thisMonth()) + "&sourceType=MANUAL&page=1&pageSize=50");
    EXPECT_EQ(textOf(QStringLiteral("journal-count")), QStringLiteral("0 entries in %1").arg(monthWords()));
    EXPECT_EQ(textOf(QStringLiteral("journal-empty")), QStringLiteral("No entries in %1 with these filters.").arg(monthWords()));
    EXPECT_FALSE(shows(QStringLiteral("journal-next")));

    const std::string branch = humans_.branches().front().id;
    // Index 1 must be the first branch of the fake service, because the wait below looks for that
    // branch's id in the query.
    pick(QStringLiteral("journal-branch"), 1);
    ASSERT_TRUE(waitUntil([this, branch] { return lastJournalQuery().find("branchId=" + branch) != std::string::npos; }));
    ASSERT_TRUE(waitFor(QStringLiteral("journal-explanation")));
    EXPECT_TRUE(textOf(QStringLiteral("journal-explanation")).contains(u"Amount = the entry's debits on the chosen branch."));
    EXPECT_TRUE(lastJournalQuery().ends_with("&page=1&pageSize=50"));
}

TEST_F(JournalList, OneEntryReadsInTheSingularAndWithoutARange) {
    // A single entry fits on one page, so the count line drops both the plural and the "showing"
    // part, and the pager is not shown.
    journal_.addEntry(manualEntry("m1", thisMonth(), {{"referenceDate", thisMonth()}}));
    signInOwner();
    open(QStringLiteral("/accounting/journal"));
    ASSERT_TRUE(waitFor(QStringLiteral("journal-row-JE-m1")));
    EXPECT_EQ(textOf(QStringLiteral("journal-count")), QStringLiteral("1 entry in %1").arg(monthWords()));
    EXPECT_FALSE(shows(QStringLiteral("journal-previous")));
    EXPECT_TRUE(shows(QStringLiteral("journal-new")));
    find<TvTableRowView>(QStringLiteral("journal-row-JE-m1"))->tap();
    settle();
    // The route carries the entry's id, m1, and not its number, JE-m1.
    EXPECT_EQ(router_->location(), u"/accounting/journal/m1");
}

TEST_F(JournalList, WithoutCustomModeOrThePostRightThereIsNoNewEntry) {
    // The button needs two things, custom mode and the right to post. This half takes away the
    // mode from an owner; the next half restores the mode and signs in staff who hold the
    // accounting right alone.
    setMode("AUTOMATIC");
    signInOwner();
    open(QStringLiteral("/accounting/journal"));
    ASSERT_TRUE(waitFor(QStringLiteral("journal-panel")));
    // A null result means the button was not built at all, which is stricter than being hidden.
    EXPECT_EQ(find(QStringLiteral("journal-new")), nullptr);

    setMode("CUSTOM");
    signInStaff({"accounting"});
    open(QStringLiteral("/accounting/journal"));
    ASSERT_TRUE(waitFor(QStringLiteral("journal-panel")));
    EXPECT_EQ(find(QStringLiteral("journal-new")), nullptr);
    EXPECT_TRUE(shows(QStringLiteral("accounting-needs-post")));
    // A staff user with branches and no branch chosen: an empty picker and every branch's entries.
    EXPECT_EQ(find<QComboBox>(QStringLiteral("journal-branch"))->currentIndex(), -1);
    EXPECT_EQ(lastJournalQuery().find("branchId"), std::string::npos);
}

TEST_F(JournalList, BelowSixHundredWideTheEntriesAreCards) {
    journal_.addEntry(manualEntry("m1", thisMonth()));
    signInOwner();
    open(QStringLiteral("/accounting/journal"));
    // The page is already open when it shrinks, so the switch from table to cards has to happen on
    // resize.
    ASSERT_TRUE(resizeForImage(*view_, QSize(560, 900)));
    ASSERT_TRUE(waitFor(QStringLiteral("journal-row-JE-m1")));
    // Rows and cards share one object name, so the widget type is what tells the two layouts
    // apart.
    EXPECT_NE(find<ListItemCard>(QStringLiteral("journal-row-JE-m1")), nullptr);
    EXPECT_EQ(find(QStringLiteral("journal-panel")), nullptr);
}

TEST_F(JournalList, ExportSavesTheServicesSpreadsheetOfTheMonthAndKindShown) {
    ChosenPath chosen;
    // The chosen path has no extension; the file is expected at journal.xlsx, so the export adds
    // it.
    chosen.answer = path(QStringLiteral("journal"));
    device_.files = &chosen;
    sheets_.setSheet("journal", "PK-journal-bytes");
    signInOwner();
    open(QStringLiteral("/accounting/journal"));
    ASSERT_TRUE(waitFor(QStringLiteral("journal-panel")));
    pick(QStringLiteral("journal-kind"), choiceOf(QStringLiteral("journal-kind"), QStringLiteral("Manual")));
    ASSERT_TRUE(enabled(QStringLiteral("report-export-journal")));
    click(QStringLiteral("report-export-journal"));
    ASSERT_TRUE(waitUntil([this] { return accounting_.requestsTo("/reports/journal/export.xlsx").size() == 1; }));
    const QString saved = path(QStringLiteral("journal.xlsx"));
    // The message names the finished file, so waiting for it keeps the read below from running
    // ahead of the write.
    ASSERT_TRUE(waitUntil([this, saved] { return textOf(QStringLiteral("report-export-message")) == QStringLiteral("Saved: ") + saved; }));
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("PK-journal-bytes"));
    const QString from = QString::fromStdString(thisMonth());
    const QString to = QString::fromStdString(monthEnd(thisMonth()));
    EXPECT_EQ(chosen.suggested, QStringLiteral("Journal %1 to %2.xlsx").arg(from, to));
    const std::vector<RecordedRequest> sent = accounting_.requestsTo("/reports/journal/export.xlsx");
    ASSERT_EQ(sent.size(), 1u);
    // The export carries the month and the kind but no page or pageSize: the sheet is not cut to
    // the 50 rows on screen.
    EXPECT_EQ(sent[0].target.substr(sent[0].target.find('?') + 1),
              "lang=en&from=" + thisMonth() + "&to=" + monthEnd(thisMonth()) + "&sourceType=MANUAL");

    // Another export still being made: a 409 without a code says so.
    accounting_.refuseNext("/reports/journal/export.xlsx", 409, "");
    click(QStringLiteral("report-export-journal"));
    ASSERT_TRUE(waitUntil([this] {
        return textOf(QStringLiteral("report-export-message")) == u"Another export is running. Try again in a moment.";
    }));
}

TEST_F(JournalList, AnAnswerThatArrivesAfterTheLoginChangedIsDropped) {
    signInOwner();
    // Keeps the first list request unanswered while the login changes underneath it.
    accounting_.holdNextReply("/journal");
    open(QStringLiteral("/accounting/journal"));
    ASSERT_TRUE(waitUntil([this] { return accounting_.requestsTo("/journal").size() == 1; }));
    journal_.addEntry(manualEntry("m1", thisMonth()));
    // Signing in as the same owner still counts as a new login: the page asks again and gets its
    // own answer, with m1 in it.
    session_.signIn(login(FakeHumanService::kOwnerName, FakeHumanService::kOwnerPassword));
    settle();
    ASSERT_TRUE(waitFor(QStringLiteral("journal-row-JE-m1")));
    cloud_.releaseHeld();
    // A full round trip after the release gives the held reply time to arrive before the checks,
    // which would otherwise pass too early.
    runTask(AccountingHttp(client_, session_.login()).get("/settings"));
    settle();
    EXPECT_EQ(view_->findChildren<QWidget*>(QStringLiteral("journal-screen")).size(), 1);
    EXPECT_TRUE(shows(QStringLiteral("journal-row-JE-m1")));
}

}  // namespace
}  // namespace tovera::test
