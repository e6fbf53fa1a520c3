/*
 * Saves images of the credit pages and dialogs, and along the way checks that they load and, on
 * most screens, that button labels fit. Each test first puts its data into the fakes, then lets
 * everyLook repeat the same steps for two sizes, two languages and light or dark, eight runs in
 * all. The router and view are dropped after each run, but the fakes keep their data, so a run
 * must leave that data fit for the next one.
 */
#include <QDialog>

#include "features/credit/account_payment_dialog.h"
#include "features/credit/claims_fixture.h"
#include "support/screen_images.h"

namespace tovera::test {
namespace {

// The credit pages and the payment dialog, English and Arabic, light and
// dark, at 1280 x 720 and at a phone's 420 x 900.
class CreditImages : public ClaimsFixture {
protected:
    void SetUp() override {
        ClaimsFixture::SetUp();
        seedCustomers();
        // Owes 1,500 on a limit of 1,000, so the images include a customer who is 500 over, next
        // to the two seeded ones who are within theirs.
        credit_.addCustomer("c-3", "Hany Fathy", "01234567890", "1000", "1500", 95);
        credit_.setCompanies({{{"balance", "4200"}}});
        credit_.addPayment({{"id", "p1"}, {"date", cairoToday().toStdString()}, {"number", "CP-1001"}, {"kind", "CUSTOMER"},
                            {"from", "Mona Adel"}, {"into", "Cash at Main street"}, {"received", "250"}});
        // 3,900 received, 100 withheld and 200 rejected make 4,200, so this row fills the columns
        // that the customer payment above leaves empty.
        credit_.addPayment({{"id", "p2"}, {"date", cairoToday().toStdString()}, {"number", "IP-2001"}, {"kind", "COMPANY"},
                            {"from", "Nile Care"}, {"paid", "Claim CL-7"}, {"into", "CIB current"}, {"received", "3900"},
                            {"withheld", "100"}, {"rejected", "200"}});
        signInOwner();
    }
    void TearDown() override {
        // The look is one shared instance and everyLook ends on Arabic and dark. Without this
        // reset, later tests in the same process would start with that look.
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
        ClaimsFixture::TearDown();
    }

    void savePage(const QString& location, const QString& shown, const QString& name) {
        everyLook([&](QSize size, const QString& variant) {
            openCredit(location, size);
            // A failed ASSERT returns from this lambda only: the rest of this look is skipped and
            // everyLook goes on to the next. Waiting for the named widget keeps a page that is
            // still loading out of the image.
            ASSERT_TRUE(waitFor(shown));
            ASSERT_TRUE(resizeForImage(*view_, size));
            expectButtonLabelsFit(*view_);
            EXPECT_TRUE(saveScreenImage(view_.get(), name, variant));
        });
    }
};

TEST_F(CreditImages, TheCustomerAccounts) {
    savePage(QStringLiteral("/human/credit"), QStringLiteral("credit-accounts-search"), QStringLiteral("credit-accounts"));
}

TEST_F(CreditImages, TheStatement) {
    savePage(QStringLiteral("/human/credit/customers/c-1"), QStringLiteral("statement-print"), QStringLiteral("credit-statement"));
}

TEST_F(CreditImages, ThePaymentsReceived) {
    savePage(QStringLiteral("/human/credit/payments"), QStringLiteral("payments-record"), QStringLiteral("credit-payments"));
}

TEST_F(CreditImages, ThePaymentDialogArmedAndDisarmed) {
    // Each look fills in the form, saves its image, loses the reply to the payment and saves the
    // disarmed form as well.
    everyLook([&](QSize size, const QString& variant) {
        openCredit(QStringLiteral("/human/credit"), size);
        ASSERT_TRUE(waitFor(QStringLiteral("credit-accounts-record-payment")));
        click(QStringLiteral("credit-accounts-record-payment"));
        ASSERT_TRUE(waitFor(QStringLiteral("account-payment-into")));
        pick(QStringLiteral("account-payment-customer"), 0);
        type(QStringLiteral("account-payment-amount"), QStringLiteral("10"));
        pick(QStringLiteral("account-payment-into"), 0);
        auto* dialog = view_->findChild<QDialog*>();
        ASSERT_NE(dialog, nullptr);
        settle();
        EXPECT_TRUE(saveScreenImage(dialog, QStringLiteral("credit-payment-armed"), variant));
        // Has to be set before the click on save, since it applies to the next reply on the
        // payments path.
        accounting_.loseNextReply(FakeAccountingCredit::kPayments);
        click(QStringLiteral("account-payment-save"));
        ASSERT_TRUE(waitUntil([this] {
            // The form is looked up afresh on each poll, so a form that is gone gives null and
            // counts as not disarmed, with no stale pointer kept.
            auto* form = view_->findChild<AccountPaymentForm*>();
            return form != nullptr && form->disarmed();
        }));
        settle();
        EXPECT_TRUE(saveScreenImage(dialog, QStringLiteral("credit-payment-disarmed"), variant));
        click(QStringLiteral("credit-dialog-cancel"));
        // Leaving a disarmed form must bring up the unconfirmed notice. It is awaited here, before
        // everyLook destroys the view.
        ASSERT_TRUE(waitFor(QStringLiteral("account-payment-unconfirmed")));
    });
}

TEST_F(CreditImages, TheClaims) {
    // One ready and one partly paid claim, so the list is pictured with two different statuses.
    insurance_.addClaim(sampleClaim("r1", "READY"));
    Json partly = sampleClaim("s1", "PARTLY_PAID", "co-2");
    partly["statusBasis"] = "Paid 500 of 750; 250 still open";
    insurance_.addClaim(partly);
    savePage(QStringLiteral("/human/credit/claims"), QStringLiteral("claims-status"), QStringLiteral("credit-claims"));
}

TEST_F(CreditImages, AClaim) {
    Json claim = sampleClaim("s1", "PARTLY_PAID");
    claim["statusBasis"] = "Paid 500 of 750; 225 still open";
    insurance_.addClaim(claim);
    savePage(QStringLiteral("/human/credit/claims/s1"), QStringLiteral("claim-export"), QStringLiteral("credit-claim"));
}

TEST_F(CreditImages, TheMarkSentAndCloseDialogs) {
    insurance_.addClaim(sampleClaim("r1", "READY"));
    insurance_.addClaim(sampleClaim("s1", "SENT"));
    // Opens the claim's page, clicks the action and pictures the dialog that appears. `action`
    // names the button on the page, `shown` the widget whose arrival proves the dialog is open.
    const auto saveDialog = [this](const QString& claim, const QString& action, const QString& shown, const QString& name) {
        everyLook([&](QSize size, const QString& variant) {
            openCredit(QStringLiteral("/human/credit/claims/") + claim, size);
            ASSERT_TRUE(waitFor(action));
            click(action);
            ASSERT_TRUE(waitFor(shown));
            auto* dialog = view_->findChild<QDialog*>();
            ASSERT_NE(dialog, nullptr);
            settle();
            expectButtonLabelsFit(*dialog);
            EXPECT_TRUE(saveScreenImage(dialog, name, variant));
            // Cancelled, not confirmed: all eight looks open the same claim, and its status must
            // still offer the action next time.
            click(QStringLiteral("credit-dialog-cancel"));
        });
    };
    // Marking as sent is opened from the READY claim and closing from the SENT one, so the two
    // dialogs need separate claims.
    saveDialog(QStringLiteral("r1"), QStringLiteral("claim-mark-sent"), QStringLiteral("mark-sent-confirm"),
               QStringLiteral("credit-mark-sent"));
    saveDialog(QStringLiteral("s1"), QStringLiteral("claim-close"), QStringLiteral("close-confirm"), QStringLiteral("credit-close-claim"));
}

}  // namespace
}  // namespace tovera::test
