// Purchase receiving in a child process killed at random moments: after each
// kill the controller loads what was saved, and finishing or cancelling the
// receipt left pending (the choice drawn at random) commits each action's
// receipt at most once, never cancels one the Main committed, and lets no
// refused draft leave a trace.

#include <gtest/gtest.h>

#include <iostream>
#include <random>
#include <set>
#include <string>

#include "features/receiving/receiving_fixture.h"
#include "protocol/core/wire_json.h"
#include "support/kill_rounds.h"
#include "support/killed_child.h"
#include "support/recorded_receipts.h"
#include "support/refusal.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

constexpr int kRounds = 10;
constexpr int kReceiptsOfAChild = 2;
// "open" aside, a child prints "loaded", two steps a receipt and "closed".
constexpr int kLinesOfAChild = 2 + 2 * kReceiptsOfAChild;

class ReceivingProcessTest : public PurchaseReceivingTest {
protected:
    void SetUp() override {
        PurchaseReceivingTest::SetUp();
        key_ = runTask(keys().obtain(file()));
        runTask(runtime_->close());
        runtime_.reset();
    }

    // Runs a child killed `pause` ms after its `progress`-th line and keeps the ids it saw confirmed.
    bool killedReceiver(unsigned long long first, int progress, int pause) {
        const QStringList arguments{file(), QString::fromStdString(WireJson::javascript(activeLogin().toJson())),
                                    QString::number(first), QString::number(kReceiptsOfAChild)};
        bool closed = false;
        for (const QByteArray& line : linesOfKilledChild(TOVERA_RECEIVING_CHILD, arguments, key_, pause, progress)) {
            closed = closed || line == "closed";
            EXPECT_FALSE(line.startsWith("failed ")) << line.toStdString();
            if (line.startsWith("confirmed ")) confirmed_.insert(line.mid(10).toStdString());
        }
        return closed;
    }

    // Opens the Main again, finishes or cancels what the child left pending and checks the receipts.
    void settleAndCheck(std::mt19937& random) {
        openRuntime();
        MainReceivingBackend backend(*runtime_);
        auto screen = controller();
        runTask(screen->load());
        ASSERT_EQ(messageOf(screen->failure()), "none");
        if (screen->pending()) {
            const ReceivingAction left = *screen->pending();
            // Only a draft the backend prepared is ever saved.
            EXPECT_TRUE(payloadOf(left).at("receipt").at("receipt_number").get<std::string>().starts_with("INV-"));
            const bool committed = runTask(backend.committed(left));
            if (std::bernoulli_distribution(0.5)(random)) {
                runTask(screen->discardUncommitted());
                if (committed) {
                    EXPECT_EQ(messageOf(screen->failure()), "Committed receipt must recover its original result");
                    EXPECT_EQ(screen->pending(), left);
                    ++keptCommitted_;
                } else {
                    EXPECT_EQ(messageOf(screen->failure()), "none");
                    EXPECT_FALSE(screen->pending());
                    ++cancelled_;
                }
            }
            if (screen->pending()) {
                runTask(screen->recover());
                EXPECT_EQ(messageOf(screen->failure()), "none");
                EXPECT_FALSE(screen->pending());
                ++(committed ? recoveredCommitted_ : recoveredUncommitted_);
            }
        }
        const std::set<std::string> actions = expectEachReceiptRecordedOnce(screen->history(), receiptsInOutbox());
        for (const std::string& id : confirmed_) EXPECT_TRUE(actions.contains(id)) << id;
        for (const Json& entry : screen->history()) {
            if (!entry.contains("cancelled_action")) continue;
            const ReceivingAction action(WireJson::javascript(entry.at("cancelled_action")));
            EXPECT_EQ(entry.at("state"), "CANCELLED_UNCOMMITTED");
            EXPECT_FALSE(runTask(backend.committed(action))) << action.id();
        }
        ASSERT_TRUE(screen->view());
        for (const Json& receipt : screen->view()->receipts) {
            EXPECT_TRUE(receipt.at("receipt_number").get<std::string>().starts_with("INV-")) << receipt.dump();
        }
        receipts_ = screen->view()->receipts.size();
        screen->dispose();
        runTask(runtime_->close());
        runtime_.reset();
    }

    std::string key_;
    std::set<std::string> confirmed_;
    int cancelled_ = 0;
    int keptCommitted_ = 0;
    int recoveredCommitted_ = 0;
    int recoveredUncommitted_ = 0;
    std::size_t receipts_ = 0;
};

TEST_F(ReceivingProcessTest, EveryRestartFinishesOrCancelsThePendingReceiptAndCommitsEachAtMostOnce) {
    // A confirm takes some hundred milliseconds here: the kill falls anywhere in it.
    const int closed = killRounds(
        kRounds, kLinesOfAChild, 400,
        [this](int round, int progress, int pause) {
            return killedReceiver(100 + static_cast<unsigned long long>(round), progress, pause);
        },
        [this](std::mt19937& random) { settleAndCheck(random); });
    std::cout << kRounds << " children (" << closed << " closed before their kill); " << receipts_ << " receipts, "
              << cancelled_ << " cancelled uncommitted, " << keptCommitted_ << " cancels refused as committed, "
              << recoveredCommitted_ << " recovered already committed, " << recoveredUncommitted_
              << " committed on recovery" << std::endl;
}

}  // namespace
}  // namespace tovera::test
