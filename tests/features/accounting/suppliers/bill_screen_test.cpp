/*
 * Drives the bill page as a user would and checks both sides of each action: what the page shows
 * and what reached the fake service. A test seeds a bill, opens it, presses a control and waits
 * for the status chip, since the change becomes visible only after the service has answered.
 * Replies can be held, refused or lost, which shows how the page behaves while waiting and after a
 * failure. Recorded bodies prove that an action was sent once and with the right content.
 */
#include <QLineEdit>

#include "features/accounting/common/accounting_errors.h"
#include "features/accounting/suppliers/bill_fixture.h"
#include "protocol/core/wire_json.h"

namespace tovera::test {
namespace {

class BillScreenTest : public BillFixture {
protected:
    bool statusBecomes(const QString& words) {
        // The chip is looked up again on each try, because the page may rebuild it when the bill
        // is read anew.
        const bool became = waitUntil([this, words] { return statusText() == words; });
        // Records the text that was on the chip at the end, as a plain false would not tell which
        // state the page had stopped in.
        if (!became) ADD_FAILURE() << statusText().toStdString();
        return became;
    }
    void answerReason(const QString& reason) {
        ASSERT_TRUE(waitFor(QStringLiteral("reason-field")));
        type(QStringLiteral("reason-field"), reason);
        click(QStringLiteral("reason-confirm"));
    }
    std::string path(const std::string& id, const std::string& verb) const { return "/bills/" + id + "/" + verb; }
};

TEST_F(BillScreenTest, ADraftIsSentOnceHoweverOftenSendIsPressed) {
    signInOwner();
    const std::string id = addBill("DRAFT");
    openBill(id);
    EXPECT_TRUE(enabled(QStringLiteral("bill-submit")));
    EXPECT_TRUE(enabled(QStringLiteral("bill-discard")));
    EXPECT_TRUE(shows(QStringLiteral("bill-not-in-books")));
    EXPECT_FALSE(shows(QStringLiteral("bill-left")));
    // Must be set before the click. With the reply held the action stays in progress, so the
    // second press meets a page that is still waiting.
    accounting_.holdNextReply(path(id, "submit"));
    click(QStringLiteral("bill-submit"));
    click(QStringLiteral("bill-submit"));
    EXPECT_FALSE(enabled(QStringLiteral("bill-discard")));
    // Makes sure that the request has arrived before the reply is let go. This wait ends with the
    // first request, so the check for a second one comes after the status has changed.
    ASSERT_TRUE(waitUntil([this, &id] { return accounting_.requestsTo(path(id, "submit")).size() == 1; }));
    cloud_.releaseHeld();
    ASSERT_TRUE(statusBecomes(QStringLiteral("Due 1 Jul")));
    const std::vector<Json> sent = bodiesTo(path(id, "submit"));
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(WireJson::javascript(sent[0]), "{}");
    EXPECT_TRUE(shows(QStringLiteral("bill-left")));
    EXPECT_TRUE(shows(QStringLiteral("bill-pay")));
}

TEST_F(BillScreenTest, WaitingForApprovalOpensOnlyToThoseWhoApprove) {
    // This user may post but not approve, so the page names who approves and does not build the
    // two buttons at all.
    signInStaff({"accounting", "accounting_post"});
    const std::string id = addBill("WAITING_APPROVAL");
    openBill(id);
    EXPECT_TRUE(shows(QStringLiteral("bill-approve-needs")));
    EXPECT_EQ(find(QStringLiteral("bill-approve")), nullptr);
    EXPECT_EQ(find(QStringLiteral("bill-decline")), nullptr);

    signInOwner();
    // Goes through another page first, so that the bill is opened afresh for the new user and not
    // left standing at the same address.
    open(QStringLiteral("/accounting"));
    openBill(id);
    EXPECT_FALSE(shows(QStringLiteral("bill-approve-needs")));
    click(QStringLiteral("bill-decline"));
    answerReason(QStringLiteral("  Wrong supplier "));
    ASSERT_TRUE(statusBecomes(QStringLiteral("Declined · Wrong supplier")));
    // The spaces around the typed reason are removed before it is sent, and the status shows the
    // trimmed words too.
    EXPECT_EQ(WireJson::javascript(bodiesTo(path(id, "decline")).at(0)), R"({"reason":"Wrong supplier"})");
    // A declined bill offers no controls, so the bar that holds them is gone as well.
    EXPECT_EQ(find(QStringLiteral("bill-actions")), nullptr);
}

TEST_F(BillScreenTest, HoldAsksAReasonAndReleaseActsAtOnce) {
    signInOwner();
    const std::string id = addBill("CONFIRMED");
    openBill(id);
    EXPECT_TRUE(shows(QStringLiteral("bill-pay")));
    EXPECT_TRUE(enabled(QStringLiteral("bill-reverse")));
    EXPECT_FALSE(shows(QStringLiteral("bill-reverse-needs")));
    click(QStringLiteral("bill-hold"));
    answerReason(QStringLiteral("Disputed"));
    ASSERT_TRUE(statusBecomes(QStringLiteral("On hold · Disputed")));
    EXPECT_EQ(textOf(QStringLiteral("bill-hold-reason")), QStringLiteral("Disputed"));
    // A bill on hold cannot be paid: the button disappears and comes back after the release.
    EXPECT_FALSE(shows(QStringLiteral("bill-pay")));
    click(QStringLiteral("bill-release"));
    ASSERT_TRUE(statusBecomes(QStringLiteral("Due 1 Jul")));
    EXPECT_EQ(WireJson::javascript(bodiesTo(path(id, "release")).at(0)), "{}");
    // Releasing needs no reason, so the field must not have opened; the body sent is an empty
    // object.
    EXPECT_FALSE(shows(QStringLiteral("reason-field")));
    EXPECT_TRUE(shows(QStringLiteral("bill-pay")));
    click(QStringLiteral("bill-pay"));
    // The payment page learns the supplier and the bill from the address, so both have to be in
    // it.
    EXPECT_EQ(router_->location(), QStringLiteral("/accounting/suppliers/pay?supplier=S1&bill=") + QString::fromStdString(id));
}

TEST_F(BillScreenTest, PaymentsCloseTheReversalAndAReceiptBillIsNeverReversed) {
    signInOwner();
    const std::string paid = addBill("PARTLY_PAID", {{"paid", "570.0000"}, {"outstanding", "570.0000"}});
    openBill(paid);
    // The button is still there but disabled, with a note beside it. On the receipt bill below
    // neither exists, because a reversal is not offered for that source.
    EXPECT_FALSE(enabled(QStringLiteral("bill-reverse")));
    EXPECT_TRUE(shows(QStringLiteral("bill-reverse-needs")));
    // Half of 1140 is left. Its net share is 500, 2 % of that is 10, and 560 remains to be paid.
    // The space after EGP is a no-break one, so a plain space in the expected text would not
    // match.
    EXPECT_EQ(textOf(QStringLiteral("bill-left")), QStringLiteral("EGP\u00A0570.00"));
    EXPECT_EQ(textOf(QStringLiteral("bill-withheld")), QStringLiteral("EGP\u00A0-10.00"));
    EXPECT_EQ(textOf(QStringLiteral("bill-to-pay")), QStringLiteral("EGP\u00A0560.00"));

    const std::string receipt = addBill("CONFIRMED", {{"invoiceNumber", "R-1"}}, "acc-6100", "RECEIPT");
    openBill(receipt);
    EXPECT_TRUE(shows(QStringLiteral("bill-hold")));
    EXPECT_EQ(find(QStringLiteral("bill-reverse")), nullptr);
    EXPECT_EQ(find(QStringLiteral("bill-reverse-needs")), nullptr);
    EXPECT_EQ(textOf(QStringLiteral("bill-invoice-number")), QStringLiteral("R-1 · typed at Receive"));
}

TEST_F(BillScreenTest, ARefusedActionIsWordedAndALostOneIsReadAgainNotResent) {
    signInOwner();
    const std::string draft = addBill("DRAFT");
    openBill(draft);
    // A refusal changes nothing at the service: the page words the error code and the stored bill
    // is still a draft.
    accounting_.refuseNext(path(draft, "submit"), 409, "BILL_STATUS");
    click(QStringLiteral("bill-submit"));
    ASSERT_TRUE(waitFor(QStringLiteral("bill-action-error")));
    EXPECT_EQ(textOf(QStringLiteral("bill-action-error")), QStringLiteral("This bill's state does not allow this now. Reload and check."));
    EXPECT_EQ(stored(draft)["status"], "DRAFT");

    const std::string confirmed = addBill("CONFIRMED");
    openBill(confirmed);
    // The service carries out the reversal but its reply does not arrive. The page cannot tell
    // whether it worked, so it reads the bill again, finds it reversed and does not send the
    // request a second time.
    accounting_.loseNextReply(path(confirmed, "reverse"));
    click(QStringLiteral("bill-reverse"));
    answerReason(QStringLiteral("Typed twice"));
    ASSERT_TRUE(statusBecomes(QStringLiteral("Reversed · Typed twice")));
    // The new state and the warning stand together: the status comes from the second read, while
    // the message says that the action itself was not confirmed.
    EXPECT_EQ(textOf(QStringLiteral("bill-action-error")), unconfirmedText(QStringLiteral("the bill")));
    EXPECT_EQ(bodiesTo(path(confirmed, "reverse")).size(), 1U);
}

TEST_F(BillScreenTest, AReceiptBillTakesItsInvoiceNumberAfterwards) {
    signInOwner();
    const std::string id = addBill("CONFIRMED", {{"vatDeductible", false}}, "acc-6100", "RECEIPT");
    openBill(id);
    EXPECT_EQ(find(QStringLiteral("bill-invoice-number")), nullptr);
    EXPECT_FALSE(enabled(QStringLiteral("bill-save-invoice")));
    // Spaces alone do not count as a number, so the button stays closed just as it does for an
    // empty field.
    type(QStringLiteral("bill-invoice-input"), QStringLiteral("   "));
    EXPECT_FALSE(enabled(QStringLiteral("bill-save-invoice")));
    type(QStringLiteral("bill-invoice-input"), QStringLiteral(" INV-55 "));
    click(QStringLiteral("bill-save-invoice"));
    ASSERT_TRUE(waitFor(QStringLiteral("bill-invoice-number")));
    EXPECT_EQ(textOf(QStringLiteral("bill-invoice-number")), QStringLiteral("INV-55 · typed at Receive"));
    EXPECT_EQ(find(QStringLiteral("bill-invoice-input")), nullptr);
    // No date is typed here; the bill's own date of 1 June goes along as the invoice date.
    EXPECT_EQ(WireJson::javascript(bodiesTo(path(id, "invoice")).at(0)), R"({"invoiceNumber":"INV-55","invoiceDate":"2026-06-01"})");
}

TEST_F(BillScreenTest, AConfirmedLineOnAFixedAssetAccountMakesItsAsset) {
    signInOwner();
    const std::string id = addBill("CONFIRMED", Json::object(), "acc-1210");
    // The route for making an asset takes the id of the line, not of the bill; the seeded bill's
    // first line has this form.
    const std::string lineId = id + "-line-1";
    openBill(id);
    EXPECT_TRUE(shows(QStringLiteral("bill-line-no-asset-1")));
    click(QStringLiteral("bill-line-add-asset-1"));
    ASSERT_NE(dialog(QStringLiteral("bill-asset-dialog")), nullptr);
    EXPECT_EQ(textOf(QStringLiteral("bill-asset-heading")), QStringLiteral("From bill BILL-0001 · line 1"));
    EXPECT_EQ(textOf(QStringLiteral("bill-asset-cost-note")), QStringLiteral("Cost is the line before VAT: this bill's VAT is deductible."));
    ASSERT_TRUE(waitUntil([this] { return find<QComboBox>(QStringLiteral("bill-asset-type"))->count() == 1; }));
    type(QStringLiteral("bill-asset-name"), QStringLiteral("Display fridge"));
    pick(QStringLiteral("bill-asset-type"), 0);
    click(QStringLiteral("bill-asset-save"));
    ASSERT_TRUE(waitUntil([this] { return router_->location() == QStringLiteral("/accounting/fixed-assets/fa-1"); }));
    // Only name and type were chosen. The start is the bill's date, the type gives method and
    // rate, with 20.0000 sent as 20, and the scrap of 0.00 is what the form starts with.
    EXPECT_EQ(WireJson::javascript(bodiesTo("/fixed-assets/from-bill-line/" + lineId).at(0)),
              R"({"name":"Display fridge","typeId":"T1","depreciationStart":"2026-06-01","method":"STRAIGHT_LINE","setBy":"RATE",)"
              R"("ratePercent":"20","scrapValue":"0.00","charges":"MONTHS"})");
    // VAT on this bill is deductible, so the asset costs the net 1000 and not 1140.
    EXPECT_EQ(assets_.asset("fa-1")->value("cost", ""), "1000.0000");
}

TEST_F(BillScreenTest, ALostAssetReplyReadsTheBillAgain) {
    signInOwner();
    // A bill that is fully paid still lets an asset be added to its line.
    const std::string id = addBill("PAID", {{"paid", "1140.0000"}, {"outstanding", "0.0000"}, {"vatDeductible", false}}, "acc-1210");
    openBill(id);
    click(QStringLiteral("bill-line-add-asset-1"));
    ASSERT_NE(dialog(QStringLiteral("bill-asset-dialog")), nullptr);
    ASSERT_TRUE(waitUntil([this] { return find<QComboBox>(QStringLiteral("bill-asset-type"))->count() == 1; }));
    type(QStringLiteral("bill-asset-name"), QStringLiteral("Display fridge"));
    pick(QStringLiteral("bill-asset-type"), 0);
    // The asset is made but the reply is lost, so the page has no new id to go to. It closes the
    // dialog and reads the bill again, and the line then shows its asset.
    accounting_.loseNextReply("/fixed-assets/from-bill-line/" + id + "-line-1");
    click(QStringLiteral("bill-asset-save"));
    ASSERT_TRUE(waitFor(QStringLiteral("bill-line-asset-1")));
    EXPECT_FALSE(shows(QStringLiteral("bill-asset-dialog")));
    // The wording says "this bill" here and "the bill" after a lost action on the bill itself, so
    // the argument is not interchangeable.
    EXPECT_EQ(textOf(QStringLiteral("bill-action-error")), unconfirmedText(QStringLiteral("this bill")));
    EXPECT_FALSE(shows(QStringLiteral("bill-line-no-asset-1")));
    // Not deductible: the asset cost the line with its VAT.
    EXPECT_EQ(assets_.asset("fa-1")->value("cost", ""), "1140.0000");
}

TEST_F(BillScreenTest, ADraftLineShowsItsPlannedAssetAndAUserWhoCannotPostIsClosed) {
    signInStaff({"accounting"});
    const std::string id = addBill("DRAFT", Json::object(), "acc-1210");
    // Written before the page is opened, since the page shows the bill as it was when read.
    stored(id)["lines"][0]["fixedAsset"] = {{"name", "Fridge"}};
    openBill(id);
    EXPECT_TRUE(shows(QStringLiteral("bill-line-planned-1")));
    EXPECT_FALSE(shows(QStringLiteral("bill-line-no-asset-1")));
    // Without the posting permission both controls stay visible but disabled, and a note says what
    // is needed.
    EXPECT_FALSE(enabled(QStringLiteral("bill-submit")));
    EXPECT_FALSE(enabled(QStringLiteral("bill-discard")));
    EXPECT_TRUE(shows(QStringLiteral("accounting-needs-post")));
}

}  // namespace
}  // namespace tovera::test
