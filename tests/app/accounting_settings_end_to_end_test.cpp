#include <QCheckBox>
#include <QComboBox>

#include "app/human_window_fixture.h"
#include "protocol/core/wire_json.h"
#include "support/fake_accounting_service.h"
#include "support/fake_accounting_settings.h"
#include "support/fake_report_service.h"

namespace tovera::test {
namespace {

// An owner starts accounting in the real window, enters the opening balances,
// then adds an expense category and a tax and assigns products to the tax.
class AccountingSettingsEndToEndTest : public HumanWindowTest {
protected:
    void SetUp() override {
        HumanWindowTest::SetUp();
        accounting_.setStarted(false);
        accounting_.addFamily(settings_);
        settings_.setOpeningBooks({{"inventory", {{{"branchName", "Downtown"}, {"value", "40000.0000"}}}},
                                   {"inventoryTotal", "40000.0000"},
                                   {"moneyAccounts", {{{"id", "drawer-1"}, {"kind", "CASH"}, {"name", "Front drawer"}}}}});
        settings_.setSupplierName("sup-1", "Nile Pharma");
        reports_.setSuppliers(Json::array({{{"id", "sup-1"}, {"display_name", "Nile Pharma"}}}));
        settings_.setAccounts(Json::array({{{"code", "6101"}, {"name", "Rent"}, {"type", "EXPENSE"}}}));
        std::vector<Json> products;
        for (const char* name : {"Sun cream", "Face wash", "Lip balm", "Panadol"}) {
            products.push_back({{"productKey", "p-" + std::to_string(products.size())}, {"name", name},
                                {"category", products.size() < 3 ? "SKINCARE" : "MEDICINE"}});
        }
        settings_.setProducts(std::move(products));
    }
    void waitShown(const QString& key) { ASSERT_TRUE(waitUntil([this, key] { return shown(key); })) << key.toStdString(); }

    FakeHumanService service_{cloud_};
    FakeAccountingService accounting_{cloud_, service_};
    FakeAccountingSettings settings_{accounting_};
    FakeReportService reports_{cloud_, service_};
};

TEST_F(AccountingSettingsEndToEndTest, AnOwnerStartsAccountingPostsTheOpeningChangesSettingsAndAssignsATax) {
    click("mode-accounting");
    ASSERT_TRUE(waitUntil([this] { return shown("human-login-submit"); }));
    signIn("owner", FakeHumanService::kOwnerPassword);
    waitShown("accounting-not-set-up");
    click("accounting-start");
    waitShown("opening-next");
    click("opening-next");
    waitShown("opening-setup");
    click("opening-setup");
    waitShown("opening-capital");
    EXPECT_TRUE(accounting_.started());
    EXPECT_EQ(app_->router().location(), "/accounting/opening/3");

    typeInto("opening-cash-0", "2,500");
    click("opening-add-supplier");
    ASSERT_TRUE(waitUntil([this] {
        auto* supplier = visible<QComboBox>("opening-owed-supplier");
        return supplier != nullptr && supplier->count() == 1;
    }));
    QTest::keyClick(visible<QComboBox>("opening-owed-supplier"), Qt::Key_Down);
    typeInto("opening-owed-amount", "1000");
    typeInto("opening-owed-invoice", "INV-77");
    click("opening-owed-add");
    waitShown("opening-owed-0");
    click("opening-use-balancing");
    EXPECT_EQ(visible<QLineEdit>("opening-capital")->text(), u"41500.00");
    EXPECT_TRUE(showsText(QStringLiteral("The rest = owned EGP\u00A042,500.00 − owed EGP\u00A01,000.00 − capital EGP\u00A041,500.00 = EGP\u00A00.00 "
                                         "(3201 Retained earnings; below zero is a loss kept from before)")));
    click("opening-post");
    waitShown("opening-redo");
    ASSERT_EQ(settings_.openings().size(), 1u);
    EXPECT_EQ(WireJson::javascript(settings_.openings()[0]),
              R"({"cash":[{"moneyAccountId":"drawer-1","amount":"2500"}],)"
              R"("suppliers":[{"supplierId":"sup-1","billDate":"2026-03-01","amount":"1000","invoiceNumber":"INV-77"}],)"
              R"("capital":"41500.0000","expectedAttempt":1})");

    go("/accounting/settings");
    waitShown("general-save");
    typeInto("general-approval-limit", "7,500");
    click("general-save");
    ASSERT_TRUE(waitUntil([this] { return settings_.patches().size() == 1; }));
    EXPECT_EQ(WireJson::javascript(settings_.patches()[0]), R"({"approvalLimit":"7500"})");

    go("/accounting/settings/categories");
    waitShown("category-account");
    typeInto("category-name", "Cleaning");
    // Arabic is not typed key by key: the test keyboard knows Latin keys only.
    visible<QLineEdit>("category-name-ar")->setText(QStringLiteral("تنظيف"));
    QTest::keyClick(visible<QComboBox>("category-account"), Qt::Key_Down);
    click("category-add");
    ASSERT_TRUE(waitUntil([this] { return settings_.categories().size() == 1; }));

    go("/accounting/settings/taxes");
    waitShown("taxes-add");
    click("taxes-add");
    waitShown("tax-name");
    typeInto("tax-name", "VAT 14%");
    visible<QLineEdit>("tax-name-ar")->setText(QStringLiteral("ضريبة 14%"));
    typeInto("tax-rate", "14");
    click("tax-save");
    ASSERT_TRUE(waitUntil([this] { return settings_.taxes().size() == 1; }));
    EXPECT_EQ(WireJson::javascript(settings_.taxes()[0]), R"({"id":"tax-1","name":"VAT 14%","nameAr":"ضريبة 14%","rate":"0.14"})");
    waitShown("tax-assign-tax-1");
    click("tax-assign-tax-1");
    waitShown("assign-cat-SKINCARE");
    click("assign-cat-SKINCARE");
    ASSERT_TRUE(waitUntil([this] { return shown("assign-product-2") && !shown("assign-product-3"); }));
    for (const char* row : {"assign-product-0", "assign-product-1", "assign-product-2"}) {
        visible<QWidget>(QString::fromLatin1(row))->findChild<QCheckBox*>()->click();
    }
    ASSERT_TRUE(waitUntil([this] { return showsText(QStringLiteral("3 products will use VAT 14% from 2 Mar 2026")); }));
    click("assign-save");
    ASSERT_TRUE(waitUntil([this] { return app_->router().location() == u"/accounting/settings/taxes"; }));
    for (const Json& product : settings_.products()) {
        EXPECT_EQ(product.contains("taxId"), product["category"] == "SKINCARE") << product["name"];
    }
    waitShown("tax-row-tax-1");
}

}  // namespace
}  // namespace tovera::test
