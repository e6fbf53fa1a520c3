/*
 * Drives the screen that books one company payment over several claims, from the typed splits to
 * the body sent and the claims' new states. The fake service holds, drops or loses chosen replies,
 * so the tests can look at the screen while a request is under way and prove that a payment is not
 * sent twice. Amounts on the screen are compared as text, while the entries behind it give exact
 * units.
 */
#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>

#include "features/credit/company_payment_screen.h"
#include "features/credit/credit_parts.h"
#include "features/credit/rejected_line_dialog.h"
#include "features/credit/insurance_fixture.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_colors.h"
#include "ui/design/tv_tone.h"

namespace tovera::test {
namespace {

// The helpers read the live screen afresh on each call, so they stay valid when a route is opened
// again or the form is rebuilt.
class CompanyPaymentTest : public InsuranceFixture {
protected:
    CompanyPaymentScreen* screen() const { return view_->findChild<CompanyPaymentScreen*>(); }
    void openPayment(const QString& query = QStringLiteral("?company=ic-1&claim=cl-2")) {
        openCredit(QStringLiteral("/human/credit/company-payment") + query);
        // The save button must be there and the loading note gone, otherwise the entries may not
        // have been read yet.
        ASSERT_TRUE(waitUntil([this] { return screen() && shows(QStringLiteral("pay-save")) && !shows(QStringLiteral("pay-loading")); }));
        settle();
    }
    QStringList listed() const {
        QStringList ids;
        for (const auto& entry : screen()->entries()) ids << QString::fromStdString(entry->claim["id"].get<std::string>());
        return ids;
    }
    // A missing button counts as disabled. Tests that need the button to exist check for it
    // separately.
    bool saveEnabled() {
        auto* save = find<QAbstractButton>(QStringLiteral("pay-save"));
        return save != nullptr && save->isEnabled();
    }
    // Empty when the problem line is hidden, so "no problem" and "not shown" read the same.
    QString problem() { return shows(QStringLiteral("pay-problem")) ? textOf(QStringLiteral("pay-problem")) : QString(); }
    // Picks a line of the open rejected-line dialog, types its amount and reason and adds it.
    void reject(const QString& claimId, int line, const QString& amount, const QString& reason) {
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("pay-add-rejected-") + claimId));
        ASSERT_TRUE(waitFor(QStringLiteral("rejected-line")));
        pick(QStringLiteral("rejected-line"), line);
        type(QStringLiteral("rejected-amount"), amount);
        type(QStringLiteral("rejected-reason"), reason);
        // The add button stays disabled while the dialog has a problem. Showing that text on
        // failure tells which amount or reason was refused.
        ASSERT_TRUE(enabled(QStringLiteral("rejected-add"))) << textOf(QStringLiteral("rejected-problem")).toStdString();
        click(QStringLiteral("rejected-add"));
        settle();
    }
    // Counts payment requests that reached the service, including one whose reply was lost.
    // companyPayments() instead counts what was booked, and the tests on lost replies compare
    // both.
    std::size_t paymentsSent() const {
        return companies_.requestsTo(FakeAccountingCompanies::kPayments);
    }
    std::size_t claimReads() const { return companies_.requestsTo("/api/v1/pos/credit/claims"); }
};

TEST_F(CompanyPaymentTest, ListsOnlyTheCompanysPayableClaimsWithTheRoutesClaimFirst) {
    openPayment();
    // The service lists cl-1 first, so this order shows that the route's claim was moved to the
    // front.
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("cl-2"), QStringLiteral("cl-1")}));
    EXPECT_EQ(find(QStringLiteral("pay-company")), nullptr) << "the route fixed the company";
    EXPECT_EQ(screen()->objectName(), QStringLiteral("company-payment-company=ic-1&claim=cl-2"));
    EXPECT_FALSE(saveEnabled());
    EXPECT_TRUE(problem().isEmpty()) << "nothing typed yet";
}

TEST_F(CompanyPaymentTest, WithoutACompanyNothingCanBeSavedUntilOneIsPicked) {
    openPayment(QString());
    EXPECT_TRUE(shows(QStringLiteral("pay-company")));
    EXPECT_TRUE(screen()->entries().empty());
    EXPECT_FALSE(saveEnabled());
    EXPECT_TRUE(problem().isEmpty());
    pick(QStringLiteral("pay-company"), 1);  // Delta Health
    // Picking a company replaces the list. The wait includes a field of the new claim, because the
    // form must be rebuilt as well as the entries read.
    ASSERT_TRUE(waitUntil([this] { return listed() == QStringList{QStringLiteral("cl-5")} && shows(QStringLiteral("pay-received-cl-5")); }));
    pick(QStringLiteral("pay-company"), 0);
    ASSERT_TRUE(waitUntil([this] { return listed().size() == 2 && shows(QStringLiteral("pay-received-cl-1")); }));
    EXPECT_EQ(listed().front(), QStringLiteral("cl-1")) << "no route claim: the service's order";
}

struct SplitCase {
    const char* name;
    const char* received;
    const char* withheld;
    const char* problem;
    const char* openAfter;
};

TEST_F(CompanyPaymentTest, EverySplitStaysWithinWhatTheClaimHasOpen) {
    openPayment();
    // cl-2 has 120.00 open. 100 + 20.5 makes 120.50, so −0.50 stays open. Texts refused for their
    // form still count in the figure: "12." leaves 108.00, and 12.345 leaves 107.655, shown as
    // 107.66. 118.80 + 1.20 fits exactly, so the next thing missing is named: where the money
    // went.
    const std::vector<SplitCase> cases{
        {"one unit over", "120.01", "", "More than is still open on CL-2025-04: received + withheld + rejected is 120.01, still open is 120.00.",
         "EGP\u00A0-0.01"},
        {"over with withholding", "100", "20.5", "More than is still open on CL-2025-04: received + withheld + rejected is 120.50, still open "
                                                 "is 120.00.", "EGP\u00A0-0.50"},
        {"three decimals", "12.345", "", "Amounts are 0 or more, with up to 2 decimals.", "EGP\u00A0107.66"},
        {"a trailing point", "12.", "", "Amounts are 0 or more, with up to 2 decimals.", "EGP\u00A0108.00"},
        {"exactly open", "118.80", "1.20", "Pick where the money went.", "EGP\u00A00.00"},
        {"nothing", "", "", "", "EGP\u00A0120.00"},
    };
    for (const SplitCase& row : cases) {
        // Both fields are set on each row, blank ones included, so nothing typed for the row
        // before carries over.
        type(QStringLiteral("pay-received-cl-2"), QString::fromLatin1(row.received));
        type(QStringLiteral("pay-withheld-cl-2"), QString::fromLatin1(row.withheld));
        EXPECT_EQ(problem().toStdString(), row.problem) << row.name;
        EXPECT_EQ(textOf(QStringLiteral("pay-open-cl-2")).toStdString(), row.openAfter) << row.name;
        EXPECT_FALSE(saveEnabled()) << row.name;
    }
}

// Open amounts carry four decimals: a payment over what is open by the least amount money has is over.
TEST_F(CompanyPaymentTest, APaymentOverTheOpenAmountByItsLeastUnitIsRefused) {
    companies_.addClaim({{"id", "cl-2"}, {"number", "CL-2025-04"}, {"month", "2025-05-01"}, {"companyId", "ic-1"},
                         {"status", "PARTLY_PAID"}, {"statusBasis", "sent on 2 Jun"}, {"totals", {{"claimed", "400"}}},
                         {"settled", {{"open", "120.0099"}}}, {"basis", {{"open", "claimed − paid"}}},
                         {"lines", Json::array({{{"id", "l-6"}, {"kind", "SALE"}, {"orderNumber", "ORD-6"},
                                                 {"memberName", "Sara Ali"}, {"businessDay", "2025-05-10"},
                                                 {"claimed", "400"}, {"rejected", "0"}, {"returned", false}}})}});
    openPayment();
    // 120.01 is 1200100 units against 1200099 open, one unit too many. Rounded to two decimals
    // both read 120.01, so a comparison of the shown amounts would let this through.
    type(QStringLiteral("pay-received-cl-2"), QStringLiteral("120.01"));
    EXPECT_TRUE(problem().startsWith(QStringLiteral("More than is still open on CL-2025-04"))) << problem().toStdString();
    EXPECT_FALSE(saveEnabled());
    // 120.00 leaves 0.0099 open and fits, so the message moves on to the missing destination.
    type(QStringLiteral("pay-received-cl-2"), QStringLiteral("120.00"));
    EXPECT_EQ(problem(), QStringLiteral("Pick where the money went."));
}

TEST_F(CompanyPaymentTest, SavesOneBodyWithRejectedLinesAndShowsTheClaimsNewStates) {
    openPayment(QStringLiteral("?company=ic-1"));
    type(QStringLiteral("pay-received-cl-1"), QStringLiteral("400"));
    type(QStringLiteral("pay-withheld-cl-1"), QStringLiteral("4"));
    ASSERT_NO_FATAL_FAILURE(reject(QStringLiteral("cl-1"), 1, QStringLiteral("50"), QStringLiteral(" no approval ")));
    type(QStringLiteral("pay-received-cl-2"), QStringLiteral(" 120 "));
    // Index 1 is the bank, which needs a name before anything can be saved; index 0, used in other
    // tests, is a branch.
    pick(QStringLiteral("pay-into"), 1);
    EXPECT_EQ(problem(), QStringLiteral("Type the bank name."));
    type(QStringLiteral("pay-bank-name"), QStringLiteral(" Misr Bank "));
    type(QStringLiteral("pay-note"), QStringLiteral("   "));
    ASSERT_TRUE(saveEnabled()) << problem().toStdString();
    // What is sent is tidied: blanks around amounts, reason and bank name are trimmed, an empty
    // withheld amount becomes "0", and a note of blanks is left out altogether.
    EXPECT_EQ(screen()->body().dump(),
              Json({{"companyId", "ic-1"},
                    {"receivedOn", cairoToday().toStdString()},
                    {"bankName", "Misr Bank"},
                    {"claims",
                     {{{"claimId", "cl-1"}, {"received", "400"}, {"withheld", "4"},
                       {"rejected", {{{"claimLineId", "l-2"}, {"amount", "50"}, {"reason", "no approval"}}}}},
                      {{"claimId", "cl-2"}, {"received", "120"}, {"withheld", "0"}, {"rejected", Json::array()}}}}})
                  .dump());
    click(QStringLiteral("pay-save"));
    ASSERT_TRUE(waitFor(QStringLiteral("pay-done")));
    EXPECT_EQ(companies_.companyPayments().size(), 1U);
    // 500 open less 400 received, 4 withheld and 50 rejected leaves 46. cl-2 is paid in full by
    // its 120.
    EXPECT_EQ(companies_.claim("cl-1")["settled"]["open"], "46.0000");
    EXPECT_EQ(companies_.claim("cl-2")["status"], "PAID");
    click(QStringLiteral("pay-done"));
    EXPECT_EQ(navigated_.back(), QStringLiteral("/human/credit/payments"));
}

TEST_F(CompanyPaymentTest, AClaimSettledByRejectedLinesAloneIsSentAndOneWithNothingIsNot) {
    openPayment();
    ASSERT_NO_FATAL_FAILURE(reject(QStringLiteral("cl-1"), 0, QStringLiteral("300"), QStringLiteral("not covered")));
    pick(QStringLiteral("pay-into"), 0);
    ASSERT_TRUE(saveEnabled());
    // Just cl-1 is in the body: its rejected 300 is enough to include it, with "0" for both empty
    // amounts, while cl-2 has nothing and is left out.
    const Json claims = screen()->body()["claims"];
    ASSERT_EQ(claims.size(), 1U);
    EXPECT_EQ(claims[0]["claimId"], "cl-1");
    EXPECT_EQ(claims[0]["received"], "0");
    EXPECT_EQ(claims[0]["withheld"], "0");
    EXPECT_EQ(screen()->body()["branchId"], humans_.branches().front().id);
}

TEST_F(CompanyPaymentTest, ALostReplyDisarmsTheScreenAndReadsTheClaimsAgainSoNothingIsSentTwice) {
    openPayment();
    type(QStringLiteral("pay-received-cl-2"), QStringLiteral("100"));
    pick(QStringLiteral("pay-into"), 0);
    ASSERT_TRUE(saveEnabled());
    const std::size_t readsBefore = claimReads();
    // Holding the read of the claims that follows the lost reply keeps the screen in its disarmed
    // state long enough to be checked.
    accounting_.holdNextReply("/api/v1/pos/credit/claims");
    // The payment is booked by the service, but the screen never hears of it and cannot simply
    // offer to send again.
    accounting_.loseNextReply(FakeAccountingCompanies::kPayments);
    click(QStringLiteral("pay-save"));
    ASSERT_TRUE(waitFor(QStringLiteral("pay-unconfirmed")));
    EXPECT_EQ(textOf(QStringLiteral("pay-unconfirmed")),
              QStringLiteral("We could not confirm this was saved. Check the payments received list before trying again."));
    // While the claims are read again the screen is disarmed: nothing can be typed or sent.
    ASSERT_TRUE(waitUntil([this] { return cloud_.holding(); }));
    EXPECT_TRUE(screen()->disarmed());
    EXPECT_FALSE(saveEnabled());
    // Pressed directly on the button while it is disabled, and the count below proves that no
    // second payment goes out.
    find<QAbstractButton>(QStringLiteral("pay-save"))->click();
    settle();
    EXPECT_EQ(paymentsSent(), 1U);
    cloud_.releaseHeld();
    ASSERT_TRUE(waitUntil([this] { return !screen()->disarmed() && !screen()->entries().empty(); }));
    settle();
    // Exactly one new read of the claims follows the lost reply.
    EXPECT_EQ(claimReads(), readsBefore + 1);
    EXPECT_EQ(companies_.companyPayments().size(), 1U) << "the lost reply's payment was booked once";
    // 120 − 100 is 20.00, or 200000 units. The figure comes from the service's claim, so it shows
    // that the lost payment did count.
    EXPECT_EQ(screen()->entries().front()->figures().openBefore, 200000) << "the open amount the service now holds";
    EXPECT_TRUE(screen()->entries().front()->received.isEmpty()) << "the typed amounts are gone";
    EXPECT_EQ(textOf(QStringLiteral("pay-open-cl-2")), QStringLiteral("EGP\u00A020.00"));
    EXPECT_FALSE(saveEnabled());
    EXPECT_TRUE(shows(QStringLiteral("pay-unconfirmed")));
}

// The form is built again when the window crosses the phone width; the save
// on its way and its lost reply belong to the screen, not to the old button.
TEST_F(CompanyPaymentTest, ASaveOnItsWayOutlivesTheFormBeingBuiltAgain) {
    openPayment();
    type(QStringLiteral("pay-received-cl-2"), QStringLiteral("100"));
    pick(QStringLiteral("pay-into"), 0);
    ASSERT_TRUE(saveEnabled());
    // The payment's reply is held so that the form can be rebuilt while the save is still on its
    // way.
    accounting_.holdNextReply(FakeAccountingCompanies::kPayments);
    find<QAbstractButton>(QStringLiteral("pay-save"))->click();
    ASSERT_TRUE(waitUntil([this] { return cloud_.holding(); }));
    auto* page = view_->findChild<CreditPage*>();
    ASSERT_NE(page, nullptr);
    // Crossing the phone width builds the form again, so the save button and the fields found
    // below are new widgets. They must take their disabled state from the screen, which still
    // waits for the answer.
    view_->resize(420, 900);
    ASSERT_TRUE(waitUntil([page] { return page->phone(); }));
    settle();
    ASSERT_NE(find(QStringLiteral("pay-save")), nullptr);
    EXPECT_FALSE(saveEnabled()) << "the payment is still on its way";
    EXPECT_FALSE(find<QLineEdit>(QStringLiteral("pay-received-cl-2"))->isEnabled());
    find<QAbstractButton>(QStringLiteral("pay-save"))->click();
    settle();
    EXPECT_EQ(paymentsSent(), 1U);

    const std::size_t readsBefore = claimReads();
    // Dropping the held reply makes the save end unconfirmed after its button was replaced. The
    // screen must still read the claims again, clear the amounts and show the warning.
    cloud_.dropHeld();
    ASSERT_TRUE(waitUntil([&] { return claimReads() == readsBefore + 1 && !screen()->disarmed() && !screen()->entries().empty(); }))
        << "a lost reply reads the claims again";
    ASSERT_TRUE(waitFor(QStringLiteral("pay-unconfirmed")));
    EXPECT_EQ(companies_.companyPayments().size(), 1U);
    EXPECT_TRUE(screen()->entries().front()->received.isEmpty()) << "the typed amounts are gone";
    EXPECT_FALSE(saveEnabled());
}

TEST_F(CompanyPaymentTest, TheHintFollowsOnlyTheLatestReceivedTextAndUseFillsTheWithheldField) {
    openPayment();
    // The first hint request, for the text "1", is held, so its answer arrives after the one for
    // "300".
    accounting_.holdNextReply("/api/v1/pos/credit/insurance-payments/withholding-hint");
    type(QStringLiteral("pay-received-cl-1"), QStringLiteral("1"));
    ASSERT_TRUE(waitUntil([this] { return cloud_.holding(); }));
    type(QStringLiteral("pay-received-cl-1"), QStringLiteral("300"));
    ASSERT_TRUE(waitFor(QStringLiteral("pay-use-hint-cl-1")));
    EXPECT_EQ(find<QAbstractButton>(QStringLiteral("pay-use-hint-cl-1"))->text(), QStringLiteral("Use 3.00"));
    // The late answer to "1" is let through now. The label must stay at 3.00, the hint for 300, or
    // an old answer would overwrite a newer one.
    cloud_.releaseHeld();
    settle();
    settle();
    EXPECT_EQ(find<QAbstractButton>(QStringLiteral("pay-use-hint-cl-1"))->text(), QStringLiteral("Use 3.00"))
        << "the answer to 1 came last and is dropped";
    click(QStringLiteral("pay-use-hint-cl-1"));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("pay-withheld-cl-1"))->text(), QStringLiteral("3.00"));
    type(QStringLiteral("pay-received-cl-1"), QStringLiteral("0"));
    EXPECT_FALSE(shows(QStringLiteral("pay-use-hint-cl-1"))) << "0 hides the hint without asking";
}

// A keystroke sets the texts of the claim's figures and hint in place: nothing of the form is built again.
TEST_F(CompanyPaymentTest, TypedAmountsChangeTheFiguresAndTheHintInPlace) {
    openPayment();
    // A QPointer turns null when its widget is deleted, which is how this test notices a rebuilt
    // form. A plain pointer would dangle instead.
    const QPointer<TextView> open = find<TextView>(QStringLiteral("pay-open-cl-2"));
    ASSERT_FALSE(open.isNull());
    const QColor plain = open->textStyle().resolvedColor();
    type(QStringLiteral("pay-received-cl-2"), QStringLiteral("100"));
    ASSERT_TRUE(waitFor(QStringLiteral("pay-use-hint-cl-2")));
    const QPointer<QAbstractButton> use = find<QAbstractButton>(QStringLiteral("pay-use-hint-cl-2"));
    EXPECT_EQ(use->text(), QStringLiteral("Use 1.00"));
    EXPECT_EQ(open->text(), QStringLiteral("EGP\u00A020.00"));

    type(QStringLiteral("pay-received-cl-2"), QStringLiteral("121"));
    // The hint follows a request, so it is waited for, while the open figure below is checked
    // without a further wait. The test on use also covers the button being deleted in the
    // meantime.
    ASSERT_TRUE(waitUntil([&use] { return use && use->text() == QStringLiteral("Use 1.21"); })) << "the same button, its label set anew";
    ASSERT_EQ(find<TextView>(QStringLiteral("pay-open-cl-2")), open.data()) << "the same figure, its text set anew";
    EXPECT_EQ(open->text(), QStringLiteral("EGP\u00A0-1.00"));
    // 121 is over the open 120, so the figure goes to −1.00 and takes the error colour. Typing 0
    // must bring back the colour remembered at the start.
    EXPECT_EQ(open->textStyle().resolvedColor(), TvColor(toneRoles(TvTone::error).foreground).resolve(ToveraColors::of()));

    type(QStringLiteral("pay-received-cl-2"), QStringLiteral("0"));
    EXPECT_EQ(open->text(), QStringLiteral("EGP\u00A0120.00"));
    EXPECT_EQ(open->textStyle().resolvedColor(), plain);
    EXPECT_FALSE(shows(QStringLiteral("pay-use-hint-cl-2")));
    // The hint is hidden, not destroyed: the button must still exist for the next amount.
    EXPECT_FALSE(use.isNull());
}

TEST_F(CompanyPaymentTest, RemovingARejectedLineGivesItsAmountBack) {
    openPayment();
    ASSERT_NO_FATAL_FAILURE(reject(QStringLiteral("cl-1"), 0, QStringLiteral("200"), QStringLiteral("price difference")));
    EXPECT_EQ(textOf(QStringLiteral("pay-open-cl-1")), QStringLiteral("EGP\u00A0300.00"));
    ASSERT_FALSE(rowsOf(QStringLiteral("pay-rejected-cl-1-0")).isEmpty());
    auto* table = find<CreditTable>(QStringLiteral("pay-rejected-table-cl-1"));
    ASSERT_NE(table, nullptr);
    // The press on the row's remove part is emitted on the inner table, with the keys of the row
    // and of the part. Both end in the index of the rejected line, here 0.
    emit const_cast<TvRowsTable&>(table->table()).partPressed(QStringLiteral("pay-rejected-cl-1-0"), QStringLiteral("pay-remove-rejected-cl-1-0"));
    settle();
    EXPECT_EQ(textOf(QStringLiteral("pay-open-cl-1")), QStringLiteral("EGP\u00A0500.00"));
    // The route put cl-2 in front, so cl-1 is the last entry. Its 500.00 is open again because the
    // rejected 200 is gone from the entry too, not just from the table.
    EXPECT_TRUE(screen()->entries().back()->rejected.empty());
}

}  // namespace
}  // namespace tovera::test
