/*
 * Follows a customer's account from the credit list to the statement, tries to print with no
 * printer chosen, and records a payment whose reply is lost. The fakes hold the account and the
 * payments, so the test can compare what the page says with what was recorded. The order matters
 * at the end: the reply is set to be lost just before Save, the form is then cancelled, and the
 * statement is read again to show the true balance.
 */
#include "app/human_window_fixture.h"
#include "features/credit/account_payment_dialog.h"
#include "support/fake_accounting_credit.h"
#include "ui/controls/notice_banner.h"
#include "support/fake_accounting_service.h"
#include "ui/controls/tv_rows_table.h"

namespace tovera::test {
namespace {

// Credit and insurance opened from the user-account workspace in the real window.
class CreditEndToEndTest : public HumanWindowTest {
protected:
    void SetUp() override {
        HumanWindowTest::SetUp();
        accounting_.addFamily(credit_);
        // The balance of 1250.50 is the figure to follow: the payment of 200 leaves the 1,050.50
        // expected on the statement at the end.
        credit_.addCustomer("c-1", "Mona Adel", "01012345678", "2000", "1250.50", 75);
        credit_.setMoneyPlaces({{"accounting", false},
                                {"cash", {{{"branchId", "b-1"}, {"label", "Cash at Main street"}}}},
                                {"bankNameTyped", false}});
    }
    FakeHumanService service_{cloud_};
    FakeAccountingService accounting_{cloud_, service_};
    FakeAccountingCredit credit_;
};

TEST_F(CreditEndToEndTest, AnOwnerOpensAStatementPrintsItAndALostPaymentIsNeverSentTwice) {
    click("mode-human");
    signIn("owner", FakeHumanService::kOwnerPassword);
    click("human-nav-credit");
    ASSERT_TRUE(waitUntil([this] { return shown("credit-accounts-search"); }));
    EXPECT_EQ(app_->router().location(), QStringLiteral("/human/credit"));
    auto* accounts = app_->window()->findChild<TvRowsTable*>();
    ASSERT_NE(accounts, nullptr);
    ASSERT_TRUE(accounts->model().rowKeyed(QStringLiteral("credit-account-c-1")));

    // Rows live in the table's model and are not widgets that click() could find by key, so the
    // tap is sent as the table's own signal.
    emit accounts->rowTapped(QStringLiteral("credit-account-c-1"));
    ASSERT_TRUE(waitUntil([this] { return shown("statement-print"); }));
    EXPECT_EQ(app_->router().location(), QStringLiteral("/human/credit/customers/c-1"));
    click("statement-print");
    ASSERT_TRUE(waitUntil([this] { return shown("statement-print-note"); }));
    // Gathers the text of every banner with this name, shown or not, and joins them so that a
    // failure prints them all.
    QStringList note;
    for (const NoticeBanner* banner : app_->window()->findChildren<NoticeBanner*>(QStringLiteral("statement-print-note"))) {
        note << banner->detail()->text();
    }
    EXPECT_TRUE(note.join(u'|').contains(QStringLiteral("Choose a receipt printer in Settings first."))) << note.join(u'|').toStdString();

    click("statement-record-payment");
    ASSERT_TRUE(waitUntil([this] { return shown("account-payment-into"); }));
    typeInto("account-payment-amount", QStringLiteral("200"));
    pickDown("account-payment-into", 1);
    ASSERT_TRUE(waitUntil([this] { return visible("account-payment-save")->isEnabled(); }));
    accounting_.loseNextReply(FakeAccountingCredit::kPayments);
    click("account-payment-save");
    // The form is looked up again on each poll and may be null. Once disarmed, it keeps Save
    // disabled, so the same payment cannot be sent a second time from it.
    ASSERT_TRUE(waitUntil([this] {
        auto* form = app_->window()->findChild<AccountPaymentForm*>();
        return form != nullptr && form->disarmed();
    }));
    EXPECT_FALSE(visible("account-payment-save")->isEnabled());
    // Leaving the form does not drop the matter: the statement page itself has to say that the
    // payment is unconfirmed.
    click("credit-dialog-cancel");
    ASSERT_TRUE(waitUntil([this] { return shown("account-payment-unconfirmed"); }));
    // The re-read statement shows the payment the lost reply hid, and it was recorded once.
    ASSERT_TRUE(waitUntil([this] { return showsText(QStringLiteral("EGP\u00A01,050.50")); }));
    EXPECT_EQ(credit_.customerPayments().size(), 1u);
}

}  // namespace
}  // namespace tovera::test
