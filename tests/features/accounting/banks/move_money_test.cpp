/*
 * Drives the move-money page through its widgets against a fake accounting service, then compares
 * what the page shows with what the service received and recorded. The tests open the page through
 * openMove, type an amount and, except in the first one, press save. accounting_ keeps the
 * requests and can be told beforehand to refuse, lose or hold a reply, while banks_ keeps the
 * moves and balances that result. Such instructions must be given before the click that sends the
 * request.
 */
#include "features/accounting/banks/banks_fixture.h"

#include <algorithm>

namespace tovera::test {
namespace {

class MoveMoneyTest : public BanksFixture {
protected:
    void openMove() {
        signInOwner();
        open(QStringLiteral("/accounting/banks/move"));
        // A failed ASSERT returns from this helper only; the calling test still runs its next
        // lines.
        ASSERT_TRUE(waitFor(QStringLiteral("move-amount")));
    }
};

TEST_F(MoveMoneyTest, ADrawerIsNotTakenBelowZeroOnTheDevice) {
    openMove();
    // The drawer holds 1,500.00, so 1,500.01 is the smallest overdraft and 1,500 the largest
    // amount allowed, leaving exactly 0.00.
    type(QStringLiteral("move-amount"), QStringLiteral("1,500.01"));
    EXPECT_FALSE(enabled(QStringLiteral("move-save")));
    EXPECT_EQ(textOf(QStringLiteral("move-problem")),
              QStringLiteral("Main drawer holds EGP\u00A01,500.00, less than EGP\u00A01,500.01. A drawer or petty cash cannot go below zero."));
    type(QStringLiteral("move-amount"), QStringLiteral("1,500"));
    EXPECT_FALSE(shows(QStringLiteral("move-problem")));
    EXPECT_EQ(textOf(QStringLiteral("move-hold")),
              QStringLiteral("Main drawer holds EGP\u00A01,500.00; after this it holds EGP\u00A00.00. A move that would take a drawer below zero cannot be saved."));
    EXPECT_TRUE(enabled(QStringLiteral("move-save")));
    EXPECT_TRUE(banks_.moves().empty());
}

TEST_F(MoveMoneyTest, TheServicesRefusalsAreWordedAndASavedMoveGoesBackToBanks) {
    struct Case {
        const char* code;
        Json details;
        QString words;
    };
    // The first case's words must come from the reply's details: the page itself knows a balance
    // of 1,500.00, yet the text has to say 20.00.
    const Case cases[] = {
        {"INSUFFICIENT_BALANCE", {{"balance", "20.0000"}, {"amount", "300.0000"}},
         QStringLiteral("This drawer holds EGP\u00A020.00, less than EGP\u00A0300.00. A drawer or petty cash cannot go below zero.")},
        {"DRAWER_IN_USE", nullptr, QStringLiteral("This drawer has an open shift. Close the shift first.")},
    };
    openMove();
    // 300 is well under the 1,500.00 held, so the page's own check passes and a refusal can only
    // come from the service.
    type(QStringLiteral("move-amount"), QStringLiteral("300"));
    type(QStringLiteral("move-note"), QStringLiteral("  "));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        accounting_.refuseNext("/money-moves", 409, c.code, {}, c.details);
        // After a refusal the button has to come back by itself, with the amount still in place,
        // before the next round can press it.
        ASSERT_TRUE(waitUntil([this] { return enabled(QStringLiteral("move-save")); }));
        click(QStringLiteral("move-save"));
        // Waits for the exact words and not merely for the label, since the previous case's
        // refusal may still be on screen.
        EXPECT_TRUE(waitUntil([&] { return textOf(QStringLiteral("move-refusal")) == c.words; }))
            << textOf(QStringLiteral("move-refusal")).toStdString();
    }
    // No refusal is set now, so the third press of the same form is the one that gets saved.
    ASSERT_TRUE(waitUntil([this] { return enabled(QStringLiteral("move-save")); }));
    click(QStringLiteral("move-save"));
    ASSERT_TRUE(waitUntil([this] { return router_->location() == u"/accounting/banks"; }));
    ASSERT_EQ(banks_.moves().size(), 1u);
    EXPECT_EQ(banks_.moves()[0]["amount"], "300.0000");
    // The banks page read afterwards may ask for the moves too: only the sent ones count.
    std::vector<RecordedRequest> sent = accounting_.requestsTo("/money-moves");
    std::erase_if(sent, [](const RecordedRequest& request) { return request.method != "POST"; });
    ASSERT_EQ(sent.size(), 3u) << "two refused and the saved one";
    EXPECT_FALSE(sent.back().body.empty());
    // 1500 less a single 300 is 1200: the two refused attempts took nothing from the drawer.
    EXPECT_EQ(banks_.account("drawer-1")->at("balance"), "1200.0000");
}

TEST_F(MoveMoneyTest, AnOwnerWithdrawalPostsToTheOwnersAccountAndALostReplyIsNotSentAgain) {
    openMove();
    click(QStringLiteral("move-kind-OWNER_WITHDRAWAL"));
    EXPECT_FALSE(shows(QStringLiteral("move-to")));
    type(QStringLiteral("move-amount"), QStringLiteral("50"));
    // The key names a row and not a text, so textOf has nothing to return; the texts are gathered
    // from the row's children instead.
    EXPECT_TRUE(textOf(QStringLiteral("move-post-debit")).startsWith(u"<missing"));
    const QStringList debit = [&] {
        QStringList texts;
        for (TextView* view : find(QStringLiteral("move-post-debit"))->findChildren<TextView*>()) texts << view->text();
        return texts;
    }();
    EXPECT_EQ(debit, (QStringList{QStringLiteral("Owner withdrawals (3102)"), QStringLiteral("Debit"), QStringLiteral("EGP\u00A050.00")}));
    // The service records the move and only its reply goes missing, so the page can't know the
    // outcome. It must offer a list to check and keep save disabled, or a second press could
    // withdraw the 50 twice.
    accounting_.loseNextReply("/money-moves");
    click(QStringLiteral("move-save"));
    ASSERT_TRUE(waitFor(QStringLiteral("move-check-list")));
    EXPECT_FALSE(enabled(QStringLiteral("move-save")));
    ASSERT_EQ(banks_.moves().size(), 1u);
    // The recorded move may lack the destination or hold a null there, but the request must leave
    // the field out altogether.
    EXPECT_FALSE(banks_.moves()[0].contains("to") && banks_.moves()[0]["to"].is_object());
    EXPECT_FALSE(objectBody(accounting_.requestsTo("/money-moves").back())->contains("toAccountId"));
}

TEST_F(MoveMoneyTest, APageRebuiltWhileTheMoveIsSentOrAfterItsReplyIsLostCannotSendItAgain) {
    // Counts POSTs only, because the same path may also be read with GET.
    const auto posts = [this] {
        std::vector<RecordedRequest> sent = accounting_.requestsTo("/money-moves");
        return std::ranges::count(sent, std::string("POST"), &RecordedRequest::method);
    };
    openMove();
    type(QStringLiteral("move-amount"), QStringLiteral("50"));
    accounting_.holdNextReply("/money-moves");
    click(QStringLiteral("move-save"));
    // The request must have reached the service before the page is rebuilt, otherwise nothing
    // would be in flight to protect.
    ASSERT_TRUE(waitForHeld());
    pressAcrossRebuilds(QStringLiteral("move-save"));
    // The reply is lost while the first button's page is gone: the rebuilt one hears it.
    cloud_.dropHeld();
    ASSERT_TRUE(waitFor(QStringLiteral("move-check-list")));
    crossPhoneWidth();
    EXPECT_TRUE(shows(QStringLiteral("move-check-list")));
    EXPECT_FALSE(enabled(QStringLiteral("move-save")));
    // Pressed although disabled, to show that the count of requests stays at one.
    click(QStringLiteral("move-save"));
    EXPECT_EQ(posts(), 1);
    EXPECT_EQ(banks_.moves().size(), 1u);
}

}  // namespace
}  // namespace tovera::test
