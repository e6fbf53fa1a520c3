/*
 * Runs one supplier return from sign-in to history in the real window, against fakes that share
 * one cloud. The fixture seeds a product, one stock row and a staff account before the app starts,
 * so the window's first reads can find them. The test then searches, picks the row, takes the
 * quantity from quarantine and confirms twice, because the first answer is dropped. What the
 * screen says is compared with what the return fake received and kept.
 */
#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "app/app_window_fixture.h"
#include "features/auth/auth_controller.h"
#include "router/router.h"
#include "support/event_loop_wait.h"
#include "support/fake_human_service.h"
#include "support/fake_supplier_return_service.h"
#include "support/fake_transfer_service.h"
#include "support/screen_images.h"
#include "ui/controls/notice_banner.h"
#include "ui/design/text_view.h"

namespace tovera::test {
namespace {

// Used for the seeded row and again in the key of its pick button, which joins the stock row's id
// and this one with a slash.
const std::string kNile = "52000000-0000-4000-8000-000000000001";

// The whole app in its real window: a warehouse user returns stock of the
// chosen warehouse to its supplier over the service, and the confirm whose
// answer is lost is made once.
class WarehouseSupplierReturnsEndToEndTest : public AppWindowTest {
protected:
    void SetUp() override {
        AppWindowTest::SetUp();
        const std::string product = catalogue_.addProduct("Calmol");
        catalogue_.addUnit(product, "Tablet", "1");
        // A box counts as ten tablets, so the half box typed later is five base units.
        catalogue_.addUnit(product, "Box", "10");
        returns_.addLotRow(warehouse_, {{"branch_batch_stock_id", "51000000-0000-4000-8000-000000000001"},
                                        {"supplier_id", kNile},
                                        {"supplier_name", "Nile Pharma"},
                                        {"product_kind", "CENTRAL"},
                                        {"product_id", product},
                                        {"product_name_en", "Calmol 500"},
                                        {"product_name_ar", "كالمول ٥٠٠"},
                                        {"batch_number", "LOT-7"},
                                        {"expiry_date", "2027-03-31"},
                                        {"inventory_lot_id", "54000000-0000-4000-8000-000000000001"},
                                        {"available", "40"},
                                        {"quarantine", "6"},
                                        {"unit_cost", "2.5000"}});
        service_.addStaff("sami", "sami-password", {"transfers"}, {warehouse_});
        startApp();
    }

    // A deferred delete can otherwise wait until control returns to an outer event loop; sending
    // it here removes the replaced widgets at once.
    static void dropReplacedPages() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    void go(const QString& location) {
        app_->router().go(location);
        dropReplacedPages();
    }
    bool appears(const QString& key) {
        return waitUntil([&] {
            dropReplacedPages();
            // Being shown is not enough for a click: the control must also be enabled and laid out
            // to a size that is not empty.
            return shown(key) && visible(key)->isEnabled() && !visible(key)->size().isEmpty();
        });
    }
    void press(const QString& key) {
        // A failure here returns from press alone; the calling test records it and goes on with
        // its next line.
        ASSERT_TRUE(appears(key)) << key.toStdString();
        click(key);
        dropReplacedPages();
    }

    FakeHumanService service_{cloud_};
    FakeTransferService catalogue_{cloud_, service_};
    FakeSupplierReturnService returns_{cloud_, service_};
    // Built after service_, which it calls, and before SetUp, which gives the id to the stock row
    // and to the staff account.
    const std::string warehouse_ = service_.addBranch("Central store", "WAREHOUSE");
};

TEST_F(WarehouseSupplierReturnsEndToEndTest, AQuarantineReturnWhoseAnswerIsLostIsMadeOnceAndListed) {
    go("/warehouse/supplier-returns");
    ASSERT_TRUE(appears("human-login-password")) << "the route waits for the sign-in";
    typeInto("human-login-account", FakeHumanService::kAccountNumber);
    typeInto("human-login-username", "sami");
    typeInto("human-login-password", "sami-password");
    QTest::keyClick(visible<QLineEdit>("human-login-password"), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([this] { return app_->humanController().signedIn() && !app_->humanController().busy(); }));
    // The workspace's start chooses the account's one warehouse.
    go("/warehouse");
    go("/warehouse/supplier-returns");
    ASSERT_TRUE(appears("supplier-returns-" + QString::fromStdString(warehouse_)));
    ASSERT_TRUE(appears("supplier-return-query"));
    saveLooks("warehouse-supplier-returns-empty");

    typeInto("supplier-return-query", "calmol");
    press("supplier-return-search-go");
    const QString key = QStringLiteral("51000000-0000-4000-8000-000000000001/") + QString::fromStdString(kNile);
    press("supplier-return-pick-" + key);
    press("supplier-return-from-quarantine-0");
    typeInto("supplier-return-quantity-0", "0.5");
    ASSERT_TRUE(appears("supplier-return-confirm"));
    saveLooks("warehouse-supplier-returns-line");
    // Armed before the press, so that the submit reaches the service while the window gets no
    // answer to it.
    returns_.loseNextAnswer("submit");
    press("supplier-return-confirm");
    ASSERT_TRUE(waitUntil([this] { return returns_.submitted().size() == 1; }));
    ASSERT_TRUE(appears("supplier-return-confirm")) << "the draft stays for a retry";
    press("supplier-return-confirm");
    ASSERT_TRUE(appears("supplier-return-done"));
    EXPECT_EQ(visible<NoticeBanner>("supplier-return-done")->detail()->text(),
              "Return SR-000001 recorded. The stock is out.");
    // Two requests arrive but one return is kept, and the retry must repeat the first request
    // unchanged instead of building a fresh one.
    ASSERT_EQ(returns_.submitted().size(), 2u);
    EXPECT_EQ(returns_.submitted()[1], returns_.submitted()[0]);
    ASSERT_EQ(returns_.returns().size(), 1u);
    EXPECT_EQ(returns_.returns()[0]["lines"][0]["from_bucket"], "QUARANTINE");
    // Half a box of 10 is 5 base units, and the 6 in quarantine fall to 1; booking the retry as
    // well would have needed 10.
    EXPECT_EQ(returns_.returns()[0]["lines"][0]["base_unit_quantity"], "5.000000");
    EXPECT_EQ(returns_.lotRow(0)["quarantine"], "1.000000");
    ASSERT_TRUE(appears("supplier-return-history-" + QString::fromStdString(returns_.returns()[0]["id"])));
    saveLooks("warehouse-supplier-returns-done");
}

}  // namespace
}  // namespace tovera::test
