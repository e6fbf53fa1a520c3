/*
 * Records one company payment spread over two claims, then sets and clears a product's market
 * price, all through the real window. The payment goes from the insurance tab to its own page,
 * where each claim gets its received amount and the first also a withheld and a rejected one. The
 * fakes keep the payment, the claims and the prices, and the test checks them after each save.
 * Both fakes are registered with the same accounting service, since the page needs money places
 * from one and claims from the other.
 */
#include <QAbstractButton>
#include <QLineEdit>

#include "app/human_window_fixture.h"
#include "support/fake_accounting_companies.h"
#include "support/fake_accounting_credit.h"
#include "support/fake_accounting_service.h"
#include "ui/controls/tv_rows_table.h"

namespace tovera::test {
namespace {

// Insurance payments and market prices opened from the user-account workspace in the real window.
class CreditInsuranceEndToEndTest : public HumanWindowTest {
protected:
    void SetUp() override {
        HumanWindowTest::SetUp();
        accounting_.addFamily(credit_);
        accounting_.addFamily(companies_);
        seedInsurance(companies_);
        credit_.setMoneyPlaces({{"accounting", false},
                                {"cash", {{{"branchId", "b-1"}, {"label", "Cash at Main street"}}}},
                                {"bankNameTyped", true}});
    }
    // Table rows are entries in a model, so shown() cannot find them by key. Hidden tables are
    // skipped, as another page or tab may still hold one.
    bool rowShown(const QString& key) const {
        for (const TvRowsTable* table : app_->window()->findChildren<TvRowsTable*>()) {
            if (table->isVisible() && table->model().rowKeyed(key)) return true;
        }
        return false;
    }
    // Goes through the whole dialog from the setup page, so that page has to be open already. An
    // empty price leaves the field blank, which clears the stored price.
    void setPrice(const QString& price) {
        ASSERT_NO_FATAL_FAILURE(click("setup-market-price"));
        ASSERT_TRUE(waitUntil([this] { return shown("market-price-search"); }));
        ASSERT_NO_FATAL_FAILURE(typeInto("market-price-search", QStringLiteral("Panadol 500")));
        ASSERT_NO_FATAL_FAILURE(click("market-price-find"));
        ASSERT_TRUE(waitUntil([this] { return shown("market-price-option-0"); }));
        ASSERT_NO_FATAL_FAILURE(click("market-price-option-0"));
        ASSERT_TRUE(waitUntil([this] { return shown("market-price-field") && shown("market-price-save"); }));
        // Cleared first because on a second visit the field may hold the price saved before, and
        // new text would otherwise be added to it.
        visible<QLineEdit>("market-price-field")->clear();
        if (!price.isEmpty()) typeInto("market-price-field", price);
        ASSERT_NO_FATAL_FAILURE(click("market-price-save"));
        // Waits for the field to go away, so the caller can read the stored price right after this
        // returns.
        ASSERT_TRUE(waitUntil([this] { return !shown("market-price-field"); }));
    }

    FakeHumanService service_{cloud_};
    FakeAccountingService accounting_{cloud_, service_};
    FakeAccountingCredit credit_;
    FakeAccountingCompanies companies_;
};

TEST_F(CreditInsuranceEndToEndTest, AnOwnerSplitsACompanyPaymentOverTwoClaimsAndSetsAndClearsAMarketPrice) {
    click("mode-human");
    signIn("owner", FakeHumanService::kOwnerPassword);
    click("human-nav-credit");
    ASSERT_TRUE(waitUntil([this] { return shown("credit-tab-3"); }));
    click("credit-tab-3");
    ASSERT_TRUE(waitUntil([this] { return shown("payments-record"); }));
    click("payments-record");
    ASSERT_TRUE(waitUntil([this] { return shown("record-company-payment"); }));
    click("record-company-payment");
    ASSERT_TRUE(waitUntil([this] { return shown("pay-company"); }));
    EXPECT_EQ(app_->router().location(), QStringLiteral("/human/credit/company-payment"));
    pickDown("pay-company", 1);
    ASSERT_TRUE(waitUntil([this] { return shown("pay-received-cl-1") && shown("pay-received-cl-2"); }));

    typeInto("pay-received-cl-1", QStringLiteral("396"));
    // The hint exists only after an amount is typed, hence the null check. It offers one hundredth
    // of what was received: 396 gives 3.96.
    ASSERT_TRUE(waitUntil([this] {
        auto* use = visible<QAbstractButton>("pay-use-hint-cl-1");
        return use != nullptr && use->text() == QStringLiteral("Use 3.96");
    }));
    click("pay-use-hint-cl-1");
    EXPECT_EQ(visible<QLineEdit>("pay-withheld-cl-1")->text(), QStringLiteral("3.96"));
    click("pay-add-rejected-cl-1");
    ASSERT_TRUE(waitUntil([this] { return shown("rejected-line"); }));
    // The line picked here is the one the saved payment has to name as l-2.
    pickDown("rejected-line", 2);
    typeInto("rejected-amount", QStringLiteral("60"));
    typeInto("rejected-reason", QStringLiteral("no approval"));
    click("rejected-add");
    ASSERT_TRUE(waitUntil([this] { return rowShown(QStringLiteral("pay-rejected-cl-1-0")); }));
    typeInto("pay-received-cl-2", QStringLiteral("120"));
    pickDown("pay-into", 1);
    // Save is awaited as enabled, which needs the amounts and the place the money goes into to be
    // filled in.
    ASSERT_TRUE(waitUntil([this] { return visible("pay-save") && visible("pay-save")->isEnabled(); }));
    click("pay-save");
    ASSERT_TRUE(waitUntil([this] { return shown("pay-done"); }));

    ASSERT_EQ(companies_.companyPayments().size(), 1u);
    const Json& paid = companies_.companyPayments().front();
    // The money place picked was the cash at Main street, and its branch b-1 has to travel with
    // the payment.
    EXPECT_EQ(paid["branchId"], "b-1");
    ASSERT_EQ(paid["claims"].size(), 2u);
    EXPECT_EQ(paid["claims"][0]["withheld"], "3.96");
    EXPECT_EQ(paid["claims"][0]["rejected"][0]["claimLineId"], "l-2");
    // 396 received, 3.96 withheld and 60 rejected settle 459.96 of the claim; with 40.04 still
    // open that makes 500. The second claim is covered by its 120 alone and so becomes paid.
    EXPECT_EQ(companies_.claim("cl-1")["settled"]["open"], "40.0400");
    EXPECT_EQ(companies_.claim("cl-2")["status"], "PAID");

    go(QStringLiteral("/human/setup"));
    ASSERT_TRUE(waitUntil([this] { return shown("setup-market-price"); }));
    ASSERT_NO_FATAL_FAILURE(setPrice(QStringLiteral("1300")));
    EXPECT_EQ(companies_.marketPrice("p-1")["price"], "1300.0000");
    // An empty price has to be stored as null, not as zero or as the 1300 set before.
    ASSERT_NO_FATAL_FAILURE(setPrice(QString()));
    EXPECT_TRUE(companies_.marketPrice("p-1")["price"].is_null());
}

}  // namespace
}  // namespace tovera::test
