#include <QAbstractButton>
#include <QLineEdit>

#include <algorithm>

#include "features/accounting/journal/journal_fixture.h"
#include "ui/design/text_view.h"

namespace tovera::test {
namespace {

class ManualEntry : public JournalFixture {
protected:
    void openForm() {
        open(QStringLiteral("/accounting/journal/new"));
        ASSERT_TRUE(waitFor(QStringLiteral("manual-panel")));
    }
    std::size_t posts() const { return accounting_.requestsTo("/journal/manual").size(); }
    // A balanced entry posted, refused by the service, with the refusal lost: the check
    // that follows finds nothing for this request and arms the form again.
    void postRefusedWithItsReplyLost() {
        signInOwner();
        openForm();
        typeBalancedEntry();
        journal_.setCustomMode(false);
        accounting_.loseNextReply("/journal/manual");
        click(QStringLiteral("manual-post"));
        ASSERT_TRUE(waitUntil([this] {
            return textOf(QStringLiteral("manual-unconfirmed")) == u"It was not posted: the journal of that day does not show it.";
        }));
        EXPECT_TRUE(enabled(QStringLiteral("manual-post")));
        EXPECT_FALSE(shows(QStringLiteral("manual-open-posted")));
    }
};

TEST_F(ManualEntry, ABalancedEntryPostsOnceAndOpensTheNewEntry) {
    signInOwner();
    openForm();
    // Both reads went out together, with no query for the chart.
    EXPECT_EQ(accounting_.requestsTo("/accounts").at(0).target, "/api/v1/accounting/accounts");
    EXPECT_EQ(accounting_.requestsTo("/periods").size(), 1u);
    EXPECT_EQ(textOf(QStringLiteral("manual-why")), u"Post is off: Type the date (YYYY-MM-DD).");
    EXPECT_EQ(textOf(QStringLiteral("manual-balance-label")), u"Debits EGP\u00A00.00 ≠ credits EGP\u00A00.00");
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
    signInOwner();
    openForm();
    typeBalancedEntry();
    accounting_.loseNextReply("/journal/manual");
    click(QStringLiteral("manual-post"));
    ASSERT_TRUE(waitFor(QStringLiteral("manual-open-posted")));
    EXPECT_EQ(textOf(QStringLiteral("submit-failure")), u"We could not confirm this was saved. Check the journal before trying again.");
    const std::string number = journal_.entries().back()["number"];
    EXPECT_EQ(textOf(QStringLiteral("manual-unconfirmed")),
              QStringLiteral("It was posted: the journal shows it as entry %1.").arg(QString::fromStdString(number)));
    // The service is asked for the entry of exactly the request sent.
    const std::string requestId = objectBody(accounting_.requestsTo("/journal/manual")[0])->value("requestId", "");
    ASSERT_FALSE(requestId.empty());
    EXPECT_EQ(lastJournalQuery(), "requestId=" + requestId + "&page=1&pageSize=50");
    EXPECT_FALSE(enabled(QStringLiteral("manual-post")));
    click(QStringLiteral("manual-post"));
    EXPECT_EQ(posts(), 1u);
    click(QStringLiteral("manual-open-posted"));
    settle();
    EXPECT_EQ(router_->location(), QStringLiteral("/accounting/journal/") + QString::fromStdString(journal_.entries().back()["id"]));
}

TEST_F(ManualEntry, AnUnconfirmedPostThatDidNotLandArmsTheFormAgain) {
    // The service refuses it, and that answer is lost.
    postRefusedWithItsReplyLost();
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

TEST_F(ManualEntry, ARefusedPostIsNotTakenForTheSameEntryPostedBefore) {
    journal_.addEntry({{"id", "earlier"}, {"number", "JE-0900"}, {"entryDate", thisMonth()}, {"sourceType", "MANUAL"},
                       {"status", "POSTED"}, {"narration", "Rent for the month"}, {"totalDebit", "250.0000"},
                       {"lines", Json::array()}});
    // Refused, and that answer lost: the journal's older twin is not this request's entry.
    postRefusedWithItsReplyLost();
}

TEST_F(ManualEntry, PostIsOffWhileTheServiceIsAskedAboutALostPost) {
    signInOwner();
    openForm();
    typeBalancedEntry();
    accounting_.loseNextReply("/journal/manual");
    accounting_.holdNextReply("/journal");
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
    // A refusal's words can show before Post is armed again: a press before that would be lost.
    const auto postWhenArmed = [this] {
        EXPECT_TRUE(waitUntil([this] { return find<QAbstractButton>(QStringLiteral("manual-post"))->isEnabled(); }));
        click(QStringLiteral("manual-post"));
    };
    const auto refusedPost = [this, &postWhenArmed] {
        accounting_.refuseNext("/journal/manual", 409, "MONTH_LOCKED");
        const std::size_t before = posts();
        postWhenArmed();
        EXPECT_TRUE(waitUntil([this, before] { return posts() > before && !textOf(QStringLiteral("submit-failure")).isEmpty(); }));
        return objectBody(accounting_.requestsTo("/journal/manual").back())->value("requestId", "");
    };
    const std::string first = refusedPost();
    EXPECT_EQ(refusedPost(), first);
    type(QStringLiteral("manual-narration"), QStringLiteral("Rent for April"));
    const std::string edited = refusedPost();
    EXPECT_NE(edited, first);
    // Taken at last, it is posted once under the request it went out with.
    postWhenArmed();
    ASSERT_TRUE(waitUntil([this] { return router_->location() != u"/accounting/journal/new"; }));
    EXPECT_EQ(objectBody(accounting_.requestsTo("/journal/manual").back())->value("requestId", ""), edited);
    EXPECT_EQ(journal_.entries().size(), 1u);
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
