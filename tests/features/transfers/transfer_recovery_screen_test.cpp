/*
 * Drives the transfer recovery screen over a real recovery controller and a fake service, and
 * reads the result from the widgets by object name. Tests first put entries in the journal through
 * the management controller, then show the screen, and settle after each action so that the
 * controller is idle and the widgets are up to date. Entries differ in whether their outcome is
 * unknown, refused or confirmed, and that decides the wording and whether a resend button is
 * offered. The screen refers to the fixture's recovery controller, so it has to be destroyed
 * first.
 */
#include <gtest/gtest.h>

#include <QPushButton>

#include <algorithm>
#include <memory>

#include "features/transfers/transfer_recovery_screen.h"
#include "support/event_loop_wait.h"
#include "transfer_fixture.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/tv_table.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"

namespace tovera::test {
namespace {

class TransferActivityTest : public TransferFixture {
protected:
    void SetUp() override {
        TransferFixture::SetUp();
        // The tests compare literal English texts, so the language is fixed here and not left to
        // the machine or to an earlier test.
        ToveraLook::instance().apply(QLocale(QStringLiteral("en")), false);
    }
    void TearDown() override {
        // The screen was given a reference to the recovery controller, so it goes before the base
        // fixture takes its own state down.
        screen_.reset();
        TransferFixture::TearDown();
    }
    // For the warehouse workspace an empty function is passed as the way to management, and the
    // screen then shows no such button. A second call builds the new screen before the old one is
    // destroyed by the assignment.
    TransferRecoveryScreen& show(bool warehouse) {
        screen_ = std::make_unique<TransferRecoveryScreen>(
            *recovery_, [this] { ++back_; }, warehouse ? std::function<void()>() : [this] { ++manage_; }, warehouse);
        screen_->resize(1280, 900);
        screen_->show();
        settle();
        return *screen_;
    }
    void settle() {
        // An idle controller is not enough: before the first load it may not be busy yet, so the
        // history must be loaded as well.
        EXPECT_TRUE(waitUntil([this] { return recovery_->historyLoaded() && !recovery_->busy(); }));
        QCoreApplication::processEvents();
        // processEvents alone does not carry out deleteLater requests outside a running event
        // loop. Without this, findChild could still return a widget that has already been
        // replaced.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A receipt into the warehouse whose answer was lost after the service applied it.
    std::string lostReceipt(const std::string& number) {
        const std::string id = transfers_.addTransfer(downtown_, warehouse_, "IN_TRANSIT", {"5.000000"}, true);
        runTask(manage().load());
        runTask(manage().read(id));
        transfers_.deliverNext(FakeTransferService::path(id, "/receive"), FakeAnswer::Delivery::closeAfterRequest);
        // Names one allocation and takes 2.500000 of the 5.000000 sent, so this is a partial
        // receipt; passing nullopt instead receives everything remaining.
        runTask(manage().receive(std::vector<std::pair<std::string, std::string>>{
                                     {manage().detail()->allocations()[0]["id"], "2.500000"}},
                                 number));
        return id;
    }
    // Does not load the management controller itself; its callers run lostReceipt first, which
    // does.
    std::string approved() {
        const std::string id = transfers_.addTransfer(downtown_, harbour_, "DRAFT", {"1.000000"});
        runTask(manage().read(id));
        runTask(manage().approve());
        return id;
    }
    QString textOf(const QString& key) const {
        auto* view = screen_->findChild<TextView*>(key);
        // A missing view gives an empty string, so a wrong object name shows up as a failed
        // comparison and not as a crash.
        return view ? view->text() : QString();
    }
    QString outcomeOf(const StoredTransferIntent& entry) const {
        return textOf(QStringLiteral("transfer-outcome-") + QString::fromStdString(entry.id()));
    }
    // Null means that the entry has no resend button at all, which the tests keep apart from a
    // button that is there but disabled.
    QPushButton* recoverButton(const StoredTransferIntent& entry) const {
        return screen_->findChild<QPushButton*>(QStringLiteral("recover-receipt-") + QString::fromStdString(entry.id()));
    }

    std::unique_ptr<TransferRecoveryScreen> screen_;
    int back_ = 0;
    int manage_ = 0;
};

TEST_F(TransferActivityTest, AnEmptyJournalSaysSoAndTheWorkspaceDecidesTheButtons) {
    show(false);
    EXPECT_EQ(textOf(QStringLiteral("transfer-recovery-empty")), "No saved transfer decisions for this account.");
    ASSERT_NE(screen_->findChild<QPushButton*>(QStringLiteral("transfer-management-open")), nullptr);
    screen_->findChild<QPushButton*>(QStringLiteral("transfer-management-open"))->click();
    screen_->findChild<QPushButton*>(QStringLiteral("transfer-recovery-back"))->click();
    EXPECT_EQ(manage_, 1);
    EXPECT_EQ(back_, 1);
    EXPECT_EQ(screen_->findChild<QPushButton*>(QStringLiteral("transfer-recovery-back"))->text(), "Back to overview");

    show(true);
    EXPECT_EQ(screen_->findChild<QPushButton*>(QStringLiteral("transfer-management-open")), nullptr);
    EXPECT_EQ(screen_->findChild<QPushButton*>(QStringLiteral("transfer-recovery-back"))->text(), "Back to transfers");
}

// The journal lists the receipt first and the approval second, while the table puts the newer
// approval in row 0. The screen still opens on the receipt in row 1, because its outcome is the
// one not settled.
TEST_F(TransferActivityTest, TheUnsettledReceiptIsShownFirstAndItsResendAppliesOnce) {
    lostReceipt("WR-1");
    approved();
    TransferRecoveryScreen& screen = show(true);
    ASSERT_EQ(recovery_->entries().size(), 2u);
    // Copies, since the entries change when a receipt is recovered; the ids are what the later
    // lookups need.
    const StoredTransferIntent receipt = recovery_->entries()[0];
    const StoredTransferIntent approval = recovery_->entries()[1];
    EXPECT_EQ(screen.shownEntry()->id(), receipt.id());
    auto* table = screen_->findChild<TvTable*>(QStringLiteral("transfer-records"));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->rowAt(0)->objectName(), "transfer-record-" + QString::fromStdString(approval.id()));
    EXPECT_TRUE(table->rowAt(1)->selected());
    EXPECT_EQ(table->rowAt(1)->spokenText().contains("Central store"), true);
    EXPECT_EQ(outcomeOf(receipt), "Outcome not confirmed");
    ASSERT_NE(recoverButton(receipt), nullptr);
    EXPECT_TRUE(recoverButton(receipt)->isEnabled());

    table->rowAt(0)->tap();
    settle();
    EXPECT_EQ(screen.shownEntry()->id(), approval.id());
    EXPECT_EQ(outcomeOf(approval), "Decision recorded");
    // Back to the receipt, because its resend button is looked up among the widgets of the entry
    // shown.
    screen.choose(receipt.id());
    settle();

    // A refused resend leaves it in doubt.
    const std::string path = FakeTransferService::path(*receipt.transferId(), "/receive");
    // Refuses one request, so the first click fails and the second, further down, gets through.
    transfers_.refuseNext(path, FakeAnswer::problem(409, "CONFLICT", "Busy"));
    recoverButton(receipt)->click();
    settle();
    auto* failure = screen_->findChild<NoticeBanner*>(QStringLiteral("transfer-recovery-failure"));
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->detail()->text(),
              "Recovery did not finish. The request stays saved on this computer; try again when the service is "
              "available.");
    EXPECT_EQ(outcomeOf(receipt), "Outcome not confirmed");

    recoverButton(receipt)->click();
    settle();
    EXPECT_EQ(outcomeOf(receipt), "Receipt confirmed");
    // Once confirmed there is nothing left to resend, and the button is gone and not merely
    // disabled.
    EXPECT_EQ(recoverButton(receipt), nullptr);
    // One lost request, one refused resend and one accepted resend still add up to a single
    // applied receipt.
    EXPECT_EQ(transfers_.applied("WAREHOUSE_RECEIVE"), 1);
    EXPECT_EQ(textOf(QStringLiteral("transfer-outcome-note-") + QString::fromStdString(receipt.id())),
              "The receipt is saved. Main settles the source stock at its next sync.");
}

TEST_F(TransferActivityTest, AReceiptOfAWarehouseNoLongerReachableCannotBeRecovered) {
    lostReceipt("WR-2");
    // Done after the receipt is in the journal and before the screen loads, so the screen meets an
    // entry whose warehouse it can no longer find.
    branches_.erase(std::remove_if(branches_.begin(), branches_.end(),
                                   [this](const OwnerBranch& branch) { return branch.id() == warehouse_; }),
                    branches_.end());
    show(true);
    const StoredTransferIntent& receipt = recovery_->entries().back();
    auto* table = screen_->findChild<TvTable*>(QStringLiteral("transfer-records"));
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->rowAt(0)->spokenText().contains("Warehouse unavailable"));
    bool warned = false;
    // The warning is found by its wording among all text views, as the test has no object name for
    // it.
    for (TextView* view : screen_->findChildren<TextView*>()) warned |= view->text() == "Warehouse access could not be verified.";
    EXPECT_TRUE(warned);
    // The receipt is still unsettled, so its button stays visible but disabled, unlike the
    // confirmed case where there is no button.
    ASSERT_NE(recoverButton(receipt), nullptr);
    EXPECT_FALSE(recoverButton(receipt)->isEnabled());
}

// Here the service refuses the first send, so it is known that nothing was applied and the entry
// counts as refused. A refusal of a resend is different: it leaves the outcome not confirmed,
// because the earlier request may have gone through.
TEST_F(TransferActivityTest, ARefusedReceiptSaysWhatTheServiceAnswered) {
    const std::string id = transfers_.addTransfer(downtown_, warehouse_, "IN_TRANSIT", {"5.000000"}, true);
    runTask(manage().load());
    runTask(manage().read(id));
    transfers_.refuseNext(FakeTransferService::path(id, "/receive"), FakeAnswer::problem(409, "CONFLICT", "Stock moved"));
    // No allocations are named, which the screen words as everything remaining having been
    // received.
    runTask(manage().receive(std::nullopt, "WR-3"));
    show(true);
    const StoredTransferIntent& receipt = recovery_->entries().back();
    EXPECT_EQ(outcomeOf(receipt), "Refused · nothing changed");
    EXPECT_EQ(textOf(QStringLiteral("transfer-outcome-note-") + QString::fromStdString(receipt.id())),
              "Tovera did not accept it, so the transfer is as it was. You can try again from Transfers. Tovera's "
              "answer: Stock moved");
    bool everything = false;
    for (TextView* view : screen_->findChildren<TextView*>()) everything |= view->text() == "Everything remaining was received";
    EXPECT_TRUE(everything);
}

TEST_F(TransferActivityTest, LooksOfTheSavedActions) {
    lostReceipt("WR-7");
    approved();
    show(false);
    const StoredTransferIntent receipt = recovery_->entries()[0];
    const auto records = [this] {
        auto* table = screen_->findChild<TvTable*>(QStringLiteral("transfer-records"));
        // -1 marks a missing table, so it cannot be mistaken for a table with no rows.
        return table == nullptr ? -1 : table->rowCount();
    };
    const QString english = outcomeOf(receipt);
    EXPECT_EQ(english, "Outcome not confirmed");
    // Changes the language while the screen is open, so its texts have to be worded again without
    // building a new screen.
    ToveraLook::instance().apply(QLocale(QStringLiteral("ar")), false);
    settle();
    EXPECT_FALSE(outcomeOf(receipt).isEmpty());
    EXPECT_NE(outcomeOf(receipt), english) << "the outcome is worded in Arabic too";

    // The checks below rely on this helper leaving the look in English, with the entry, the rows
    // and the button still in place.
    saveLooks(*screen_, QStringLiteral("transfers_activity"));
    settle();
    EXPECT_EQ(outcomeOf(receipt), english) << "back in English";
    EXPECT_EQ(records(), 2);
    ASSERT_NE(recoverButton(receipt), nullptr);
    EXPECT_TRUE(recoverButton(receipt)->isEnabled());
}

}  // namespace
}  // namespace tovera::test
