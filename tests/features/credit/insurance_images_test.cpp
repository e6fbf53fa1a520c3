/*
 * Brings each insurance screen and dialog to a chosen state and saves a picture of it under a name
 * and a variant. everyLook() calls a test's body with a size and a variant, and the body opens its
 * route again each time. The fakes belong to the test and not to the look, so whatever one look
 * books is still there for the next unless the body puts it back. The wide and the phone layout
 * share one body, and tapRow() hides the difference between them.
 */
#include <QDialog>
#include <QTest>

#include "features/credit/company_payment_screen.h"
#include "features/credit/credit_host.h"
#include "features/credit/insurance_fixture.h"
#include "features/credit/market_price_dialog.h"
#include "support/screen_images.h"
#include "ui/controls/tv_rows_table.h"

namespace tovera::test {
namespace {

// The insurance screens and dialogs, English and Arabic, light and dark,
// at 1280 x 720 and at a phone's 420 x 900.
class InsuranceImages : public InsuranceFixture {
protected:
    // The look lives in one shared instance that outlasts this test. Without the reset, a later
    // test in the same run could meet Arabic texts or dark colours.
    void TearDown() override {
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
        InsuranceFixture::TearDown();
    }
    // The first dialog found under the view, or null when none is open.
    QDialog* dialog() const { return view_->findChild<QDialog*>(); }
    // Taps the row of a wide table or the card of a phone, as a finger would.
    void tapRow(const QString& key) {
        for (TvRowsTable* table : view_->findChildren<TvRowsTable*>()) {
            // A table in the tree may be hidden at this size, so it has to be visible and hold the
            // row. Visibility is asked relative to the view, which also works when the view itself
            // is not on screen. If no table fits, the key is looked up as a card.
            if (table->isVisibleTo(view_.get()) && table->model().rowKeyed(key)) {
                emit table->rowTapped(key);
                return;
            }
        }
        QWidget* card = find(key);
        ASSERT_NE(card, nullptr) << key.toStdString();
        QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
    }
    // A payment of two claims with a rejected line and withholding typed in.
    void typePayment() {
        ASSERT_NO_FATAL_FAILURE(type(QStringLiteral("pay-received-cl-1"), QStringLiteral("396")));
        // The hint is waited for after the received amount is typed, since the next step presses
        // it.
        ASSERT_TRUE(waitFor(QStringLiteral("pay-use-hint-cl-1")));
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("pay-use-hint-cl-1")));
        ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("pay-add-rejected-cl-1")));
        ASSERT_TRUE(waitFor(QStringLiteral("rejected-line")));
        pick(QStringLiteral("rejected-line"), 1);
        // The second line claimed 100 and had 30 rejected before, so 60 fits in the 70 left and
        // the line can be added.
        type(QStringLiteral("rejected-amount"), QStringLiteral("60"));
        type(QStringLiteral("rejected-reason"), QStringLiteral("no approval"));
        click(QStringLiteral("rejected-add"));
        type(QStringLiteral("pay-received-cl-2"), QStringLiteral("100"));
        pick(QStringLiteral("pay-into"), 0);
    }
};

TEST_F(InsuranceImages, TheCompanyPaymentArmedAndDisarmed) {
    // Each look books its payment: every look starts from the claims as seeded.
    const Json first = companies_.claim("cl-1");
    const Json second = companies_.claim("cl-2");
    everyLook([&](QSize size, const QString& variant) {
        companies_.addClaim(first);
        companies_.addClaim(second);
        openCredit(QStringLiteral("/human/credit/company-payment?company=ic-1&claim=cl-1"), size);
        ASSERT_TRUE(waitFor(QStringLiteral("pay-received-cl-1")));
        ASSERT_NO_FATAL_FAILURE(typePayment());
        ASSERT_TRUE(resizeForImage(*view_, size));
        expectButtonLabelsFit(*view_);
        EXPECT_TRUE(saveScreenImage(view_.get(), QStringLiteral("credit-company-payment-armed"), variant));
        // Both must be set before the press. The payment's reply is lost, so the screen cannot
        // tell whether it was booked, and the claims request that follows is held, which keeps the
        // screen disarmed long enough for the picture.
        accounting_.holdNextReply("/api/v1/pos/credit/claims");
        accounting_.loseNextReply(FakeAccountingCompanies::kPayments);
        click(QStringLiteral("pay-save"));
        ASSERT_TRUE(waitUntil([this] { return cloud_.holding(); }));
        settle();
        EXPECT_TRUE(view_->findChild<CompanyPaymentScreen*>()->disarmed());
        EXPECT_TRUE(saveScreenImage(view_.get(), QStringLiteral("credit-company-payment-disarmed"), variant));
        // Lets the held reply through so that the look does not end with a request still waiting.
        cloud_.releaseHeld();
        settle();
    });
}

TEST_F(InsuranceImages, TheRejectedLineDialog) {
    everyLook([&](QSize size, const QString& variant) {
        openCredit(QStringLiteral("/human/credit/company-payment?company=ic-1&claim=cl-1"), size);
        ASSERT_TRUE(waitFor(QStringLiteral("pay-add-rejected-cl-1")));
        click(QStringLiteral("pay-add-rejected-cl-1"));
        ASSERT_TRUE(waitFor(QStringLiteral("rejected-line")));
        pick(QStringLiteral("rejected-line"), 1);
        // More than the 70 left on this line, so the dialog is pictured with its problem showing.
        type(QStringLiteral("rejected-amount"), QStringLiteral("80"));
        ASSERT_NE(dialog(), nullptr);
        settle();
        EXPECT_TRUE(saveScreenImage(dialog(), QStringLiteral("credit-rejected-line"), variant));
        // Closed before the next look opens its route, so that dialog() cannot find this one
        // again.
        dialog()->reject();
        settle();
    });
}

TEST_F(InsuranceImages, TheCompaniesTabAndDialog) {
    everyLook([&](QSize size, const QString& variant) {
        openCredit(QStringLiteral("/human/credit/companies"), size);
        ASSERT_TRUE(waitFor(QStringLiteral("company-add")));
        ASSERT_TRUE(resizeForImage(*view_, size));
        expectButtonLabelsFit(*view_);
        EXPECT_TRUE(saveScreenImage(view_.get(), QStringLiteral("credit-companies"), variant));
        // Opens the company by its row on a wide screen and by its card on a phone.
        tapRow(QStringLiteral("company-row-ic-1"));
        ASSERT_TRUE(waitFor(QStringLiteral("company-save")));
        settle();
        EXPECT_TRUE(saveScreenImage(dialog(), QStringLiteral("credit-company-dialog"), variant));
        dialog()->reject();
        settle();
    });
}

TEST_F(InsuranceImages, TheMarketPriceDialog) {
    everyLook([&](QSize size, const QString& variant) {
        openCredit(QStringLiteral("/human/credit/companies"), size);
        ASSERT_TRUE(waitFor(QStringLiteral("company-add")));
        // The dialog is given the scope by reference, so this pointer has to live until the dialog
        // is closed at the end of the body.
        const std::shared_ptr<CreditScope> scope = creditScopeOf(session_, device_, {});
        // The outcome is not needed here; the dialog is closed by reject() below and saves
        // nothing.
        static_cast<void>(showMarketPriceDialog(view_.get(), *scope));
        ASSERT_TRUE(waitFor(QStringLiteral("market-price-search")));
        type(QStringLiteral("market-price-search"), QStringLiteral("Panadol"));
        click(QStringLiteral("market-price-find"));
        ASSERT_TRUE(waitFor(QStringLiteral("market-price-option-0")));
        EXPECT_TRUE(saveScreenImage(dialog(), QStringLiteral("credit-market-price-search"), variant));
        click(QStringLiteral("market-price-option-0"));
        ASSERT_TRUE(waitFor(QStringLiteral("market-price-save")));
        settle();
        EXPECT_TRUE(saveScreenImage(dialog(), QStringLiteral("credit-market-price"), variant));
        dialog()->reject();
        settle();
    });
}

}  // namespace
}  // namespace tovera::test
