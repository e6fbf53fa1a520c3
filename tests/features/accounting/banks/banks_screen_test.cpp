/*
 * These tests drive the banks page and its dialogs through real clicks and typing, against a fake
 * service that can refuse, hold or lose a reply. A test usually sets the accounts, moves or
 * statements first, then signs in and opens the page, because the page shows what it read on
 * opening. Results are checked on both sides: what the widgets say, and which requests were sent
 * with which body. Several tests also count reads, to tell a page that was read again from one
 * that was left alone.
 */
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

#include "features/accounting/banks/banks_fixture.h"
#include "features/accounting/banks/banks_screen.h"
#include "features/accounting/common/loaded.h"
#include "ui/controls/list_item_card.h"
#include "ui/controls/tv_table.h"

namespace tovera::test {
namespace {

// The number ends up in the id, so move 7 is found on the page as the row "move-m7". The status is
// the one field a test varies besides it.
Json move(int number, const std::string& status = "POSTED") {
    return {{"id", "m" + std::to_string(number)}, {"number", "MM-" + std::to_string(number)}, {"kind", "DEPOSIT"}, {"date", "2026-03-02"},
            {"amount", "100.0000"}, {"status", status}, {"from", {{"name", "Main drawer"}}}, {"to", {{"name", "Cairo Bank"}}}};
}

class BanksScreenTest : public BanksFixture {
protected:
    // The total appears once the page has its data, so waiting for it lets the tests look at rows
    // straight away.
    void openBanks() {
        open(QStringLiteral("/accounting/banks"));
        ASSERT_TRUE(waitFor(QStringLiteral("money-total")));
    }
    QStringList pageTexts() const {
        QStringList all;
        for (TextView* view : view_->findChildren<TextView*>()) {
            // Visibility is asked relative to the view, so a text counts even when the window
            // itself is not on screen, while texts inside hidden parts are left out.
            if (view->isVisibleTo(view_.get())) all << view->text();
        }
        return all;
    }
    QString rowText(const QString& key) {
        auto* row = find<TvTableRowView>(key);
        // A missing row gives a text that names its key, so a failed expectation says which row
        // was absent instead of crashing.
        return row ? row->spokenText() : QStringLiteral("<missing %1>").arg(key);
    }
};

TEST_F(BanksScreenTest, AccountsStandDrawersFirstWithTheTotalOfWhatMayBeSeen) {
    Json hidden = place("bank-2", "BANK", "Hidden Bank", "", "0");
    // An account without a balance field stands for one whose balance this user may not see; its
    // own "0" must not be read as a balance.
    hidden.erase("balance");
    banks_.setAccounts({place("bank-1", "BANK", "Cairo Bank", "", "8200.0000"), place("petty-1", "PETTY_CASH", "Petty", "", "200.0000"),
                        drawer(), hidden, [] {
                            Json old = place("bank-3", "BANK", "Closed Bank", "", "999.0000");
                            old["archived"] = true;
                            return old;
                        }()});
    // The waiting sums of the methods are added into one transit row: 300.50 + 99.50 = 400.00.
    banks_.setTransit({{"methods", Json::array({{{"id", "visa"}, {"waiting", "300.50"}}, {{"id", "wallet"}, {"waiting", "99.50"}}})}});
    signInOwner();
    openBanks();
    std::vector<QString> keys;
    for (TvTableRowView* row : view_->findChildren<TvTableRowView*>()) {
        // The prefix keeps the account and transit rows and skips the other tables on the page.
        if (row->objectName().startsWith(u"money-")) keys.push_back(row->objectName());
    }
    // The accounts were given with the banks first, so this order can only come from the page:
    // drawer, petty cash, banks, then transit. The archived bank-3 has no row.
    EXPECT_EQ(keys, (std::vector<QString>{QStringLiteral("money-account-drawer-1"), QStringLiteral("money-account-petty-1"),
                                          QStringLiteral("money-account-bank-1"), QStringLiteral("money-account-bank-2"),
                                          QStringLiteral("money-transit")}));
    EXPECT_TRUE(rowText(QStringLiteral("money-account-bank-2")).contains(u"Not shown"));
    EXPECT_TRUE(rowText(QStringLiteral("money-transit")).contains(u"EGP\u00A0400.00"));
    // 1,500 + 200 + 8,200 + 400 in transit; the hidden and the archived add nothing.
    EXPECT_EQ(textOf(QStringLiteral("money-total")), QStringLiteral("EGP\u00A010,300.00"));
    EXPECT_TRUE(pageTexts().contains(QStringLiteral("Accounts you may not see are left out")));
}

TEST_F(BanksScreenTest, RefusedTransitAndStatementsReadAsNone) {
    // Both reads are refused for want of permission, yet the page must still load. The transit row
    // disappears, the statements read as empty, and the total is the accounts alone.
    accounting_.refuseNext("/transit", 403, "FORBIDDEN");
    accounting_.refuseNext("/bank-statements", 403, "FORBIDDEN");
    signInOwner();
    openBanks();
    EXPECT_FALSE(shows(QStringLiteral("money-transit")));
    EXPECT_EQ(textOf(QStringLiteral("statements-empty")), QStringLiteral("No statement imported yet."));
    EXPECT_EQ(textOf(QStringLiteral("money-total")), QStringLiteral("EGP\u00A09,900.00"));
}

TEST_F(BanksScreenTest, RecentMovesSayHowManyOfAllTheyShow) {
    struct Case {
        int total;
        QString subtitle;
    };
    // The two totals sit on either side of the page size: 57 moves need the subtitle, while
    // exactly 20 are shown in full and get none.
    for (const Case& c : {Case{57, QStringLiteral("The latest 20 of 57")}, Case{20, QString()}}) {
        std::vector<Json> moves;
        for (int number = 1; number <= c.total; ++number) moves.push_back(move(number));
        banks_.setMoves(std::move(moves));
        signInOwner();
        // The second pass starts with the banks page still open, so it goes elsewhere first to
        // have the new moves read.
        open(QStringLiteral("/accounting"));
        openBanks();
        const QStringList texts = pageTexts();
        if (c.subtitle.isEmpty()) EXPECT_FALSE(texts.join(u'|').contains(u"The latest"));
        else EXPECT_TRUE(texts.contains(c.subtitle)) << c.total;
        EXPECT_EQ(accounting_.requestsTo("/money-moves").back().target, "/api/v1/accounting/money-moves?pageSize=20");
        // Of 57 moves the latest 20 are m38 to m57, so m37 is the first that must be absent and
        // m57 must be present. With 20 moves the key is m0, which does not exist.
        EXPECT_FALSE(shows(QStringLiteral("move-m") + QString::number(c.total - 20)));
        EXPECT_TRUE(rowText(QStringLiteral("move-m") + QString::number(c.total)).contains(u"Deposit to bank: Main drawer → Cairo Bank"));
    }
}

TEST_F(BanksScreenTest, WhatAUserWithoutPostMayDo) {
    banks_.setMoves({move(1), move(2, "REVERSED")});
    // Setup rights without posting rights: adding a bank is allowed, while reconciling, moving
    // money and starting a statement are not. Those three buttons stay visible but disabled,
    // whereas the reverse button is not shown at all.
    signInStaff({"accounting", "accounting_setup"});
    openBanks();
    EXPECT_TRUE(enabled(QStringLiteral("banks-add-bank")));
    for (const char* key : {"banks-reconcile", "banks-move", "banks-new-statement"}) EXPECT_FALSE(enabled(QString::fromLatin1(key))) << key;
    EXPECT_FALSE(shows(QStringLiteral("move-reverse-m1")));
    EXPECT_TRUE(shows(QStringLiteral("accounting-needs-post")));
    EXPECT_TRUE(rowText(QStringLiteral("move-m2")).contains(u"Reversed"));
}

TEST_F(BanksScreenTest, ReconcileOpensTheEarliestUnfinishedStatement) {
    // The later statement is added first and is further along, so neither the order of arrival nor
    // the status can explain the choice of s-early; its dates do. Being a draft, it opens at the
    // import step.
    banks_.addStatement(statement("s-late", "IN_PROGRESS", "2026-02-01", "2026-02-28"));
    banks_.addStatement(statement("s-early", "DRAFT", "2026-01-01", "2026-01-31"));
    signInOwner();
    openBanks();
    click(QStringLiteral("banks-reconcile"));
    ASSERT_TRUE(waitUntil([this] { return router_->location() == u"/accounting/banks/statements/s-early/import"; }))
        << router_->location().toStdString();
}

TEST_F(BanksScreenTest, ReconcileWithOnlyFinishedStatementsStartsANewOne) {
    // A finished statement leaves nothing to reconcile, so the button offers the dialog for a new
    // one and the location does not change.
    banks_.addStatement(statement("s-done", "FINISHED", "2026-01-01", "2026-01-31"));
    signInOwner();
    openBanks();
    click(QStringLiteral("banks-reconcile"));
    EXPECT_NE(dialog(QStringLiteral("new-statement-dialog")), nullptr);
    EXPECT_EQ(router_->location(), u"/accounting/banks");
}

TEST_F(BanksScreenTest, AReversalAsksItsReasonAndItsRefusalIsWorded) {
    banks_.setAccounts({drawer(), place("bank-1", "BANK", "Cairo Bank", "", "8200.0000")});
    banks_.setMoves({move(1)});
    // The refusal applies to one request, so the second reversal further down reaches the service.
    accounting_.refuseNext("/money-moves/m1/reverse", 409, "UNRECONCILE_FIRST");
    signInOwner();
    openBanks();
    click(QStringLiteral("move-reverse-m1"));
    QLineEdit* reason = nullptr;
    // The dialog opens after the click has returned, so the field is looked up again on each try
    // and kept once found.
    ASSERT_TRUE(waitUntil([&] { return (reason = find<QLineEdit>(QStringLiteral("reason-field"))) != nullptr; }));
    reason->setText(QStringLiteral("Typed twice"));
    find<QPushButton>(QStringLiteral("reason-confirm"))->click();
    ASSERT_TRUE(waitFor(QStringLiteral("move-refusal")));
    EXPECT_EQ(textOf(QStringLiteral("move-refusal")),
              QStringLiteral("This is matched to a bank statement line. Undo the match in Reconcile first, then reverse it."));
    EXPECT_EQ(accounting_.requestsTo("/money-moves/m1/reverse").back().body, R"({"reason":"Typed twice"})");

    // A lost reply reads the moves again: the service made the reversal, so the list shows the move reversed.
    const auto moveReads = [this] {
        const std::vector<RecordedRequest> sent = accounting_.requestsTo("/money-moves");
        // Only GET requests are counted, so a POST cannot pass for a fresh read of the list.
        return std::ranges::count(sent, std::string("GET"), &RecordedRequest::method);
    };
    const auto before = moveReads();
    accounting_.loseNextReply("/money-moves/m1/reverse");
    click(QStringLiteral("move-reverse-m1"));
    // The visibility check keeps a hidden field left from the first dialog from being taken for
    // the new one.
    ASSERT_TRUE(waitUntil([&] { return (reason = find<QLineEdit>(QStringLiteral("reason-field"))) != nullptr && reason->isVisible(); }));
    reason->setText(QStringLiteral("Typed twice"));
    find<QPushButton>(QStringLiteral("reason-confirm"))->click();
    // A recorded GET does not yet mean its answer is on screen, so the wait also needs the page to
    // be idle and the row to say Reversed.
    ASSERT_TRUE(waitUntil([&] {
        const auto* body = find<accounting::LoadedBody>(QString());
        return moveReads() > before && body != nullptr && !body->busy() && rowText(QStringLiteral("move-m1")).contains(u"Reversed");
    }));
    EXPECT_FALSE(shows(QStringLiteral("move-reverse-m1")));
    // One refused request and one whose reply was lost. A third would mean the page had sent the
    // reversal again by itself.
    EXPECT_EQ(accounting_.requestsTo("/money-moves/m1/reverse").size(), 2u);
}

TEST_F(BanksScreenTest, ABankLeftUnchangedSendsNothingAndAChangeReadsThePageAgain) {
    signInOwner();
    openBanks();
    tap(QStringLiteral("money-account-bank-1"));
    QDialog* shown = dialog(QStringLiteral("bank-account-dialog"));
    ASSERT_NE(shown, nullptr);
    // Taken after the page has loaded, as the mark against which later reads are compared.
    const std::size_t reads = accounting_.requestsTo("/money-accounts").size();
    click(QStringLiteral("bank-save"));
    // A closed dialog may be deleted or merely hidden. The lookup comes first, so the kept pointer
    // is used only while a dialog is still found.
    ASSERT_TRUE(waitUntil([&] { return find<QDialog>(QStringLiteral("bank-account-dialog")) == nullptr || !shown->isVisible(); }));
    EXPECT_TRUE(accounting_.requestsTo("/money-accounts/bank-1").empty());
    EXPECT_EQ(accounting_.requestsTo("/money-accounts").size(), reads);

    tap(QStringLiteral("money-account-bank-1"));
    ASSERT_NE(dialog(QStringLiteral("bank-account-dialog")), nullptr);
    // 31 is the first value past the upper limit: the problem is worded and saving is blocked
    // until the value is corrected.
    type(QStringLiteral("bank-window"), QStringLiteral("31"));
    EXPECT_EQ(textOf(QStringLiteral("bank-problem")), QStringLiteral("The matching window is a whole number of days from 0 to 30."));
    EXPECT_FALSE(enabled(QStringLiteral("bank-save")));
    type(QStringLiteral("bank-window"), QStringLiteral("5"));
    click(QStringLiteral("bank-save"));
    ASSERT_TRUE(waitUntil([&] { return accounting_.requestsTo("/money-accounts").size() > reads; }));
    // The body carries just the changed field, and the typed text goes out as a number.
    EXPECT_EQ(accounting_.requestsTo("/money-accounts/bank-1").back().body, R"({"matchingWindowDays":5})");
}

TEST_F(BanksScreenTest, ANewStatementFollowsTheLastAndTheServicesRefusalIsWorded) {
    // The proposal is derived from this statement: the day after 28 February is 2026-03-01, and
    // the closing balance 6700.0000 becomes the opening one, shown with two decimals.
    Json february = statement("s-feb", "FINISHED", "2026-02-01", "2026-02-28");
    february["closingBalance"] = "6700.0000";
    banks_.addStatement(february);
    signInOwner();
    openBanks();
    click(QStringLiteral("banks-new-statement"));
    ASSERT_NE(dialog(QStringLiteral("new-statement-dialog")), nullptr);
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("statement-from"))->text(), QStringLiteral("2026-03-01"));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("statement-opening"))->text(), QStringLiteral("6700.00"));
    type(QStringLiteral("statement-to"), QStringLiteral("2026-03-31"));
    // A thousands comma is accepted while typing and removed before sending, so the body below
    // holds 8200.
    type(QStringLiteral("statement-closing"), QStringLiteral("8,200"));
    EXPECT_FALSE(shows(QStringLiteral("statement-problem")));
    // Days the February statement covers: the service refuses them.
    type(QStringLiteral("statement-from"), QStringLiteral("2026-02-20"));
    click(QStringLiteral("statement-save"));
    ASSERT_TRUE(waitFor(QStringLiteral("statement-refusal")));
    EXPECT_EQ(textOf(QStringLiteral("statement-refusal")),
              QStringLiteral("These dates overlap another statement of this account. Choose other dates."));
    type(QStringLiteral("statement-from"), QStringLiteral("2026-03-01"));
    // Holding the reply keeps the request under way long enough to look at the dialog in that
    // state.
    accounting_.holdNextReply("/bank-statements");
    click(QStringLiteral("statement-save"));
    ASSERT_TRUE(waitForHeld());
    // The next attempt clears the last refusal while it runs.
    EXPECT_FALSE(shows(QStringLiteral("statement-refusal")));
    cloud_.releaseHeld();
    // A saved statement leads straight to its import page.
    ASSERT_TRUE(waitUntil([this] { return router_->location().endsWith(u"/import"); }));
    EXPECT_EQ(accounting_.requestsTo("/bank-statements").back().body,
              R"({"moneyAccountId":"bank-1","startsOn":"2026-03-01","endsOn":"2026-03-31","openingBalance":"6700.00","closingBalance":"8200"})");
}

}  // namespace
}  // namespace tovera::test
