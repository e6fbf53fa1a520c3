/*
 * Checks the sales page: the month's sales by category, the money in transit, and the form that
 * clears a wallet's sales days by hand. The page fills from two separate reads, margins and
 * transit, and openSales waits for the transit part. The form sends one clearing with the chosen
 * days and the amount that arrived, shows the fee as sales less arrival, and makes the page read
 * transit again on closing. The last test holds replies to fix the order in which accounts and
 * clearing are answered.
 */
#include "features/accounting/banks/reconcile_fixture.h"

#include <QLineEdit>
#include <QPointer>

#include "features/accounting/banks/sales_screen.h"
#include "protocol/core/business_days.h"

namespace tovera::test {
namespace {

class SalesScreenTest : public ReconcileFixture {
protected:
    void SetUp() override {
        ReconcileFixture::SetUp();
        // The service is given the client's own day, because the page asks for margins from the
        // first of the month up to today and the tests work out the same range from todayIso.
        recon_.setToday(todayIso());
        recon_.setMargins(reconcileSample::margins());
    }
    void openSales() {
        open(QStringLiteral("/accounting/sales"));
        ASSERT_TRUE(waitFor(QStringLiteral("transit-footnote")));
    }
    std::size_t transitReads() const { return countOf("GET", "/transit"); }
};

TEST_F(SalesScreenTest, TheMonthsSalesByCategoryAndTheMoneyInTransitShowAsTheServiceSends) {
    signInOwner();
    openSales();
    const RecordedRequest margins = accounting_.requestsTo("/reports/margins").back();
    const auto [from, to] = banks::monthSoFar(todayIso());
    EXPECT_EQ(margins.target, "/api/v1/accounting/reports/margins?from=" + from + "&to=" + to + "&groupBy=category&pageSize=50");
    EXPECT_TRUE(shows(QStringLiteral("category-MEDICINE")));
    EXPECT_TRUE(shows(QStringLiteral("category-Baby care")));
    EXPECT_EQ(textOf(QStringLiteral("sales-total")), QStringLiteral("EGP\u00A016,200.00"));
    EXPECT_EQ(textOf(QStringLiteral("transit-total")), QStringLiteral("EGP\u00A01,300.00"));
    EXPECT_TRUE(shows(QStringLiteral("transit-visa")));
    EXPECT_EQ(textOf(QStringLiteral("transit-status-wallet")), QStringLiteral("Expected by 4 Mar: clear it by hand"));
    // Only the wallet clears by hand.
    EXPECT_TRUE(shows(QStringLiteral("transit-clear-wallet")));
    EXPECT_FALSE(shows(QStringLiteral("transit-clear-visa")));
    EXPECT_TRUE(shows(QStringLiteral("report-export-transit")));

    // Margins fail once on a page opened anew. The total is then missing while the transit rows
    // still show: one failed read must not take the other part with it.
    accounting_.refuseNext("/reports/margins", 500, "BROKEN", "down");
    open(QStringLiteral("/accounting"));
    openSales();
    EXPECT_FALSE(shows(QStringLiteral("sales-total")));
    EXPECT_TRUE(shows(QStringLiteral("transit-visa")));
}

TEST_F(SalesScreenTest, TheWordsOfAMethodFollowItsSettings) {
    EXPECT_EQ(banks::monthSoFar("2025-03-17"), std::make_pair(std::string("2025-03-01"), std::string("2025-03-17")));
    EXPECT_EQ(banks::monthSoFar("2025-03-01"), std::make_pair(std::string("2025-03-01"), std::string("2025-03-01")));
    struct Case {
        Json method;
        const char* words;
    };
    // Settings left out matter too: without clears a method goes by bank statement, and without a
    // number of days the words say there is no status. 1 and 2 cover singular and plural.
    const Case cases[] = {
        {{{"paymentMethod", {{"arrivesAfterBankDays", 1}}}}, "arrives after 1 bank day · cleared by bank statement"},
        {{{"paymentMethod", {{"arrivesAfterBankDays", 2}, {"clears", "BY_HAND"}}}}, "arrives after 2 bank days · cleared by hand"},
        {{{"paymentMethod", Json::object()}}, "cleared by bank statement · no \"arrives after\" set, so no status"},
    };
    for (const Case& c : cases) EXPECT_EQ(banks::arrivesWords(TransitMethod::fromJson(c.method)), QString::fromUtf8(c.words));
    EXPECT_EQ(banks::categoryWords(std::string("VITAMIN"), "x"), QStringLiteral("Vitamins"));
    EXPECT_EQ(banks::categoryWords(std::string("NEW"), "Pet food"), QStringLiteral("Pet food"));
}

TEST_F(SalesScreenTest, AWalletIsClearedByHandAndThePageReadsAgain) {
    signInOwner();
    openSales();
    std::size_t before = transitReads();
    click(QStringLiteral("transit-clear-wallet"));
    ASSERT_TRUE(waitUntil([] { return anywhere(QStringLiteral("wallet-amount")) != nullptr; }));
    EXPECT_EQ(anywhere<TextView>(QStringLiteral("wallet-sales"))->text(), QStringLiteral("EGP\u00A0300.00"));
    EXPECT_EQ(anywhere<TextView>(QStringLiteral("wallet-fee"))->text(), QStringLiteral("—"));
    // Both days start ticked, so the two clicks clear them and bring up the problem text; the same
    // clicks below tick them again.
    anywhere<QCheckBox>(QStringLiteral("wallet-day-w1"))->click();
    anywhere<QCheckBox>(QStringLiteral("wallet-day-w2"))->click();
    settle();
    EXPECT_EQ(anywhere<TextView>(QStringLiteral("wallet-problem"))->text(), QStringLiteral("Tick the sales days this money pays."));
    anywhere<QCheckBox>(QStringLiteral("wallet-day-w1"))->click();
    anywhere<QCheckBox>(QStringLiteral("wallet-day-w2"))->click();
    anywhere<QLineEdit>(QStringLiteral("wallet-amount"))->setText(QStringLiteral("294"));
    settle();
    // 300.00 of sales less 294 arrived leaves a fee of 6.00. Before an amount was typed the fee
    // was a dash, not zero.
    EXPECT_EQ(anywhere<TextView>(QStringLiteral("wallet-fee"))->text(), QStringLiteral("EGP\u00A06.00"));
    anywhere<QLineEdit>(QStringLiteral("wallet-note"))->setText(QStringLiteral("   "));
    ASSERT_TRUE(pressAnywhere(QStringLiteral("wallet-save")));
    ASSERT_TRUE(waitUntil([] { return anywhere(QStringLiteral("wallet-done")) != nullptr; }));
    const Json sent = recon_.clearings().back()["request"];
    // The days were ticked again as w1, then w2, yet go out as w2, w1: the list does not follow
    // the order of the clicks. A note of blanks is left out of the request altogether.
    EXPECT_EQ(sent["transitDayIds"], Json({"w2", "w1"}));
    EXPECT_EQ(sent["amountArrived"], "294.0000");
    EXPECT_EQ(sent["moneyAccountId"], "bank-1");
    EXPECT_FALSE(sent.contains("note"));
    ASSERT_TRUE(pressAnywhere(QStringLiteral("wallet-close")));
    ASSERT_TRUE(waitUntil([&] { return transitReads() > before; }));
    ASSERT_TRUE(waitFor(QStringLiteral("transit-footnote")));
}

TEST_F(SalesScreenTest, ClearingByHandNeedsThePostRightAndAZeroArrivalIsAllFee) {
    signInStaff({"accounting"});
    openSales();
    EXPECT_FALSE(shows(QStringLiteral("transit-clear-wallet")));

    signInOwner();
    open(QStringLiteral("/accounting"));
    openSales();
    click(QStringLiteral("transit-clear-wallet"));
    ASSERT_TRUE(waitUntil([] { return anywhere(QStringLiteral("wallet-amount")) != nullptr; }));
    // Zero is a real amount here, unlike an empty field: 300.00 less 0 makes the fee 300.00, and
    // 0.0000 is sent.
    anywhere<QLineEdit>(QStringLiteral("wallet-amount"))->setText(QStringLiteral("0"));
    settle();
    EXPECT_EQ(anywhere<TextView>(QStringLiteral("wallet-fee"))->text(), QStringLiteral("EGP\u00A0300.00"));
    ASSERT_TRUE(pressAnywhere(QStringLiteral("wallet-save")));
    ASSERT_TRUE(waitUntil([] { return anywhere(QStringLiteral("wallet-done")) != nullptr; }));
    EXPECT_EQ(recon_.clearings().back()["request"]["amountArrived"], "0.0000");
}

TEST_F(SalesScreenTest, TheWalletClearingIsSentOnceThoughTheFormIsRebuiltAndALostReplyOnlyCloses) {
    const auto clearings = [this] { return countOf("POST", "/wallet-clearings"); };
    const auto saveEnabled = [] {
        QWidget* save = anywhere(QStringLiteral("wallet-save"));
        return save != nullptr && save->isEnabled();
    };
    signInOwner();
    openSales();
    // The accounts arrive while the clearing is sent: the form is made again.
    accounting_.holdNextReply("/money-accounts");
    click(QStringLiteral("transit-clear-wallet"));
    ASSERT_TRUE(waitForHeld());
    ASSERT_TRUE(waitUntil([] { return anywhere(QStringLiteral("wallet-amount")) != nullptr; }));
    anywhere<QLineEdit>(QStringLiteral("wallet-amount"))->setText(QStringLiteral("294"));
    settle();
    accounting_.holdNextReply("/wallet-clearings");
    ASSERT_TRUE(pressAnywhere(QStringLiteral("wallet-save")));
    // Two replies are now held, accounts first and clearing second. The test relies on them being
    // let go in that order, one at a time: the release answers the accounts, the later drop loses
    // the clearing.
    ASSERT_TRUE(waitForHeld(2));
    // QPointer turns null when the old field is deleted, so a new field at the same address cannot
    // pass for the old one, and a moment with no field after the deletion keeps the wait going.
    const QPointer<QLineEdit> first = anywhere<QLineEdit>(QStringLiteral("wallet-amount"));
    cloud_.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return anywhere<QLineEdit>(QStringLiteral("wallet-amount")) != first.data(); }));
    EXPECT_FALSE(saveEnabled());
    pressAnywhere(QStringLiteral("wallet-save"));
    cloud_.dropHeld();
    ASSERT_TRUE(waitUntil([] { return anywhere<QAbstractButton>(QStringLiteral("wallet-cancel"))->text() == u"Close"; }));
    EXPECT_FALSE(saveEnabled());
    // The outcome is unknown after the loss, so Save stays off. The result of the press is ignored
    // because the single POST counted next is the proof.
    pressAnywhere(QStringLiteral("wallet-save"));
    EXPECT_EQ(clearings(), 1u);
    const std::size_t before = transitReads();
    ASSERT_TRUE(pressAnywhere(QStringLiteral("wallet-cancel")));
    ASSERT_TRUE(waitUntil([&] { return transitReads() > before; }));
}

}  // namespace
}  // namespace tovera::test
