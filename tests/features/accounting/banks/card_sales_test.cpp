/*
 * These tests open the page that matches one bank line to days of card sales and follow the match
 * to the service and back to the reconcile page. A fee near the usual one is sent at once; a fee
 * far from it needs a confirmation, whether the page or the service raises the doubt. The bodies
 * of the match requests are the main evidence, since they show which days were sent, how often,
 * and whether the fee was confirmed. Refused, lost and held replies cover the ways a match can
 * stop halfway.
 */
#include "features/accounting/banks/reconcile_fixture.h"

#include "features/accounting/common/accounting_errors.h"

namespace tovera::test {
namespace {

class CardSalesTest : public ReconcileFixture {
protected:
    // The fee is part of the loaded page, so once it shows, the sales days and buttons can be
    // used.
    void openCard(const char* line) {
        open(QStringLiteral("/accounting/banks/statements/s1/card/") + QString::fromLatin1(line));
        ASSERT_TRUE(waitFor(QStringLiteral("card-fee")));
    }
    // Bodies are compared as parsed values, in the order sent, so the number of entries is also
    // the number of attempts.
    std::vector<Json> cardMatches() const {
        std::vector<Json> bodies;
        for (const RecordedRequest& request : accounting_.requestsTo("/bank-statements/s1/card-matches")) bodies.push_back(Json::parse(request.body));
        return bodies;
    }
    // The confirmation is a window of its own, outside the page, so it is searched for everywhere.
    // Being static, the function can be handed to the wait directly.
    static bool confirmShown() { return anywhere(QStringLiteral("card-confirm-yes")) != nullptr; }
};

TEST_F(CardSalesTest, AFeeNearTheSettingMatchesAtOnceAndTheDaysLeaveTransit) {
    signInOwner();
    openCard("l2");
    EXPECT_EQ(textOf(QStringLiteral("card-sales")), QStringLiteral("EGP\u00A01,000.00"));
    EXPECT_EQ(textOf(QStringLiteral("card-fee")), QStringLiteral("EGP\u00A025.00"));
    EXPECT_TRUE(shows(QStringLiteral("card-day-2025-03-03")));
    EXPECT_FALSE(shows(QStringLiteral("card-method")));
    click(QStringLiteral("card-match"));
    ASSERT_TRUE(waitFor(QStringLiteral("recon-difference")));
    ASSERT_EQ(cardMatches().size(), 1u);
    // A fee of 25.00 on 1,000.00 needs no confirmation, and the body then has no confirmFee field
    // at all.
    EXPECT_EQ(cardMatches()[0], Json({{"statementLineId", "l2"}, {"transitDayIds", {"d1", "d2"}}}));
    EXPECT_TRUE(lineText(QStringLiteral("line-l2")).contains(QStringLiteral("Matched · Visa sales 3 – 4 Mar")));
    // The fake service drops the matched days from transit, which shows that the match was really
    // carried out there.
    EXPECT_TRUE(banks_.transit()["methods"][0]["days"].empty());
}

TEST_F(CardSalesTest, AFeeFarFromTheSettingAsksFirstAndCancelSendsNothing) {
    signInOwner();
    // The suggestion has to be in place before the page opens, because it decides which days start
    // ticked.
    banks_.setCardSuggestions("s1", "l5", {{{"paymentMethod", {{"id", "visa"}}}, {"days", {{{"id", "d2"}}}}}});
    openCard("l5");
    // 400.00 of sales paid by 200.00: a fee of 200.00 where 10.00 is usual.
    EXPECT_EQ(textOf(QStringLiteral("card-fee")), QStringLiteral("EGP\u00A0200.00"));
    click(QStringLiteral("card-match"));
    ASSERT_TRUE(waitUntil(&CardSalesTest::confirmShown));
    // Closing the window stands for cancelling. Pending events are then run, so that a request
    // sent by mistake would be recorded before the check.
    anywhere(QStringLiteral("card-confirm-yes"))->window()->close();
    settle();
    EXPECT_TRUE(cardMatches().empty());
    EXPECT_TRUE(shows(QStringLiteral("card-fee")));

    click(QStringLiteral("card-match"));
    ASSERT_TRUE(waitUntil(&CardSalesTest::confirmShown));
    ASSERT_TRUE(pressAnywhere(QStringLiteral("card-confirm-yes")));
    ASSERT_TRUE(waitFor(QStringLiteral("recon-difference")));
    ASSERT_EQ(cardMatches().size(), 1u);
    EXPECT_EQ(cardMatches()[0], Json({{"statementLineId", "l5"}, {"transitDayIds", {"d2"}}, {"confirmFee", true}}));
}

TEST_F(CardSalesTest, TheServicesOwnFeeCheckIsConfirmedAndSentOnceMore) {
    signInOwner();
    openCard("l2");
    // The page's own check passes for l2, so the first request goes out unconfirmed. The service's
    // refusal brings up the same question, and the yes sends the match again with confirmFee.
    accounting_.refuseNext("/bank-statements/s1/card-matches", 409, "CARD_FEE_CHECK", "far");
    click(QStringLiteral("card-match"));
    ASSERT_TRUE(waitUntil(&CardSalesTest::confirmShown));
    ASSERT_TRUE(pressAnywhere(QStringLiteral("card-confirm-yes")));
    ASSERT_TRUE(waitFor(QStringLiteral("recon-difference")));
    const std::vector<Json> sent = cardMatches();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_FALSE(sent[0].contains("confirmFee"));
    EXPECT_EQ(sent[1]["confirmFee"], true);
}

TEST_F(CardSalesTest, ARefusalShowsUnderTheButtonsAndAGoneLineFailsTheRead) {
    signInOwner();
    openCard("l2");
    // The refusal keeps the user on the page, and its text is chosen by the code, not taken from
    // the service's message "no".
    accounting_.refuseNext("/bank-statements/s1/card-matches", 400, "TRANSIT_INVALID", "no");
    click(QStringLiteral("card-match"));
    ASSERT_TRUE(waitFor(QStringLiteral("card-refusal")));
    EXPECT_EQ(textOf(QStringLiteral("card-refusal")), accountingErrorText("TRANSIT_INVALID"));

    // The statement exists but has no such line, so the whole page gives way to the error state.
    open(QStringLiteral("/accounting/banks/statements/s1/card/gone"));
    ASSERT_TRUE(waitFor(QStringLiteral("accounting-state-title")));
    EXPECT_EQ(textOf(QStringLiteral("accounting-state-title")), QStringLiteral("This bank line is no longer on the statement"));
}

TEST_F(CardSalesTest, WithNoMethodWaitingNothingCanBeMatched) {
    signInOwner();
    // Only the wallet method is left in transit, so there is nothing to tick: sales are zero and
    // the fee is 0 - 975.00.
    banks_.setTransit({{"methods", {walletMethod()}}});
    openCard("l2");
    EXPECT_TRUE(find<QAbstractButton>(QStringLiteral("card-match")) != nullptr);
    EXPECT_FALSE(find<QAbstractButton>(QStringLiteral("card-match"))->isEnabled());
    EXPECT_EQ(textOf(QStringLiteral("card-fee")), QStringLiteral("EGP\u00A0-975.00"));
}

TEST_F(CardSalesTest, TicksAndResizesWhileAMatchIsSentCannotSendItAgainAndALostReplyReadsThePageAgain) {
    signInOwner();
    openCard("l2");
    const std::size_t reads = accounting_.requestsTo("/bank-statements/s1").size();
    // The held reply keeps the match under way while the test tries the ways in which the button
    // might become usable again.
    accounting_.holdNextReply("/bank-statements/s1/card-matches");
    click(QStringLiteral("card-match"));
    ASSERT_TRUE(waitForHeld());
    auto* tick = find<QCheckBox>(QStringLiteral("card-tick-2025-03-03"));
    ASSERT_NE(tick, nullptr);
    tick->click();
    settle();
    EXPECT_FALSE(enabled(QStringLiteral("card-match")));
    click(QStringLiteral("card-match"));
    // Crossing the phone width changes the layout, and the button must stay disabled through that
    // too.
    crossPhoneWidth();
    EXPECT_FALSE(enabled(QStringLiteral("card-match")));
    click(QStringLiteral("card-match"));
    // The reply is lost, so the page cannot know whether the match was made. It reads the
    // statement again instead of sending a second match.
    cloud_.dropHeld();
    ASSERT_TRUE(waitUntil([&] { return accounting_.requestsTo("/bank-statements/s1").size() > reads; }));
    ASSERT_EQ(cardMatches().size(), 1u);
    // What was sent is what was ticked when Match was pressed.
    EXPECT_EQ(cardMatches()[0]["transitDayIds"], Json({"d1", "d2"}));
}

}  // namespace
}  // namespace tovera::test
