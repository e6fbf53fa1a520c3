/*
 * Drives two fixed-asset stories through the app's window against fake services: buying and
 * reversing a charge, and selling and undoing the sale. Controls are reached by their element
 * keys, and results are checked twice, on the screen and in what the fakes recorded. The fake
 * assets have a date of their own, which decides the charges that have posted, so a test sets it
 * before it opens the asset's page. Pages change asynchronously, so steps that lead to a new page
 * wait for one of its keys before going on.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDate>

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
        // The fake's date starts as the real one, so an asset bought today has no month behind it
        // yet.
        assets_.setToday(todayIso());
        assets_.setTypes({{{"id", "type-fridge"}, {"name", "Fridges"}, {"method", "STRAIGHT_LINE"}, {"setBy", "LIFE"},
                           {"lifeMonths", 60}, {"charges", "MONTHS"},
                           {"assetAccount", {{"id", "acc-1210"}, {"code", "1210"}, {"name", "Equipment"}}}}});
        assets_.setMoneyAccounts({{{"id", "bank-1"}, {"kind", "BANK"}, {"name", "National Bank"}}});
    }
    // Names the missing key on failure. An ASSERT in a helper leaves only the helper, so the test
    // body still goes on after it.
    void waitShown(const QString& key) { ASSERT_TRUE(waitUntil([this, key] { return shown(key); })) << key.toStdString(); }
    void choose(const QString& key, const QString& label) {
        auto* box = visible<QComboBox>(key);
        ASSERT_NE(box, nullptr) << key.toStdString();
        const int at = box->findText(label);
        ASSERT_GE(at, 0) << label.toStdString();
        box->setCurrentIndex(at);
        // Qt emits activated only for a user's choice and not for setCurrentIndex, so it is
        // emitted by hand for the handlers that listen to it.
        emit box->activated(at);
        dropReplacedPages();
    }
    // Empty while the view is not shown, so it can be polled inside waitUntil.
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
    // No life is typed yet, so the type's 60 months apply: 1200 / 60 = 20.00.
    EXPECT_TRUE(textOf("asset-preview-charge-0").contains(QStringLiteral("20.00")));

    // The preview follows the life typed: one ask once the typing has stopped.
    const std::size_t asked = previews().size();
    typeInto("asset-life", "12");
    // 1200 / 12 = 100.00. Waiting for this text first means that the request counted next has
    // already been answered.
    ASSERT_TRUE(waitUntil([this] { return textOf("asset-preview-charge-0").contains(QStringLiteral("100.00")); }));
    // Typing "12" takes two keystrokes, so a preview sent for each key would add two requests.
    EXPECT_EQ(previews().size(), asked + 1);
    EXPECT_EQ(Json::parse(previews().back().body)["lifeMonths"], 12);

    click("asset-save");
    waitShown("asset-status");
    ASSERT_EQ(assets_.assets().size(), 1u);
    const std::string id = assets_.assets().front()["id"];
    EXPECT_TRUE(shown("asset-schedule"));

    // Two months on, the charges of those months have posted.
    const std::string today = todayIso();
    // Adds two months by hand to a date written as year-month-day: 2025-11-20 gives month 13,
    // which becomes 2026-01-28. Day 28 exists in every month, so the result is a valid date
    // whatever today is.
    int year = std::stoi(today.substr(0, 4));
    int month = std::stoi(today.substr(5, 2)) + 2;
    if (month > 12) {
        month -= 12;
        ++year;
    }
    char later[16];
    std::snprintf(later, sizeof later, "%04d-%02d-28", year, month);
    assets_.setToday(later);
    // Leaves for another page and comes back, so that the asset is opened again after the fake's
    // date has moved.
    go("/accounting");
    go(QStringLiteral("/accounting/fixed-assets/") + QString::fromStdString(id));
    waitShown("asset-reverse");
    EXPECT_TRUE(shown("asset-charge-1-POSTED"));
    EXPECT_TRUE(shown("asset-charge-2-POSTED"));

    click("asset-reverse");
    // The dialog is looked up as the application's modal widget, and its field and button are then
    // searched from there.
    ASSERT_TRUE(waitUntil([] { return QApplication::activeModalWidget() != nullptr; }));
    QWidget* dialog = QApplication::activeModalWidget();
    QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("reason-field")), QStringLiteral("Life was typed wrong"));
    dialog->findChild<QAbstractButton*>(QStringLiteral("asset-reverse-confirm"))->click();
    // Reversing a charge also pauses the asset: the page offers to resume it, and the fake holds
    // PAUSED with the reason typed.
    waitShown("asset-resume");
    EXPECT_EQ((*assets_.asset(id))["status"], "PAUSED");
    EXPECT_EQ((*assets_.asset(id))["reversalReason"], "Life was typed wrong");
    EXPECT_TRUE(shown("asset-reversal"));
    EXPECT_TRUE(shown("asset-status-banner"));
}

// A fridge bought a year ago whose charges the books last posted two months
// ago: the owner previews its sale, reviews the two charges that post first
// and the loss, posts it, and then undoes the disposal with a reason.
TEST_F(AccountingAssetsEndToEndTest, APostedAssetIsSoldAfterItsReviewAndTheDisposalUndone) {
    const auto account = [](const char* id, const char* code, const char* name, const char* type) {
        return Json{{"id", id}, {"code", code}, {"name", name}, {"type", type}, {"children", Json::array()}};
    };
    assets_.setChart(Json::array({account("acc-1210", "1210", "Equipment", "ASSET"),
                                  account("acc-1290", "1290", "Accumulated depreciation", "ASSET"),
                                  account("acc-4910", "4910", "Gain on disposal of assets", "REVENUE"),
                                  account("acc-7101", "7101", "Depreciation expense", "EXPENSE"),
                                  account("acc-7910", "7910", "Loss on disposal of assets", "OTHER_EXPENSE")}));
    const QDate today = QDate::fromString(QString::fromStdString(todayIso()), Qt::ISODate);
    // The fake's date lies two months back when the asset is added, which leaves later charges
    // unposted. addMonths keeps to valid dates: 30 April 2025 gives 28 February.
    assets_.setToday(today.addMonths(-2).toString(Qt::ISODate).toStdString());
    // The first of the month a year ago: 17 June 2025 gives 2024-06-01.
    const std::string bought = QDate(today.addYears(-1).year(), today.addYears(-1).month(), 1).toString(Qt::ISODate).toStdString();
    // 2400.00 over 24 months is 100.00 a month. After about a year some 1200 is left, so the sale
    // for 900 below makes a loss.
    const std::string id = assets_.addAsset({{"name", "Display fridge"}, {"branchId", service_.branches().front().id}, {"origin", "PAID"}, {"purchaseDate", bought},
                                             {"cost", "2400.00"}, {"moneyAccountId", "bank-1"}, {"depreciationStart", bought},
                                             {"method", "STRAIGHT_LINE"}, {"setBy", "LIFE"}, {"lifeMonths", 24}, {"charges", "MONTHS"},
                                             {"assetAccountId", "acc-1210"}, {"expenseAccountId", "acc-7101"},
                                             {"accumulatedAccountId", "acc-1290"}});
    click("mode-accounting");
    ASSERT_TRUE(waitUntil([this] { return shown("human-login-submit"); }));
    signIn("owner", FakeHumanService::kOwnerPassword);

    go(QStringLiteral("/accounting/fixed-assets/") + QString::fromStdString(id));
    waitShown("asset-dispose");
    click("asset-dispose");
    waitShown("dispose-method-SALE");
    typeInto("dispose-amount", "900");
    choose("dispose-received", "National Bank");
    click("dispose-review");
    waitShown("dispose-gain-loss");
    EXPECT_TRUE(shown("dispose-posts-first"));
    EXPECT_TRUE(shown("dispose-first-1"));
    EXPECT_EQ(accounting_.requestsTo("/fixed-assets/" + id + "/disposal/preview").size(), 1u);

    click("dispose-confirm");
    waitShown("asset-disposal");
    // The preview's path only begins like this one and is not counted here, so a size of one means
    // that the disposal was posted once.
    const std::vector<RecordedRequest> disposals = accounting_.requestsTo("/fixed-assets/" + id + "/disposal");
    ASSERT_EQ(disposals.size(), 1u);
    EXPECT_EQ(Json::parse(disposals.front().body)["version"], 1);
    EXPECT_EQ((*assets_.asset(id))["status"], "DISPOSED");
    EXPECT_TRUE(shown("asset-entry-posted"));

    click("asset-undo-disposal");
    ASSERT_TRUE(waitUntil([] { return QApplication::activeModalWidget() != nullptr; }));
    QWidget* dialog = QApplication::activeModalWidget();
    QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("reason-field")), QStringLiteral("The buyer backed out"));
    dialog->findChild<QAbstractButton*>(QStringLiteral("reason-confirm"))->click();
    // The undo is complete when the page offers the disposal again; by then the fake has the asset
    // ACTIVE and keeps the reason typed.
    waitShown("asset-dispose");
    EXPECT_FALSE(shown("asset-disposal"));
    EXPECT_EQ((*assets_.asset(id))["status"], "ACTIVE");
    EXPECT_EQ((*assets_.asset(id))["undoReason"], "The buyer backed out");
}

}  // namespace
}  // namespace tovera::test
