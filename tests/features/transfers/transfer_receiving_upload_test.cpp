/*
 * Drives the transfer receiving page as a user would, through real widgets, and checks the result
 * in the controller, the local database and the cloud service. The test fixture puts the screen in
 * a shown window over a controller that it keeps as a raw pointer, and its helpers find widgets by
 * object name and wait until the controller is idle before going on. The test picks a transfer,
 * enters part quantities, reviews and confirms, then inspects the queued receipt and the lot row.
 * It then synchronizes, moves the manual clock forward so that the page reads the new state, and
 * reloads the transfer to see what is left.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "features/transfers/transfer_receiving_fixture.h"
#include "features/transfers/transfer_receiving_screen.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/decode.h"
#include "protocol/core/members.h"
#include "support/event_loop_wait.h"
#include "support/manual_clock.h"
#include "support/manual_scheduler.h"
#include "support/run_task.h"
#include "ui/controls/status_chip.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"

namespace tovera::test {
namespace {

using namespace receipt_samples;

// The fixture's Main and cloud service, with the page over the Main's own
// controller and backend in a window.
class TransferReceivingUploadTest : public TransferReceivingTest {
protected:
    void SetUp() override {
        TransferReceivingTest::SetUp();
        // The assertions compare English text, so the locale is fixed before any widget is built.
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
        // Held as a raw pointer from here on, so TearDown has to call its release().
        controller_ = controller().release();
        window_ = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // The layout reparents the screen to the window, so resetting window_ deletes it too. The
        // screen takes the test's scheduler, which lets the test decide when timed work runs.
        layout->addWidget(new TransferReceivingScreen({.controller = *controller_, .onRecovery = [] {}, .scheduler = scheduler_}));
        window_->resize(1400, 1000);
        window_->show();
        settle();
    }
    void TearDown() override {
        // The screen refers to the controller, so the window goes first, then the controller, and
        // the base fixture last.
        window_.reset();
        controller_->release();
        TransferReceivingTest::TearDown();
    }

    void settle() {
        ASSERT_TRUE(waitUntil([this] { return !controller_->busy(); }));
        // Handling events can queue more of them, such as a rebuild that posts a layout request,
        // so a second pass follows.
        QApplication::processEvents();
        QApplication::processEvents();
    }
    template <typename T = QWidget>
    T* find(const QString& key) const {
        // Several widgets may carry the same name, for example hidden ones, so the first one not
        // hidden within the window wins. The result is null when there is none.
        for (T* found : window_->findChildren<T*>(key)) {
            if (found->isVisibleTo(window_.get())) return found;
        }
        return nullptr;
    }
    // As a user does, once the field shows: a rebuild while the controller works puts it back afterwards.
    void type(const QString& key, const QString& text) {
        ASSERT_TRUE(waitUntil([&] { return find<QLineEdit>(key) != nullptr; })) << key.toStdString();
        // Looked up afresh on each call because a rebuild may replace the widget. Key clicks add
        // to whatever the field already holds; nothing is cleared first.
        QLineEdit* target = find<QLineEdit>(key);
        target->setFocus();
        QTest::keyClicks(target, text);
        QApplication::processEvents();
    }
    void press(const QString& key) {
        ASSERT_TRUE(waitUntil([&] { return find<TvButton>(key) != nullptr; })) << key.toStdString();
        auto* button = find<TvButton>(key);
        // Clicking a disabled button does nothing, so without this check the test would fail later
        // and far from the cause.
        ASSERT_TRUE(button->isEnabled()) << key.toStdString();
        button->click();
        settle();
    }
    QStringList history() const {
        QStringList shown;
        // The history widget must be showing, since the result of find is used without a null
        // check.
        for (auto* text : find(QStringLiteral("transfer-history"))->findChildren<TextView*>()) shown.push_back(text->text());
        return shown;
    }
    std::optional<std::string> lotRow(const std::string& lotId) {
        // The id is captured by value so that the task owns its copy. A lot without a row gives
        // nullopt.
        return runTask(runtime_->services().storage().read([lotId](StorageTransaction& transaction) {
            SqliteStatement statement =
                transaction.connection().prepare("SELECT raw_json FROM local_receipt_metadata WHERE id=?");
            statement.bindText(1, lotId);
            return statement.step() ? statement.optionalText(0) : std::nullopt;
        }));
    }

    ManualClock clock_;
    // Built from clock_, so it must stay declared after it: members are initialized in declaration
    // order.
    ManualScheduler scheduler_{clock_};
    TransferReceivingController* controller_ = nullptr;
    std::unique_ptr<QWidget> window_;
};

TEST_F(TransferReceivingUploadTest, APartReceivedLikeAUserCommitsOnceQuarantinesTheRecallAndReadsSynced) {
    ASSERT_TRUE(waitUntil([this] { return find<QComboBox>(QStringLiteral("transfer-pick")) != nullptr; }))
        << "the service lists the transfer on its way here";
    auto* pick = find<QComboBox>(QStringLiteral("transfer-pick"));
    // findData returns -1 when the transfer is not in the list.
    const int listed = pick->findData(QString::fromStdString(kTransfer));
    ASSERT_GE(listed, 0);
    // Setting the index from code does not emit activated, which Qt keeps for user choices, so the
    // signal is emitted by hand.
    pick->setCurrentIndex(listed);
    emit pick->activated(listed);  // choosing a transfer loads it
    settle();
    ASSERT_TRUE(controller_->view()) << "inspected";
    ASSERT_FALSE(controller_->view()->blocked);

    type(QStringLiteral("transfer-portion-") + QString::fromStdString(kCentralAllocation), QStringLiteral("4"));
    type(QStringLiteral("transfer-portion-") + QString::fromStdString(kOwnAllocation), QStringLiteral("0.5"));
    type(QStringLiteral("transfer-portion-") + QString::fromStdString(kSecondOwnAllocation), QStringLiteral("0.5"));
    // The price is keyed by product, not allocation, so one entry serves both lots of the own
    // product.
    type(QStringLiteral("transfer-price-") + QString::fromStdString(kOwnProduct), QStringLiteral("12.5"));
    type(QStringLiteral("transfer-number"), QStringLiteral("RN-100"));
    press(QStringLiteral("transfer-review"));
    ASSERT_FALSE(controller_->error());
    ASSERT_EQ(controller_->phase(), std::optional<std::string>("REVIEW"));
    QStringList reviewed;
    for (auto* text : find(QStringLiteral("transfer-review-row-0"))->findChildren<TextView*>()) reviewed.push_back(text->text());
    EXPECT_TRUE(reviewed.join(u'|').contains(QStringLiteral("Recalled batch: received stock will be quarantined.")))
        << reviewed.join(u'|').toStdString();
    // Confirming stays disabled until the physical check box is ticked.
    EXPECT_FALSE(find<TvButton>(QStringLiteral("transfer-confirm"))->isEnabled());
    find<QCheckBox>(QStringLiteral("transfer-physical"))->setChecked(true);
    settle();
    press(QStringLiteral("transfer-confirm"));
    ASSERT_FALSE(controller_->error());
    ASSERT_FALSE(controller_->pending());

    ASSERT_EQ(receiptsInOutbox().size(), 1u);
    EXPECT_EQ(controller_->history().back().at("action").at("schema_version"), "3");
    // The payload is stored as JSON text inside the action, so it needs parsing a second time.
    const Json payload = syncObject(controller_->history().back().at("action").at("raw_payload").get<std::string>());
    ASSERT_EQ(payload.at("lines").size(), 3u);
    EXPECT_TRUE(payload.at("lines")[0].contains("recall_companion"));
    const Json manifest = payload.at("initialization_manifest").at("items");
    ASSERT_EQ(manifest.size(), 1u) << "one product new here, in two lots";
    EXPECT_EQ(manifest[0].at("lots").size(), 2u);
    // Each lot gives 0.5 × 3 = 1.5, and the two together make 3.
    EXPECT_EQ(manifest[0].at("total_opening_quantity"), "3.000000") << "half a jar of three from each lot";
    const std::optional<std::string> lot = lotRow(payload.at("lines")[0].at("inventory_lot_id").get<std::string>());
    ASSERT_TRUE(lot);
    EXPECT_EQ(syncObject(*lot).at("quarantine_projection"), "4.000000") << "the recalled stock is quarantined";
    // The list is matched by whole strings, so the Unicode isolate marks around the number have to
    // be included.
    EXPECT_TRUE(history().contains(QStringLiteral("\u2068RN-100\u2069")));
    EXPECT_TRUE(history().contains(QStringLiteral("Waiting to sync"))) << history().join(u'|').toStdString();

    // Routine sync uploads it; the next refresh of the history reads it applied.
    synchronize();
    EXPECT_EQ(receiving_->transferDetail(kTransfer).at("status"), "PARTIALLY_RECEIVED");
    // The page's refresh runs on the manual clock, so without this step the history would go on
    // showing the receipt as waiting.
    scheduler_.advance(std::chrono::seconds(15));
    ASSERT_TRUE(waitUntil([this] { return history().contains(QStringLiteral("Synced")); })) << history().join(u'|').toStdString();
    ASSERT_EQ(controller_->receipts().size(), 1u);
    EXPECT_TRUE(memberIs(controller_->receipts()[0], "sync_state", "applied"));

    // Loading the transfer again shows what remains, in empty fields.
    press(QStringLiteral("transfer-load"));
    ASSERT_TRUE(controller_->view());
    // The chip is drawn again once the reloaded transfer is shown.
    ASSERT_TRUE(waitUntil([this] { return find<StatusChip>(QStringLiteral("transfer-status")) != nullptr; }));
    // All three lines were received only in part, so each still has something left and the count
    // stays at 3 of 3.
    EXPECT_EQ(find<StatusChip>(QStringLiteral("transfer-status"))->label()->text(),
              QStringLiteral("Partially received · 3 of 3 lines remaining"));
    // The 4 typed before the first receipt must not come back, or it could be received twice.
    EXPECT_TRUE(find<QLineEdit>(QStringLiteral("transfer-portion-") + QString::fromStdString(kCentralAllocation))->text().isEmpty());
    // Reloading only reads, so there is still the one receipt.
    EXPECT_EQ(receiptsInOutbox().size(), 1u);
}

}  // namespace
}  // namespace tovera::test
