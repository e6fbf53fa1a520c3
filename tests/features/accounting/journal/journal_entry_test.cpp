/*
 * Checks the page of a single journal entry: what it shows, when it offers a reversal, and how the
 * reverse dialog copes when the service accepts, refuses, answers late or is not heard from. A
 * test puts entries into the fake journal, signs in, opens the entry by its id and reads the
 * widgets by name. A confirmed reversal goes out to /journal/<id>/reverse and leads to the new
 * entry's page; if the dialog was closed or the answer was lost, the page reads the original entry
 * again instead. The recorded requests show which of these happened.
 */
#include <QAbstractButton>

#include "features/accounting/journal/journal_fixture.h"
#include "ui/controls/list_item_card.h"
#include "ui/controls/tv_table.h"

namespace tovera::test {
namespace {

// An empty amount leaves its key out, while "0.0000" is sent as written, so a test can choose
// between a missing side and a zero one. The account id follows from the code: "5110" becomes
// "acc-5110". Without a branch the line has no branch key at all.
Json line(int no, const std::string& code, const char* debit, const char* credit, Json branch = nullptr) {
    Json kept = {{"lineNo", no}, {"accountId", "acc-" + code}, {"accountCode", code}, {"accountName", "Account " + code}};
    if (*debit) kept["debit"] = debit;
    if (*credit) kept["credit"] = credit;
    if (!branch.is_null()) kept["branch"] = branch;
    return kept;
}

class JournalEntryPage : public JournalFixture {
protected:
    // By default a posted entry of 100 on each side, dated the first of this month and numbered
    // from its id, so "bill" becomes "JE-bill". extra replaces whole top-level keys: new "lines"
    // take the place of both default lines, while totalDebit stays at 100 unless it is given too.
    Json entry(const std::string& id, const std::string& type, Json extra = Json::object()) {
        Json kept = {{"id", id},
                     {"number", "JE-" + id},
                     {"entryDate", thisMonth()},
                     {"sourceType", type},
                     {"status", "POSTED"},
                     {"totalDebit", "100.0000"},
                     {"lines", Json::array({line(1, "5110", "100.0000", ""), line(2, "1110", "", "100.0000")})}};
        kept.update(extra);
        journal_.addEntry(kept);
        return kept;
    }
    // Waits for the entry's own panel, so what follows does not read a page that is still loading.
    void openEntry(const std::string& id) {
        open(QStringLiteral("/accounting/journal/") + QString::fromStdString(id));
        ASSERT_TRUE(waitFor(QStringLiteral("entry-about")));
    }
};

TEST_F(JournalEntryPage, AnEntryIdTypedInTheAddressNamesOneEntryAndNoOtherPath) {
    signInOwner();
    open(QStringLiteral("/accounting/journal/x%2F..%2Fsettings"));
    // The slashes must stay encoded, keeping the id one path segment. Decoded, "x/../settings"
    // would climb out of the journal and name another resource.
    ASSERT_TRUE(waitUntil([this] { return !accounting_.requestsTo("/journal/x%2F..%2Fsettings").empty(); }));
    EXPECT_TRUE(accounting_.requestsTo("/journal/x/../settings").empty());
}

TEST_F(JournalEntryPage, TheReverseButtonShowsOnlyForAPostedEntryNotYetReversed) {
    entry("manual", "MANUAL");
    entry("expense", "EXPENSE", {{"sourceId", "x1"}, {"sourceRef", "EXP-7"}});
    entry("draft", "MANUAL", {{"status", "DRAFT"}});
    // This entry names "manual" as its source, yet "manual" itself has no reversedBy and still
    // offers the button: an entry is judged by its own fields.
    entry("reversal", "REVERSAL", {{"sourceId", "manual"}});
    entry("close", "YEAR_CLOSE");
    entry("reversed", "MANUAL", {{"reversedBy", "reversal"}});
    signInOwner();
    // "reversed" must stay last, because the checks after the loop read the page it leaves open.
    for (const auto& [id, shown] : std::vector<std::pair<std::string, bool>>{
             {"manual", true}, {"expense", true}, {"draft", false}, {"reversal", false}, {"close", false}, {"reversed", false}}) {
        SCOPED_TRACE(id);
        openEntry(id);
        EXPECT_EQ(shows(QStringLiteral("entry-reverse")), shown);
    }
    // A reversed entry says so and leads to its reversal.
    EXPECT_EQ(textOf(QStringLiteral("entry-status")), u"Reversed");
    EXPECT_TRUE(shows(QStringLiteral("entry-open-reversal")));

    // The same entry offered the button to the owner, so here only the missing right to post can
    // hide it.
    signInStaff({"accounting"});
    openEntry("manual");
    EXPECT_FALSE(shows(QStringLiteral("entry-reverse")));
    EXPECT_TRUE(shows(QStringLiteral("accounting-needs-post")));
}

TEST_F(JournalEntryPage, ShowsItsLinesTotalsBranchesAndDocument) {
    const Json downtown = {{"id", "b1"}, {"name", "Downtown"}};
    const Json uptown = {{"id", "b2"}, {"name", "Uptown"}};
    // The debits are 60 + 40 = 100 against a credit of 90, so the two totals differ and one cannot
    // pass for the other. Downtown stands on two lines and Uptown on one.
    entry("bill", "SUPPLIER_BILL",
          {{"sourceId", "bill-4"},
           {"sourceRef", "BILL-4"},
           {"referenceDate", thisMonth() == today_ ? thisMonth() : today_},
           {"lines", Json::array({line(1, "5110", "60.0000", "", downtown), line(2, "5120", "40.0000", "", uptown),
                                  line(3, "2110", "", "90.0000", downtown)})}});
    signInOwner();
    openEntry("bill");
    EXPECT_EQ(textOf(QStringLiteral("entry-title")), u"JE-bill · Supplier bill");
    // The row's spoken text holds both totals in one string, so one lookup covers the two columns.
    const QString total = find<TvTableRowView>(QStringLiteral("entry-total"))->spokenText();
    EXPECT_TRUE(total.contains(u"EGP\u00A0100.00") && total.contains(u"EGP\u00A090.00")) << total.toStdString();
    EXPECT_TRUE(find(QStringLiteral("entry-lines"))->findChildren<TextView*>().size() > 0);
    // The subtitle is not looked up by a name of its own, so every text in the panel is compared
    // with the full sentence.
    bool subtitle = false;
    for (TextView* view : find(QStringLiteral("entry-lines"))->findChildren<TextView*>()) {
        subtitle |= view->text() == u"Debits EGP\u00A0100.00 and credits EGP\u00A090.00 on the lines you can see";
    }
    EXPECT_TRUE(subtitle);
    // Downtown is named once although two lines carry it. The names are joined with the Arabic
    // comma U+060C, in English too, so an ordinary comma would not match.
    bool branches = false;
    for (TextView* view : find(QStringLiteral("entry-about"))->findChildren<TextView*>()) branches |= view->text() == u"Downtown، Uptown";
    EXPECT_TRUE(branches);
    // The bill's page stands: the way there is on.
    ASSERT_TRUE(shows(QStringLiteral("entry-open-document")));
    EXPECT_TRUE(find(QStringLiteral("entry-open-document"))->isEnabled());
    // Comes last because the tap leaves the entry for the ledger of the line's account.
    find<TvTableRowView>(QStringLiteral("entry-line-1"))->tap();
    settle();
    EXPECT_EQ(router_->location(), u"/accounting/chart/acc-5110/ledger");
}

TEST_F(JournalEntryPage, ADayInTheEntrysWordsReadsAsTheDateColumnWritesIt) {
    // An entry with a narration shows it in the title, where the bill above, having none, shows
    // its kind. The ISO day inside the words is rewritten, and the words around it stay.
    entry("sales", "SALES_DAY", {{"narration", "Sales of 2026-03-05"}});
    signInOwner();
    openEntry("sales");
    EXPECT_EQ(textOf(QStringLiteral("entry-title")), u"JE-sales · Sales of 5 Mar 2026");
}

TEST_F(JournalEntryPage, OnANarrowPageALineWithACreditReadsCredit) {
    // The second line has a debit that is present but zero. Its side must follow from the amount,
    // not from which key exists, or the line would read as a debit.
    entry("manual", "MANUAL", {{"lines", Json::array({line(1, "5110", "100.0000", ""), line(2, "1110", "0.0000", "100.0000")})}});
    signInOwner();
    open(QStringLiteral("/accounting/journal/manual"));
    // At this width the lines are cards, not table rows, and the total row is not built. The
    // resize comes before the wait so that the wait finds the narrow form.
    ASSERT_TRUE(resizeForImage(*view_, QSize(560, 900)));
    ASSERT_TRUE(waitFor(QStringLiteral("entry-line-2")));
    auto* card = find<ListItemCard>(QStringLiteral("entry-line-2"));
    ASSERT_NE(card, nullptr);
    bool credit = false;
    // A line without a branch reads "All branches".
    for (TextView* view : card->findChildren<TextView*>()) credit |= view->text().startsWith(u"Credit · All branches");
    EXPECT_TRUE(credit);
    EXPECT_EQ(find(QStringLiteral("entry-total")), nullptr);
}

TEST_F(JournalEntryPage, AManualEntryIsReversedOnAnOpenDayWithAReason) {
    entry("manual", "MANUAL");
    signInOwner();
    openEntry("manual");
    click(QStringLiteral("entry-reverse"));
    ASSERT_TRUE(waitFor(QStringLiteral("reverse-dialog")));
    ASSERT_TRUE(waitFor(QStringLiteral("reverse-reason")));
    ASSERT_TRUE(waitUntil([this] { return textOf(QStringLiteral("reverse-why")).startsWith(u"Type why"); }));
    EXPECT_FALSE(enabled(QStringLiteral("reverse-confirm")));
    // Well formed but not a real day: February 2000 had 29 days.
    type(QStringLiteral("reverse-date"), QStringLiteral("2000-02-30"));
    EXPECT_TRUE(textOf(QStringLiteral("reverse-why")).startsWith(u"Not a date"));
    type(QStringLiteral("reverse-date"), QString::fromStdString(today_));
    // Blanks alone are not a reason, so confirm stays off.
    type(QStringLiteral("reverse-reason"), QStringLiteral("   "));
    EXPECT_FALSE(enabled(QStringLiteral("reverse-confirm")));
    type(QStringLiteral("reverse-reason"), QStringLiteral("  Typed twice  "));
    // The hint goes away once nothing is missing, at the same moment confirm becomes usable.
    EXPECT_FALSE(shows(QStringLiteral("reverse-why")));
    ASSERT_TRUE(enabled(QStringLiteral("reverse-confirm")));
    click(QStringLiteral("reverse-confirm"));
    ASSERT_TRUE(waitUntil([this] { return router_->location() != u"/accounting/journal/manual"; }));
    const std::vector<RecordedRequest> sent = accounting_.requestsTo("/journal/manual/reverse");
    ASSERT_EQ(sent.size(), 1u);
    // The reason is sent without the blanks typed around it.
    EXPECT_EQ(objectBody(sent[0])->value("reason", ""), "Typed twice");
    // The fake wrote the new entry's id into the original, which gives the address the page should
    // have moved to.
    const std::string reversal = journal_.entry("manual")->value("reversedBy", "");
    EXPECT_EQ(router_->location(), QStringLiteral("/accounting/journal/") + QString::fromStdString(reversal));
    ASSERT_TRUE(waitFor(QStringLiteral("entry-about")));
    EXPECT_EQ(textOf(QStringLiteral("entry-status")), u"Reversal");
}

TEST_F(JournalEntryPage, AReversalAnsweredAfterTheDialogClosedTouchesOnlyThePageWhichShowsIt) {
    entry("manual", "MANUAL");
    signInOwner();
    openEntry("manual");
    click(QStringLiteral("entry-reverse"));
    ASSERT_TRUE(waitFor(QStringLiteral("reverse-reason")));
    ASSERT_TRUE(waitUntil([this] { return textOf(QStringLiteral("reverse-why")).startsWith(u"Type why"); }));
    type(QStringLiteral("reverse-date"), QString::fromStdString(today_));
    type(QStringLiteral("reverse-reason"), QStringLiteral("Typed twice"));
    // Must be set before the click, or the answer would arrive while the dialog is still open.
    accounting_.holdNextReply("/journal/manual/reverse");
    click(QStringLiteral("reverse-confirm"));
    ASSERT_TRUE(waitUntil([this] { return accounting_.requestsTo("/journal/manual/reverse").size() == 1; }));
    // Counted after the request has left and before the dialog closes, so that a higher number can
    // only come from a later read.
    const std::size_t reads = accounting_.requestsTo("/journal/manual").size();
    click(QStringLiteral("reverse-close"));
    ASSERT_TRUE(waitUntil([this] { return find(QStringLiteral("reverse-dialog")) == nullptr; }));
    cloud_.releaseHeld();
    // The reversal was posted: the page the dialog came from reads the entry again and says so.
    ASSERT_TRUE(waitUntil([this, reads] { return accounting_.requestsTo("/journal/manual").size() > reads; }));
    ASSERT_TRUE(waitUntil([this] { return textOf(QStringLiteral("entry-status")) == u"Reversed"; }));
    // With its dialog closed, the late answer does not move the user to the reversal, as it does
    // when the dialog is still open.
    EXPECT_EQ(router_->location(), u"/accounting/journal/manual");
}

TEST_F(JournalEntryPage, AnEntryFromADocumentIsNotReversedHere) {
    entry("bill", "SUPPLIER_BILL", {{"sourceId", "b4"}, {"sourceRef", "BILL-4"}});
    signInOwner();
    openEntry("bill");
    // The button is there for a document's entry too; it is the dialog that explains and keeps
    // confirm off.
    click(QStringLiteral("entry-reverse"));
    ASSERT_TRUE(waitFor(QStringLiteral("reverse-document")));
    EXPECT_EQ(find(QStringLiteral("reverse-reason")), nullptr);
    EXPECT_FALSE(enabled(QStringLiteral("reverse-confirm")));
    // The open months matter only for choosing a date, so they are not asked for when there is
    // nothing to date.
    EXPECT_TRUE(accounting_.requestsTo("/periods").empty());
    bool named = false;
    for (TextView* view : find(QStringLiteral("reverse-document"))->findChildren<TextView*>()) {
        // The document number stands between the isolate marks U+2066 and U+2069, which keep its
        // left-to-right order inside Arabic text. They are part of the compared string.
        named |= view->text() == u"This entry was made from Supplier bill \u2066BILL-4\u2069.";
    }
    EXPECT_TRUE(named);
    click(QStringLiteral("reverse-close"));
    EXPECT_EQ(router_->location(), u"/accounting/journal/bill");
}

TEST_F(JournalEntryPage, ARefusedOrUnconfirmedReversalKeepsTheDialogOpen) {
    entry("manual", "MANUAL");
    journal_.setPeriods({{{"month", thisMonth()}, {"status", "OPEN"}}});
    signInOwner();
    openEntry("manual");
    click(QStringLiteral("entry-reverse"));
    ASSERT_TRUE(waitFor(QStringLiteral("reverse-reason")));
    // Confirm waits for the open months as well as the reason.
    ASSERT_TRUE(waitUntil([this] { return textOf(QStringLiteral("reverse-why")).startsWith(u"Type why"); }));
    // No date is typed here, yet confirm becomes usable below, so the dialog starts with a date it
    // accepts.
    type(QStringLiteral("reverse-reason"), QStringLiteral("Wrong account"));
    struct Case {
        const char* code;
        const char* words;
    };
    // The words depend on the code, not on the status, which is 409 for all three.
    for (const Case& c : {Case{"ALREADY_REVERSED", "This is already reversed."},
                          Case{"REVERSE_THE_DOCUMENT", "Reverse the document this entry came from, not the entry."},
                          Case{"MONTH_LOCKED", "This month is locked. Nothing can be dated in it."}}) {
        accounting_.refuseNext("/journal/manual/reverse", 409, c.code);
        ASSERT_TRUE(enabled(QStringLiteral("reverse-confirm"))) << textOf(QStringLiteral("reverse-why")).toStdString();
        click(QStringLiteral("reverse-confirm"));
        // Waiting for this code's exact words matters, since the words of the refusal before may
        // still be on show right after the click.
        ASSERT_TRUE(waitUntil([this, &c] { return textOf(QStringLiteral("submit-failure")) == QString::fromUtf8(c.words); }))
            << c.code << " " << textOf(QStringLiteral("submit-failure")).toStdString();
        EXPECT_TRUE(shows(QStringLiteral("reverse-dialog")));
    }
    const std::size_t reads = accounting_.requestsTo("/journal/manual").size();
    // The service posts the reversal but the reply is lost. The dialog can only say that the
    // outcome is unknown, and it stays open while the entry behind it is read once more.
    accounting_.loseNextReply("/journal/manual/reverse");
    click(QStringLiteral("reverse-confirm"));
    ASSERT_TRUE(waitUntil([this] {
        return textOf(QStringLiteral("submit-failure")) == u"We could not confirm this was saved. Check the journal before trying again.";
    }));
    // The entry behind the dialog reads again and shows it reversed.
    ASSERT_TRUE(waitUntil([this, reads] { return accounting_.requestsTo("/journal/manual").size() == reads + 1; }));
    EXPECT_TRUE(shows(QStringLiteral("reverse-dialog")));
}

}  // namespace
}  // namespace tovera::test
