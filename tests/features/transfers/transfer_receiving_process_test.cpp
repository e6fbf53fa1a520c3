// Transfer receiving in a child process killed at random moments: after each
// kill the controller loads in the phase that was saved, a receipt under
// review was never committed, one being carried out is finished under its
// own request id, and every receipt the Main holds has exactly one history
// entry.

#include <gtest/gtest.h>

#include <QFile>

#include <iostream>
#include <random>
#include <set>
#include <vector>

#include "protocol/core/wire_json.h"
#include "support/kill_rounds.h"
#include "support/killed_child.h"
#include "support/recorded_receipts.h"
#include "support/refusal.h"
#include "support/run_task.h"
#include "transfer_receiving_fixture.h"

namespace tovera::test {
namespace {

constexpr int kRounds = 8;
constexpr int kReceiptsOfAChild = 2;
// "open" aside, a child prints "loaded", three steps a receipt and "closed".
constexpr int kLinesOfAChild = 2 + 3 * kReceiptsOfAChild;

class TransferReceivingProcessTest : public TransferReceivingTest {
protected:
    void SetUp() override {
        TransferReceivingTest::SetUp();
        key_ = runTask(keys().obtain(file()));
        runTask(runtime_->close());
        runtime_ = nullptr;
        QFile authority(path("authority.pem"));
        ASSERT_TRUE(authority.open(QIODevice::WriteOnly));
        for (const QSslCertificate& certificate : cloud_.clientTls().caCertificates()) authority.write(certificate.toPem());
    }

    // The lines of a child killed `pause` ms after its `progress`-th line; the ids it saw confirmed are kept.
    bool killedReceiver(unsigned long long first, int progress, int pause) {
        const QStringList arguments{file(),
                                    QString::fromStdString(WireJson::javascript(activeLogin().toJson())),
                                    QString::number(first),
                                    QString::number(kReceiptsOfAChild),
                                    QString::fromStdString(cloud_.origin()),
                                    path("authority.pem")};
        bool closed = false;
        for (const QByteArray& line :
             linesOfKilledServedChild(TOVERA_TRANSFER_RECEIVING_CHILD, arguments, pause, progress, key_)) {
            closed = closed || line == "closed";
            EXPECT_FALSE(line.startsWith("failed ")) << line.toStdString();
            if (line.startsWith("confirmed ")) confirmed_.insert(line.mid(10).toStdString());
        }
        return closed;
    }

    // Opens the Main again, settles what the child left and checks the receipts against the history.
    void settleAndCheck() {
        runtime_ = &openRuntime();
        const std::optional<Json> stored = runTask(backend()->readUi());
        auto screen = controller();
        runTask(screen->load());
        ASSERT_EQ(messageOf(screen->error()), "none");
        const Json storedPhase = stored ? stored->at("phase") : Json();
        EXPECT_EQ(screen->phase() ? Json(*screen->phase()) : Json(), storedPhase);
        if (screen->pending()) {
            const bool committed = runTask(backend()->committed(*screen->pending()));
            if (screen->phase() == "REVIEW") {
                // Nothing is carried out before EXECUTING is on disk.
                EXPECT_FALSE(committed);
                ++confirmedHere_;
                runTask(screen->confirm());
            } else {
                recoveredCommitted_ += committed ? 1 : 0;
                ++recovered_;
                runTask(screen->recover());
            }
            EXPECT_EQ(messageOf(screen->error()), "none");
            EXPECT_FALSE(screen->pending());
        }
        const std::vector<std::string> outbox = receiptsInOutbox();
        const std::set<std::string> actions = expectEachReceiptRecordedOnce(screen->history(), outbox);
        for (const std::string& id : confirmed_) EXPECT_TRUE(actions.contains(id)) << id;
        receipts_ = outbox.size();
        screen->dispose();
        runTask(runtime_->close());
        runtime_ = nullptr;
    }

    std::string key_;
    std::set<std::string> confirmed_;
    int recovered_ = 0;
    int recoveredCommitted_ = 0;
    int confirmedHere_ = 0;
    std::size_t receipts_ = 0;
};

TEST_F(TransferReceivingProcessTest, EveryRestartOpensInTheSavedPhaseAndCommitsEachReceiptOnce) {
    // A step takes some hundred milliseconds here: the kill falls anywhere in it.
    const int closed = killRounds(
        kRounds, kLinesOfAChild, 400,
        [this](int round, int progress, int pause) {
            return killedReceiver(100 + static_cast<unsigned long long>(round), progress, pause);
        },
        [this](std::mt19937&) { settleAndCheck(); });
    std::cout << kRounds << " children (" << closed << " closed before their kill); " << receipts_
              << " receipts, " << recovered_ << " recovered while executing (" << recoveredCommitted_
              << " already committed), " << confirmedHere_ << " confirmed after review" << std::endl;
}

}  // namespace
}  // namespace tovera::test
