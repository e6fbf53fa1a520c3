// A Secondary till selling through a Main over loopback in a child process
// killed at random moments: each new child pairs again with a new code,
// finds the journal whole and settles the action it left pending, and the
// Main holds every order once.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <iostream>
#include <random>
#include <set>

#include "features/counter/stored_orders.h"
#include "main_runtime/lan/lan_host_fixture.h"
#include "main_runtime/runtime/main_runtime.h"
#include "support/event_loop_wait.h"
#include "support/run_task.h"
#include "support/test_seed.h"

namespace tovera::test {
namespace {

constexpr int kRounds = 10;
constexpr unsigned long long kSalesOfAChild = 2;
// A child prints "paired", then a line per step: four steps a sale.
constexpr int kLinesOfAChild = int(kSalesOfAChild) * 4;
const std::string kDeepLot = countedId(9, 5);

class TillSellerProcessTest : public LanHostTest {
protected:
    void SetUp() override {
        LanHostTest::SetUp(SeededMainDatabase().with(
            "inventory.inventory_lots",
            SeededMainDatabase::lot(kDeepLot, kCentralStock, "2026-03-30", "10000000.000000")));
    }

    // Runs a child with a new code until it has written `progress` lines after
    // "paired" (all of them when negative) and `pause` ms more, the Main serving
    // meanwhile; then kills it. Its lines, "paired" first.
    QList<QByteArray> sellerLines(unsigned long long first, unsigned long long sales, int progress, int pause) {
        const std::string code = runTask(pairing_->issue(kChild)).code;
        QProcess child;
        child.start(TOVERA_TILL_SELLER_CHILD, {origin().toString(), QString::fromStdString(code), folder_.path(),
                                               QString::number(first), QString::number(sales)});
        EXPECT_TRUE(child.waitForStarted(-1));
        QList<QByteArray> lines;
        const auto read = [&] {
            while (child.canReadLine()) lines.push_back(child.readLine().trimmed());
        };
        waitUntil([&] {
            read();
            return child.state() == QProcess::NotRunning ||
                   (progress >= 0 && lines.size() > progress && lines.front() == "paired");
        });
        if (progress >= 0) {
            QElapsedTimer waited;
            waited.start();
            // The kill falls anywhere in the step that follows.
            while (waited.elapsed() < pause && child.state() != QProcess::NotRunning) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            }
        }
        if (child.state() != QProcess::NotRunning) {
            child.kill();
            EXPECT_TRUE(child.waitForFinished(-1));
        }
        read();
        for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
            if (!line.trimmed().isEmpty()) lines.push_back(line.trimmed());
        }
        return lines;
    }

    // Notes what the child said; true when it ran to its end.
    bool noted(const QList<QByteArray>& lines) {
        EXPECT_FALSE(lines.isEmpty());
        if (!lines.isEmpty()) {
            EXPECT_EQ(lines.front(), "paired");
        }
        bool closed = false;
        for (const QByteArray& line : lines) {
            EXPECT_FALSE(line.startsWith("failed ")) << line.toStdString();
            closed = closed || line == "closed";
            if (line.startsWith("done OPEN ")) orders_.insert(line.mid(10).toStdString());
            if (line.startsWith("recovered ")) {
                ++recovered_;
                orders_.insert(line.mid(10).toStdString());
            }
            if (line.startsWith("loaded ")) orders_.insert(line.mid(7).toStdString());
            if (line == "discarded") ++discarded_;
        }
        return closed;
    }

    // The journal the kill left behind reads back as one JSON object.
    void expectJournalWhole() {
        QFile journal(folder_.path() + "/tills/" + QString::fromStdString(kChild) + ".json");
        if (!journal.exists()) return;
        ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(journal.readAll(), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
        EXPECT_TRUE(document.isObject());
    }

    QTemporaryDir folder_;
    std::set<std::string> orders_;
    int recovered_ = 0;
    int discarded_ = 0;
};

TEST_F(TillSellerProcessTest, EachNewPairingFindsTheJournalWholeAndTheMainHoldsEveryOrderOnce) {
    std::mt19937 random(testSeed());
    std::uniform_int_distribution<int> progress(0, kLinesOfAChild);
    std::uniform_int_distribution<int> pause(0, 300);
    int closed = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        if (noted(sellerLines(100 + static_cast<unsigned long long>(round) * kSalesOfAChild, kSalesOfAChild,
                              progress(random), pause(random)))) {
            ++closed;
        }
        expectJournalWhole();
        if (HasFailure()) return;
    }
    // A last child settles what the last kill left and sells nothing.
    EXPECT_TRUE(noted(sellerLines(1000, 0, -1, 0)));

    MainStorage& storage = runtime_->services().storage();
    const StoredOrders stored = runTask(storage.read([](StorageTransaction& t) { return storedOrdersOf(t); }));
    EXPECT_EQ(stored.faults, std::vector<std::string>{});
    EXPECT_EQ(stored.orders, orders_) << "the Main holds an order no till knows of, or misses one";
    std::cout << kRounds << " children (" << closed << " ended before their kill); " << orders_.size()
              << " orders, " << recovered_ << " actions recovered, " << discarded_ << " discarded" << std::endl;
}

}  // namespace
}  // namespace tovera::test
