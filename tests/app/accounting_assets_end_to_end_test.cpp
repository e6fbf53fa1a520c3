#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>

#include "app/human_window_fixture.h"
#include "protocol/core/business_days.h"
#include "support/fake_accounting_assets.h"
#include "support/fake_accounting_service.h"
#include "ui/controls/status_chip.h"

namespace tovera::test {
namespace {

// The owner adds a fridge bought today as a paid purchase in the real
// window, watches the preview follow the life typed, saves it, opens it,
// sees its schedule once two months have posted, and reverses the newest
// charge with a reason.
class AccountingAssetsEndToEndTest : public HumanWindowTest {
protected:
    void SetUp() override {
        HumanWindowTest::SetUp();
        accounting_.addFamily(assets_);
        accounting_.setSettings({{"mode", "SIMPLE"}, {"accountingStartDate", "2025-01-01"}});
        assets_.setToday(todayIso());
        assets_.setTypes({{{"id", "type-fridge"}, {"name", "Fridges"}, {"method", "STRAIGHT_LINE"}, {"setBy", "LIFE"},
                           {"lifeMonths", 60}, {"charges", "MONTHS"},
                           {"assetAccount", {{"id", "acc-1210"}, {"code", "1210"}, {"name", "Equipment"}}}}});
        assets_.setMoneyAccounts({{{"id", "bank-1"}, {"kind", "BANK"}, {"name", "National Bank"}}});
    }
    void waitShown(const QString& key) { ASSERT_TRUE(waitUntil([this, key] { return shown(key); })) << key.toStdString(); }
    void choose(const QString& key, const QString& label) {
        auto* box = visible<QComboBox>(key);
        ASSERT_NE(box, nullptr) << key.toStdString();
        const int at = box->findText(label);
        ASSERT_GE(at, 0) << label.toStdString();
        box->setCurrentIndex(at);
        emit box->activated(at);
        dropReplacedPages();
    }
    QString textOf(const QString& key) const {
        auto* view = visible<TextView>(key);
        return view ? view->text() : QString();
    }
    std::vector<RecordedRequest> previews() const { return accounting_.requestsTo("/fixed-assets/preview"); }

    FakeHumanService service_{cloud_};
    FakeAccountingService accounting_{cloud_, service_};
    FakeAccountingAssets assets_;
};

TEST_F(AccountingAssetsEndToEndTest, AFridgeIsBoughtPreviewedSavedOpenedAndItsNewestChargeReversed) {
    click("mode-accounting");
    ASSERT_TRUE(waitUntil([this] { return shown("human-login-submit"); }));
    signIn("owner", FakeHumanService::kOwnerPassword);

    go("/accounting/fixed-assets/new");
    waitShown("asset-name");
    typeInto("asset-name", "Display fridge");
    choose("asset-type", "Fridges");
    typeInto("asset-cost", "1200");
    choose("asset-paid-from", "National Bank");
    waitShown("asset-preview-charge-0");
    EXPECT_TRUE(textOf("asset-preview-charge-0").contains(QStringLiteral("20.00")));

    // The preview follows the life typed: one ask once the typing has stopped.
    const std::size_t asked = previews().size();
    typeInto("asset-life", "12");
    ASSERT_TRUE(waitUntil([this] { return textOf("asset-preview-charge-0").contains(QStringLiteral("100.00")); }));
    EXPECT_EQ(previews().size(), asked + 1);
    EXPECT_EQ(Json::parse(previews().back().body)["lifeMonths"], 12);

    click("asset-save");
    waitShown("asset-status");
    ASSERT_EQ(assets_.assets().size(), 1u);
    const std::string id = assets_.assets().front()["id"];
    EXPECT_TRUE(shown("asset-schedule"));

    // Two months on, the charges of those months have posted.
    const std::string today = todayIso();
    int year = std::stoi(today.substr(0, 4));
    int month = std::stoi(today.substr(5, 2)) + 2;
    if (month > 12) {
        month -= 12;
        ++year;
    }
    char later[16];
    std::snprintf(later, sizeof later, "%04d-%02d-28", year, month);
    assets_.setToday(later);
    go("/accounting");
    go(QStringLiteral("/accounting/fixed-assets/") + QString::fromStdString(id));
    waitShown("asset-reverse");
    EXPECT_TRUE(shown("asset-charge-1-POSTED"));
    EXPECT_TRUE(shown("asset-charge-2-POSTED"));

    click("asset-reverse");
    ASSERT_TRUE(waitUntil([] { return QApplication::activeModalWidget() != nullptr; }));
    QWidget* dialog = QApplication::activeModalWidget();
    QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("reason-field")), QStringLiteral("Life was typed wrong"));
    dialog->findChild<QAbstractButton*>(QStringLiteral("asset-reverse-confirm"))->click();
    waitShown("asset-resume");
    EXPECT_EQ((*assets_.asset(id))["status"], "PAUSED");
    EXPECT_EQ((*assets_.asset(id))["reversalReason"], "Life was typed wrong");
    EXPECT_TRUE(shown("asset-reversal"));
    EXPECT_TRUE(shown("asset-status-banner"));
}

}  // namespace
}  // namespace tovera::test
