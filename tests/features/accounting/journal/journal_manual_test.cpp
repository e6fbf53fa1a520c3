#include <QAbstractButton>
#include <QLineEdit>

#include <algorithm>
#include <functional>

#include "features/accounting/journal/journal_fixture.h"
#include "features/accounting/journal/journal_lost_post.h"
#include "support/pending_layouts.h"
#include "ui/design/text_view.h"

namespace tovera::test {
namespace {

// The rent entry sent: 250 from the drawer, the second line on a branch with a note.
SentManualEntry sentRent() {
    return {.requestId = "r-1",
            .date = "2026-03-02",
            .narration = "Rent for the month",
            .lines = {{.accountCode = "5110", .debit = "250"},
                      {.accountCode = "1110", .credit = "250", .branchId = "b-1", .memo = " March "}},
            .branchNames = {std::nullopt, "Dokki"}};
}

JournalEntrySummary rentRow() {
    return {.id = "e-1", .number = "JE-1001", .entryDate = "2026-03-02", .sourceType = "MANUAL",
            .narration = "Rent for the month", .status = "POSTED", .totalDebit = "250.0000"};
}

TEST(ManualLostPost, ARowIsReadFurtherOnlyWithThePostsDateDescriptionAndTotal) {
    struct Case {
        const char* name;
        std::function<void(EchoedEntry&)> change;
        RowVerdict verdict;
    };
    const Case cases[] = {
        {"alike", [](EchoedEntry&) {}, RowVerdict::readItsLines},
        {"its own request id", [](EchoedEntry& row) { row.requestId = "r-1"; }, RowVerdict::thisPost},
        {"another request id", [](EchoedEntry& row) { row.requestId = "r-2"; }, RowVerdict::notThisPost},
        {"another day", [](EchoedEntry& row) { row.summary.entryDate = "2026-03-03"; }, RowVerdict::notThisPost},
        {"another description", [](EchoedEntry& row) { row.summary.narration = "Rent"; }, RowVerdict::notThisPost},
        {"no description", [](EchoedEntry& row) { row.summary.narration.reset(); }, RowVerdict::notThisPost},
        {"another total", [](EchoedEntry& row) { row.summary.totalDebit = "250.0001"; }, RowVerdict::notThisPost},
        {"not manual", [](EchoedEntry& row) { row.summary.sourceType = "SALE"; }, RowVerdict::notThisPost},
    };
    for (const Case& c : cases) {
        EchoedEntry row{.summary = rentRow()};
        c.change(row);
        EXPECT_EQ(judgeRow(row, sentRent()), c.verdict) << c.name;
    }
}

TEST(ManualLostPost, AnEntrysLinesAreTheLinesSentInEveryPart) {
    const auto rentLines = [] {
        return std::vector<JournalLine>{
            {.lineNo = 2, .accountCode = "1110", .branchName = "Dokki", .debit = "0.0000", .credit = "250.0000", .memo = "March"},
            {.lineNo = 1, .accountCode = "5110", .debit = "250.0000"}};
    };
    struct Case {
        const char* name;
        std::function<void(std::vector<JournalLine>&)> change;
        bool same;
    };
    const Case cases[] = {
        {"alike, in line order, amounts at any scale", [](std::vector<JournalLine>&) {}, true},
        {"another account", [](std::vector<JournalLine>& lines) { lines[1].accountCode = "5120"; }, false},
        {"another amount", [](std::vector<JournalLine>& lines) { lines[0].credit = "25"; }, false},
        {"the sides swapped", [](std::vector<JournalLine>& lines) { std::swap(lines[0].debit, lines[0].credit); }, false},
        {"another note", [](std::vector<JournalLine>& lines) { lines[0].memo = "April"; }, false},
        {"no note", [](std::vector<JournalLine>& lines) { lines[0].memo.reset(); }, false},
        {"a note on the line sent without", [](std::vector<JournalLine>& lines) { lines[1].memo = "x"; }, false},
        {"another branch", [](std::vector<JournalLine>& lines) { lines[0].branchName = "Giza"; }, false},
        {"a branch on the line for all", [](std::vector<JournalLine>& lines) { lines[1].branchName = "Dokki"; }, false},
        {"a line more", [](std::vector<JournalLine>& lines) { lines.push_back({.lineNo = 3, .accountCode = "5110"}); }, false},
        {"a line less", [](std::vector<JournalLine>& lines) { lines.pop_back(); }, false},
    };
    for (const Case& c : cases) {
        JournalEntry entry{.id = "e-1", .lines = rentLines()};
        c.change(entry.lines);
        EXPECT_EQ(sameLines(entry, sentRent()), c.same) << c.name;
    }
}

class ManualEntry : public JournalFixture {
protected:
    // The form as it is drawn: shown, then laid out. The headings take their fields' widths once the
    // fields are placed, so their row is placed on a later pass that may still wait when the panel shows.
    void openForm() {
        open(QStringLiteral("/accounting/journal/new"));
        ASSERT_TRUE(waitFor(QStringLiteral("manual-panel")));
        layOutPending();
    }
    std::size_t posts() const { return accounting_.requestsTo("/journal/manual").size(); }
    // The rent entry as the service keeps it, dated this month: `lines` as they would be posted.
    Json rentEntry(const std::string& id, const std::string& number, Json lines) const {
        return {{"id", id},           {"number", number},     {"entryDate", thisMonth()},       {"sourceType", "MANUAL"},
                {"status", "POSTED"}, {"narration", "Rent for the month"}, {"totalDebit", "250.0000"}, {"lines", std::move(lines)}};
    }
    static Json rentLines() {
        return Json::array({{{"lineNo", 1}, {"accountCode", "5110"}, {"debit", "250.0000"}},
                            {{"lineNo", 2}, {"accountCode", "1110"}, {"credit", "250.0000"}}});
    }
    // The balanced rent entry posted with its reply lost, until the journal
    // was read for it; `meanwhile` runs once the day's entries alike were
    // noted and before the post goes out.
    void postWithItsReplyLost(const std::function<void()>& meanwhile = {}) {
        signInOwner();
        openForm();
        typeBalancedEntry();
        accounting_.loseNextReply("/journal/manual");
        if (meanwhile) accounting_.holdNextReply("/journal");
        click(QStringLiteral("manual-post"));
        if (meanwhile) {
            ASSERT_TRUE(waitUntil([this] { return accounting_.requestsTo("/journal").size() == 1; }));
            meanwhile();
            cloud_.releaseHeld();
        }
        // Until the reading ends, whatever it finds.
        ASSERT_TRUE(waitUntil([this] {
            const QString said = textOf(QStringLiteral("manual-unconfirmed"));
            return !said.isEmpty() && !said.startsWith(u"Reading the journal");
        }));
    }
    // Read for and not found surely: the outcome is not known, and Post stays off for it. What
    // follows opens the journal from it, so it stops here when the page says otherwise.
    void postWithItsReplyLostAndNotKnown(const std::function<void()>& meanwhile = {}) {
        ASSERT_NO_FATAL_FAILURE(postWithItsReplyLost(meanwhile));
        ASSERT_EQ(textOf(QStringLiteral("manual-unconfirmed")),
                  u"Whether it was posted is not known: no entry of that day in the journal is surely this one. Check the journal before you post it again.");
        EXPECT_FALSE(enabled(QStringLiteral("manual-post")));
        EXPECT_FALSE(shows(QStringLiteral("manual-open-posted")));
        ASSERT_TRUE(shows(QStringLiteral("manual-open-journal")));
    }
    // Back on the journal, the entry posted again: taken this time, with its reply lost.
    void postAgainTakenWithItsReplyLost() {
        journal_.setCustomMode(true);
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("manual-open-journal")));
        ASSERT_TRUE(waitUntil([this] { return router_->location() == u"/accounting/journal"; }));
        ASSERT_NO_FATAL_FAILURE(openForm());
        typeBalancedEntry();
        accounting_.loseNextReply("/journal/manual");
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("manual-post")));
        ASSERT_TRUE(waitFor(QStringLiteral("manual-open-posted")));
    }
    // A balanced entry posted, refused by the service, with the refusal lost.
    void postRefusedWithItsReplyLost(const std::function<void()>& meanwhile = {}) {
        journal_.setCustomMode(false);
        ASSERT_NO_FATAL_FAILURE(postWithItsReplyLostAndNotKnown(meanwhile));
        EXPECT_EQ(posts(), 1u);
    }
    // The rent entry with the drawer's line on the bank instead.
    Json rentFromTheBank(const std::string& id, const std::string& number) const {
        return rentEntry(id, number, Json::array({{{"lineNo", 1}, {"accountCode", "5110"}, {"debit", "250"}},
                                                  {{"lineNo", 2}, {"accountCode", "1120"}, {"credit", "250"}}}));
    }
};

TEST_F(ManualEntry, ABalancedEntryPostsOnceAndOpensTheNewEntry) {
    signInOwner();
    openForm();
    // Both reads went out together, with no query for the chart.
    EXPECT_EQ(accounting_.requestsTo("/accounts").at(0).target, "/api/v1/accounting/accounts");
    EXPECT_EQ(accounting_.requestsTo("/periods").size(), 1u);
    EXPECT_EQ(textOf(QStringLiteral("manual-why")), u"Post is off: Type the date (YYYY-MM-DD).");
    // Nothing typed is not yet unbalanced.
    EXPECT_EQ(textOf(QStringLiteral("manual-balance-label")), u"No amounts yet");
    EXPECT_FALSE(enabled(QStringLiteral("manual-post")));
    // Only leaves past level 2 that take manual entries are offered.
    auto* account = find<QComboBox>(QStringLiteral("manual-account-0"));
    ASSERT_NE(account, nullptr);
    QStringList offered;
    for (int at = 0; at < account->count(); ++at) offered << account->itemText(at);
    EXPECT_EQ(offered, (QStringList{QStringLiteral("1110 Cash in drawer"), QStringLiteral("1120 Bank"), QStringLiteral("5110 Rent")}));

    typeBalancedEntry(QStringLiteral("250"));
    type(QStringLiteral("manual-credit-1"), QStringLiteral("250.0000"));
    type(QStringLiteral("manual-memo-1"), QStringLiteral("  March  "));
    EXPECT_EQ(textOf(QStringLiteral("manual-why")), u"Post is on because debits equal credits and every line has an account.");
    EXPECT_EQ(textOf(QStringLiteral("manual-balance-label")), u"Debits = credits = EGP\u00A0250.00");
    ASSERT_TRUE(enabled(QStringLiteral("manual-post")));
    click(QStringLiteral("manual-post"));
    ASSERT_TRUE(waitUntil([this] { return router_->location() != u"/accounting/journal/new"; }));
    ASSERT_EQ(posts(), 1u);
    const Json body = *objectBody(accounting_.requestsTo("/journal/manual")[0]);
    EXPECT_EQ(body["date"], thisMonth());
    EXPECT_EQ(body["narration"], "Rent for the month");
    EXPECT_EQ(body["lines"][0], (Json{{"accountCode", "5110"}, {"debit", "250"}}));
    EXPECT_EQ(body["lines"][1], (Json{{"accountCode", "1110"}, {"credit", "250.0000"}, {"memo", "March"}}));
    const std::string id = journal_.entries().back()["id"];
    EXPECT_EQ(router_->location(), QStringLiteral("/accounting/journal/") + QString::fromStdString(id));
    ASSERT_TRUE(waitFor(QStringLiteral("entry-reverse")));
}

TEST_F(ManualEntry, AnUnbalancedEntryIsNeverSent) {
    signInOwner();
    openForm();
    typeBalancedEntry(QStringLiteral("250"));
    type(QStringLiteral("manual-credit-1"), QStringLiteral("240"));
    EXPECT_EQ(textOf(QStringLiteral("manual-why")), u"Post is off: debits EGP\u00A0250.00 and credits EGP\u00A0240.00 are not equal.");
    EXPECT_EQ(textOf(QStringLiteral("manual-balance-label")), u"Debits EGP\u00A0250.00 ≠ credits EGP\u00A0240.00");
    EXPECT_FALSE(enabled(QStringLiteral("manual-post")));
    click(QStringLiteral("manual-post"));
    EXPECT_EQ(posts(), 0u);
}

TEST_F(ManualEntry, RowsComeAndGoBetweenTwoAndTwoHundred) {
    signInOwner();
    openForm();
    EXPECT_EQ(find(QStringLiteral("manual-remove-0")), nullptr);
    type(QStringLiteral("manual-debit-1"), QStringLiteral("7"));
    click(QStringLiteral("manual-add-line"));
    ASSERT_TRUE(waitFor(QStringLiteral("manual-account-2")));
    // What was typed stays when the rows are laid out again.
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("manual-debit-1"))->text(), u"7");
    for (int row = 0; row < 3; ++row) EXPECT_TRUE(shows(QStringLiteral("manual-remove-%1").arg(row)));
    click(QStringLiteral("manual-remove-0"));
    EXPECT_EQ(find(QStringLiteral("manual-account-2")), nullptr);
    EXPECT_EQ(find(QStringLiteral("manual-remove-0")), nullptr);
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("manual-debit-0"))->text(), u"7");
    for (int rows = 2; rows < 200; ++rows) find<QAbstractButton>(QStringLiteral("manual-add-line"))->click();
    settle();
    EXPECT_TRUE(shows(QStringLiteral("manual-account-199")));
    EXPECT_FALSE(enabled(QStringLiteral("manual-add-line")));
}

TEST_F(ManualEntry, EachColumnsHeadingStandsOverItsFields) {
    signInOwner();
    openForm();
    // The accounts' long names widen their fields; the headings follow.
    for (const auto& [heading, field] : {std::pair{u"Account", "manual-account-0"}, {u"Branch", "manual-branch-0"},
                                         {u"Note", "manual-memo-0"}, {u"Debit", "manual-debit-0"}, {u"Credit", "manual-credit-0"}}) {
        const QList<TextView*> texts = find(QStringLiteral("manual-panel"))->findChildren<TextView*>();
        const auto shown = std::ranges::find_if(texts, [&](const TextView* view) { return view->text() == heading; });
        ASSERT_NE(shown, texts.end()) << field;
        const QWidget* under = find(QString::fromLatin1(field));
        ASSERT_NE(under, nullptr) << field;
        EXPECT_EQ((*shown)->mapTo(view_.get(), QPoint()).x(), under->mapTo(view_.get(), QPoint()).x()) << field;
        EXPECT_EQ((*shown)->width(), under->width()) << field;
    }
}

TEST_F(ManualEntry, ALockedMonthKeepsPostOff) {
    journal_.setPeriods({{{"month", thisMonth()}, {"status", "LOCKED"}}});
    signInOwner();
    openForm();
    typeBalancedEntry();
    EXPECT_EQ(textOf(QStringLiteral("manual-why")), QStringLiteral("Post is off: %1 is locked: choose a date in an open month.").arg(monthWords()));
    EXPECT_FALSE(enabled(QStringLiteral("manual-post")));
}

TEST_F(ManualEntry, TheServicesRefusalsAreWordedUnderPost) {
    signInOwner();
    openForm();
    typeBalancedEntry();
    struct Case {
        int status;
        const char* code;
        const char* words;
    };
    for (const Case& c : {Case{422, "UNBALANCED", "Debits and credits must be equal."},
                          Case{409, "MONTH_LOCKED", "This month is locked. Nothing can be dated in it."},
                          Case{409, "CUSTOM_MODE_ONLY", "This works in Custom mode only. Change the mode in Settings."}}) {
        accounting_.refuseNext("/journal/manual", c.status, c.code);
        click(QStringLiteral("manual-post"));
        ASSERT_TRUE(waitUntil([this, &c] { return textOf(QStringLiteral("submit-failure")) == QString::fromUtf8(c.words); })) << c.code;
        // The form stays as typed and may be sent again.
        EXPECT_TRUE(enabled(QStringLiteral("manual-post")));
        EXPECT_EQ(router_->location(), u"/accounting/journal/new");
    }
    // The fake's own rule, with no scripted refusal.
    journal_.setCustomMode(false);
    click(QStringLiteral("manual-post"));
    ASSERT_TRUE(waitUntil([this] {
        return textOf(QStringLiteral("submit-failure")) == u"This works in Custom mode only. Change the mode in Settings.";
    }));
    EXPECT_TRUE(journal_.entries().empty());
}

TEST_F(ManualEntry, ALostReplyIsNotSentAgainAndTheJournalSaysItWasPosted) {
    // The day already holds another entry, listed before the new one.
    journal_.addEntry(rentEntry("earlier", "JE-0900", rentLines()));
    signInOwner();
    openForm();
    typeBalancedEntry(QStringLiteral("300"));
    accounting_.loseNextReply("/journal/manual");
    click(QStringLiteral("manual-post"));
    ASSERT_TRUE(waitFor(QStringLiteral("manual-open-posted")));
    EXPECT_EQ(textOf(QStringLiteral("submit-failure")), u"We could not confirm this was saved. Check the journal before trying again.");
    const std::string number = journal_.entries().back()["number"];
    EXPECT_EQ(textOf(QStringLiteral("manual-unconfirmed")),
              QStringLiteral("It was posted: the journal shows it as entry %1.").arg(QString::fromStdString(number)));
    // The day's manual entries are read before the post and again after, and the one like it has its lines read too.
    const std::vector<RecordedRequest> reads = accounting_.requestsTo("/journal");
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[0].target, reads[1].target);
    EXPECT_EQ(lastJournalQuery(), "from=" + thisMonth() + "&to=" + thisMonth() + "&sourceType=MANUAL&page=1&pageSize=50");
    const std::string id = journal_.entries().back()["id"];
    EXPECT_EQ(accounting_.requestsTo("/journal/" + id).size(), 1u);
    EXPECT_TRUE(accounting_.requestsTo("/journal/earlier").empty());
    EXPECT_FALSE(enabled(QStringLiteral("manual-post")));
    click(QStringLiteral("manual-post"));
    EXPECT_EQ(posts(), 1u);
    click(QStringLiteral("manual-open-posted"));
    settle();
    EXPECT_EQ(router_->location(), QStringLiteral("/accounting/journal/") + QString::fromStdString(id));
}

// The service ignores the request id it is sent: the day's other entries are
// never taken for this one, and Post stays off for the same entry until the
// user has looked; another entry may still be posted.
TEST_F(ManualEntry, AnUnconfirmedPostThatDidNotLandIsNotKnownAndKeepsPostOffForThatEntry) {
    journal_.addEntry(rentEntry("other", "JE-0800", Json::array({{{"lineNo", 1}, {"accountCode", "5110"}, {"debit", "90"}},
                                                                  {{"lineNo", 2}, {"accountCode", "1120"}, {"credit", "90"}}})));
    ASSERT_NO_FATAL_FAILURE(postRefusedWithItsReplyLost());
    type(QStringLiteral("manual-narration"), QStringLiteral("Rent for April"));
    ASSERT_TRUE(enabled(QStringLiteral("manual-post")));
    // That other entry refused in its turn, Post stays on for it and off for the first.
    accounting_.refuseNext("/journal/manual", 409, "MONTH_LOCKED");
    click(QStringLiteral("manual-post"));
    ASSERT_TRUE(waitUntil([this] { return textOf(QStringLiteral("submit-failure")) == u"This month is locked. Nothing can be dated in it."; }));
    EXPECT_TRUE(enabled(QStringLiteral("manual-post")));
    EXPECT_TRUE(shows(QStringLiteral("manual-why")));
    type(QStringLiteral("manual-narration"), QStringLiteral("Rent for the month"));
    EXPECT_FALSE(enabled(QStringLiteral("manual-post")));
    EXPECT_FALSE(shows(QStringLiteral("manual-why"))) << "a held post's line says Post is on";
    click(QStringLiteral("manual-open-journal"));
    ASSERT_TRUE(waitUntil([this] { return router_->location() == u"/accounting/journal"; }));
}

TEST_F(ManualEntry, AnEntryEditedWhileItsPostWasOnTheWayIsSettledByWhatWasSent) {
    signInOwner();
    openForm();
    typeBalancedEntry();
    accounting_.loseNextReply("/journal/manual");
    // The post goes out; the description is changed before any answer could come.
    find<QAbstractButton>(QStringLiteral("manual-post"))->click();
    find<QLineEdit>(QStringLiteral("manual-narration"))->setText(QStringLiteral("Rent for April"));
    ASSERT_TRUE(waitFor(QStringLiteral("manual-open-posted")));
    const std::string number = journal_.entries().back()["number"];
    EXPECT_EQ(textOf(QStringLiteral("manual-unconfirmed")),
              QStringLiteral("It was posted: the journal shows it as entry %1.").arg(QString::fromStdString(number)));
    EXPECT_EQ(journal_.entries().back()["narration"], "Rent for the month");
    EXPECT_FALSE(enabled(QStringLiteral("manual-post")));
    EXPECT_EQ(posts(), 1u);
}

// An entry of the same day, description and total made while the post was on
// its way is read, and its lines tell it is not this one.
TEST_F(ManualEntry, ARefusedPostIsNotTakenForAnEntryOfTheSameDayDescriptionAndTotal) {
    journal_.addEntry(rentEntry("earlier", "JE-0900", Json::array()));
    ASSERT_NO_FATAL_FAILURE(postRefusedWithItsReplyLost([this] { journal_.addEntry(rentFromTheBank("twin", "JE-0901")); }));
    EXPECT_EQ(accounting_.requestsTo("/journal/twin").size(), 1u);
    EXPECT_TRUE(accounting_.requestsTo("/journal/earlier").empty()) << "it was there before the post";
}

// An entry exactly like the post that was in the journal before it went out
// is never taken for it: refused, the outcome is not known; taken, the new one is found.
TEST_F(ManualEntry, AnEarlierEntryExactlyLikeThePostIsNeverTakenForIt) {
    journal_.addEntry(rentEntry("earlier", "JE-0900", rentLines()));
    ASSERT_NO_FATAL_FAILURE(postRefusedWithItsReplyLost());
    EXPECT_EQ(journal_.entries().size(), 1u);

    ASSERT_NO_FATAL_FAILURE(postAgainTakenWithItsReplyLost());
    ASSERT_EQ(journal_.entries().size(), 2u);
    EXPECT_EQ(textOf(QStringLiteral("manual-unconfirmed")),
              QStringLiteral("It was posted: the journal shows it as entry %1.").arg(QString::fromStdString(journal_.entries().back()["number"])));
}

// Two entries exactly alike made while the post was on its way: which of them,
// if either, this post made is not known.
TEST_F(ManualEntry, TwoNewEntriesLikeThePostAreNotKnown) {
    ASSERT_NO_FATAL_FAILURE(postWithItsReplyLostAndNotKnown([this] { journal_.addEntry(rentEntry("twin", "JE-0900", rentLines())); }));
    EXPECT_EQ(journal_.entries().size(), 2u);
}

// Where the service lists the request id a post carried, the entry is known by
// it alone: an earlier entry exactly alike is not this one.
TEST_F(ManualEntry, AServiceThatEchoesRequestIdsIsReadByThem) {
    journal_.echoRequestIds(true);
    Json earlier = rentEntry("earlier", "JE-0900", rentLines());
    earlier["requestId"] = "e0000000-0000-4000-8000-000000000001";
    journal_.addEntry(earlier);
    ASSERT_NO_FATAL_FAILURE(postRefusedWithItsReplyLost());
    EXPECT_TRUE(accounting_.requestsTo("/journal/earlier").empty());

    // Taken this time: the entry that echoes its request is found, its twin aside.
    ASSERT_NO_FATAL_FAILURE(postAgainTakenWithItsReplyLost());
    EXPECT_EQ(textOf(QStringLiteral("manual-unconfirmed")),
              QStringLiteral("It was posted: the journal shows it as entry %1.").arg(QString::fromStdString(journal_.entries().back()["number"])));
}

TEST_F(ManualEntry, PostIsOffWhileTheServiceIsAskedAboutALostPost) {
    signInOwner();
    openForm();
    typeBalancedEntry();
    accounting_.loseNextReply("/journal/manual");
    // The reading after the post, not the one before.
    accounting_.holdNextReply("/journal", 1);
    click(QStringLiteral("manual-post"));
    ASSERT_TRUE(waitUntil([this] {
        return textOf(QStringLiteral("manual-unconfirmed")) == u"Reading the journal to see whether this entry was posted…";
    }));
    EXPECT_FALSE(enabled(QStringLiteral("manual-post")));
    click(QStringLiteral("manual-post"));
    EXPECT_EQ(posts(), 1u);
    cloud_.releaseHeld();
    ASSERT_TRUE(waitFor(QStringLiteral("manual-open-posted")));
    EXPECT_FALSE(enabled(QStringLiteral("manual-post")));
}

TEST_F(ManualEntry, TheSameEntrySentAgainKeepsItsRequestAndAnEditedOneGetsANewOne) {
    signInOwner();
    openForm();
    typeBalancedEntry();
    const auto post = [this] {
        EXPECT_TRUE(enabled(QStringLiteral("manual-post")));
        click(QStringLiteral("manual-post"));
    };
    const auto refusedPost = [this, &post] {
        accounting_.refuseNext("/journal/manual", 409, "MONTH_LOCKED");
        const std::size_t before = posts();
        post();
        // The last refusal's words stay in the hidden line while the post is on its way: only its own answer shows them.
        EXPECT_TRUE(waitUntil([this, before] { return posts() > before && shows(QStringLiteral("submit-failure")); }));
        return objectBody(accounting_.requestsTo("/journal/manual").back())->value("requestId", "");
    };
    const std::string first = refusedPost();
    EXPECT_EQ(refusedPost(), first);
    type(QStringLiteral("manual-narration"), QStringLiteral("Rent for April"));
    const std::string edited = refusedPost();
    EXPECT_NE(edited, first);
    // Taken at last, it is posted once under the request it went out with.
    post();
    ASSERT_TRUE(waitUntil([this] { return router_->location() != u"/accounting/journal/new"; }));
    EXPECT_EQ(objectBody(accounting_.requestsTo("/journal/manual").back())->value("requestId", ""), edited);
    EXPECT_EQ(journal_.entries().size(), 1u);
}

TEST_F(ManualEntry, AnEntryEditedWhileItsPostWasOnTheWayMayBePostedAsEditedOnceRefused) {
    signInOwner();
    openForm();
    typeBalancedEntry();
    accounting_.refuseNext("/journal/manual", 409, "MONTH_LOCKED");
    // The post goes out; the description is changed before any answer could come.
    find<QAbstractButton>(QStringLiteral("manual-post"))->click();
    find<QLineEdit>(QStringLiteral("manual-narration"))->setText(QStringLiteral("Rent for April"));
    ASSERT_TRUE(waitFor(QStringLiteral("submit-failure")));
    settle();
    EXPECT_EQ(textOf(QStringLiteral("manual-why")), u"Post is on because debits equal credits and every line has an account.");
    ASSERT_TRUE(enabled(QStringLiteral("manual-post")));
    click(QStringLiteral("manual-post"));
    ASSERT_TRUE(waitUntil([this] { return router_->location() != u"/accounting/journal/new"; }));
    ASSERT_EQ(posts(), 2u);
    EXPECT_EQ((*objectBody(accounting_.requestsTo("/journal/manual")[1]))["narration"], "Rent for April");
}

TEST_F(ManualEntry, OnlyCustomModeAndThePostRightGetTheForm) {
    setMode("AUTOMATIC");
    signInOwner();
    open(QStringLiteral("/accounting/journal/new"));
    ASSERT_TRUE(waitFor(QStringLiteral("manual-custom-only")));
    EXPECT_EQ(textOf(QStringLiteral("accounting-state-title")), u"New entries by hand need Custom mode");
    EXPECT_TRUE(accounting_.requestsTo("/accounts").empty());

    setMode("CUSTOM");
    signInStaff({"accounting"});
    open(QStringLiteral("/accounting/journal/new"));
    ASSERT_TRUE(waitFor(QStringLiteral("manual-custom-only")));
    EXPECT_EQ(textOf(QStringLiteral("accounting-state-title")), u"Your user account does not post entries");
    EXPECT_TRUE(shows(QStringLiteral("accounting-needs-post")));
}

TEST_F(ManualEntry, AStaffUserPutsEveryLineOnOneOfTheirBranches) {
    signInStaff({"accounting", "accounting_post"});
    openForm();
    auto* branch = find<QComboBox>(QStringLiteral("manual-branch-0"));
    ASSERT_NE(branch, nullptr);
    EXPECT_EQ(branch->findText(QStringLiteral("All branches")), -1);
    typeBalancedEntry();
    EXPECT_EQ(textOf(QStringLiteral("manual-why")), u"Post is off: line 1 needs one of your branches.");
    pick(QStringLiteral("manual-branch-0"), 0);
    pick(QStringLiteral("manual-branch-1"), 0);
    EXPECT_TRUE(enabled(QStringLiteral("manual-post")));
}

}  // namespace
}  // namespace tovera::test
