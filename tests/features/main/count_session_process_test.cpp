// The Main session controller counting in a child process killed at random
// moments, restarted each time from its stored session on the same file
// against the same count service: every restart sends again the quantities not
// confirmed, under their first entry ids, before it counts anything new.
#include <gtest/gtest.h>

#include <QProcess>

#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "features/main/count_session_lines.h"
#include "features/main/main_count_fixture.h"
#include "protocol/core/decode.h"
#include "protocol/core/members.h"
#include "support/event_loop_wait.h"
#include "support/killed_child.h"
#include "support/test_seed.h"

namespace tovera::test {
namespace {

constexpr int kRounds = 6;
constexpr int kLinesPerRound = 3;

class CountSessionProcessTest : public MainCountTest {
protected:
    void SetUp() override {
        MainCountTest::SetUp();
        std::string authority;
        for (const QSslCertificate& certificate : cloud_.clientTls().caCertificates()) {
            authority += certificate.toPem().toStdString();
        }
        writeChildInput(path("authority.pem"), authority);
    }

    // The child's arguments counting lines first to last; the first child signs in.
    QStringList arguments(int first, int last, bool signIn = false) const {
        QStringList arguments{path("secure-store.json"), databaseFile(), QString::fromStdString(cloud_.origin()),
                              path("authority.pem"), QString::number(first), QString::number(last)};
        if (signIn) arguments << kAccount << kUsername << kPassword;
        return arguments;
    }

    // The lines of a child left to end by itself.
    static std::vector<std::string> untilItEnds(const QStringList& arguments) {
        QProcess child;
        child.start(TOVERA_COUNT_SESSION_CHILD, arguments);
        EXPECT_TRUE(child.waitForStarted(-1));
        child.closeWriteChannel();
        // The loop serves the child's requests while it runs, however long a loaded machine takes.
        EXPECT_TRUE(waitUntil([&child] { return child.state() == QProcess::NotRunning; }));
        std::vector<std::string> lines;
        for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
            if (!line.trimmed().isEmpty()) lines.push_back(line.trimmed().toStdString());
        }
        return lines;
    }

    // How many times each entry id reached the service.
    std::map<std::string, int> sentEntries() const {
        std::map<std::string, int> sent;
        for (const RecordedRequest& request : cloud_.requests()) {
            const std::string path = request.path();
            if (request.method != "POST" || !path.starts_with(FakeCountService::kCounts) || !path.ends_with("/lines")) {
                continue;
            }
            ++sent[stringField(syncObject(request.body), "entry_id")];
        }
        return sent;
    }
};

TEST_F(CountSessionProcessTest, KilledAtRandomMomentsEachLineKeepsOneQuantityUnderItsFirstEntry) {
    // The first child signs in, starts the Count and counts line 1.
    ASSERT_EQ(untilItEnds(arguments(1, 1, true)),
              (std::vector<std::string>{"open", "recovered", "recorded 1", "done"}));
    const unsigned seed = testSeed();
    std::mt19937 random(seed);
    // After "open" a child prints the recovery's line, one per line to count and "done", then waits to be killed.
    std::uniform_int_distribution<int> progress(0, kLinesPerRound + 2);
    // A record takes some tens of milliseconds here: the kill falls anywhere in one.
    std::uniform_int_distribution<int> pause(0, 60);
    std::bernoulli_distribution coin(0.5);
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round) + ", seed " + std::to_string(seed));
        // The service applies the round's first line sent, or sent again, and its answer is lost.
        if (coin(random)) counts_->deliverNext("line", FakeAnswer::Delivery::closeAfterRequest);
        const int first = 2 + round * kLinesPerRound;
        const QList<QByteArray> lines = linesOfKilledServedChild(
            TOVERA_COUNT_SESSION_CHILD, arguments(first, first + kLinesPerRound - 1), pause(random), progress(random));
        for (const QByteArray& line : lines) EXPECT_FALSE(line.startsWith("failed")) << line.toStdString();
    }
    counts_->deliverNext("line", FakeAnswer::Delivery::whole);
    // A new line is refused while any earlier one is in doubt: recording it shows that nothing is left unsettled.
    const int last = 2 + kRounds * kLinesPerRound;
    EXPECT_EQ(untilItEnds(arguments(last, last)),
              (std::vector<std::string>{"open", "recovered", "recorded " + std::to_string(last), "done"}));

    ASSERT_EQ(counts_->countIds().size(), 1u);
    std::map<std::string, std::string> quantityOfStock;
    const Json count = *counts_->count(counts_->countIds().front());
    for (const Json& line : count.at("lines")) {
        const std::string stock = line.at("branch_batch_stock_id");
        EXPECT_TRUE(quantityOfStock.emplace(stock, line.at("counted_base_quantity")).second) << "two lines of " << stock;
    }
    const std::map<std::string, int> sent = sentEntries();
    int sentAgain = 0;
    for (int n = 1; n <= last; ++n) {
        SCOPED_TRACE("line " + std::to_string(n));
        const auto found = sent.find(countedEntryId(n));
        if (found == sent.end()) {
            EXPECT_FALSE(quantityOfStock.contains(countedStockId(n))) << "counted without an entry";
            continue;
        }
        if (found->second > 1) ++sentAgain;
        EXPECT_EQ(counts_->applications(countedEntryId(n)), 1);
        EXPECT_EQ(quantityOfStock[countedStockId(n)], countedQuantity(n));
    }
    EXPECT_EQ(sent.size(), quantityOfStock.size()) << "an entry of no line of this test reached the service";
    std::cout << kRounds << " killed children, seed " << seed << ": " << sent.size() << " lines counted, " << sentAgain
              << " sent again after a restart" << std::endl;
}

}  // namespace
}  // namespace tovera::test
