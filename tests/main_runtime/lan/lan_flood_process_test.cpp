// The LAN host against another process that floods it as a hostile computer
// on the shop's network would: connections that never start TLS, one that
// pipelines requests and reads no answer, one that trickles a request byte by
// byte. Each time a paired till's call is still answered within its own time
// limit, and what the host holds stays within its bounds.

#include <gtest/gtest.h>

#include <QProcess>

#include "main_runtime/lan/lan_host_fixture.h"
#include "support/event_loop_wait.h"

namespace tovera::test {
namespace {

// Held for one connection at the most: the flow's waiting bytes and as many
// in each of the socket's two read buffers (encrypted and decrypted), and the
// untaken answers with the last one written; each with a TLS record of slack.
constexpr std::size_t kSlack = 32 * 1024;
constexpr std::size_t kRequestBytesPerConnection = 3 * LanRequestFlow::kMaxWaitingBytes + kSlack;
constexpr std::size_t kAnswerBytesPerConnection = LanRequestFlow::kMaxUnsentBytes + kSlack;

class LanFloodProcessTest : public LanHostTest {
protected:
    void TearDown() override {
        child_.closeWriteChannel();
        if (!child_.waitForFinished()) child_.kill();
        LanHostTest::TearDown();
    }

    void start() {
        child_.start(TOVERA_LAN_FLOOD_CHILD, {QString::number(host_->port()), QStringLiteral("127.0.0.2")});
        ASSERT_TRUE(child_.waitForStarted());
        expectLine("open");
        bearer_ = "Bearer " + secondaryToken();
    }
    void tell(const std::string& command) { child_.write((command + "\n").c_str()); }
    void expectLine(const std::string& line) {
        ASSERT_TRUE(waitUntil([&] { return child_.canReadLine(); }, std::chrono::seconds(60))) << line;
        EXPECT_EQ(child_.readLine().trimmed().toStdString(), line);
    }

    void tillIsServed() {
        const LanAnswer answer = call("GET", "/local/v1/view", {{"authorization", bearer_}});
        EXPECT_EQ(answer.status, 200) << answer.body;
        const MainLanHost::Held held = host_->held();
        EXPECT_LE(held.requestBytes, held.connections * kRequestBytesPerConnection);
        EXPECT_LE(held.answerBytes, held.connections * kAnswerBytesPerConnection);
    }

    QProcess child_;
    std::string bearer_;
};

TEST_F(LanFloodProcessTest, APairedTillIsServedWhileAnotherComputerFloodsTheHost) {
    start();
    tell("silent 40");
    expectLine("silent 40");
    ASSERT_TRUE(waitUntil([&] { return host_->held().connections == MainLanHost::Limits{}.perAddress; }));
    tillIsServed();
    scheduler_.advance(MainLanHost::kHandshakeLimit);
    ASSERT_TRUE(waitUntil([&] { return host_->held().connections < MainLanHost::Limits{}.perAddress; }));

    tell("pipeline 255000");
    expectLine("pipelining");
    // The pipelining connection has come to its bound of answers it leaves untaken.
    ASSERT_TRUE(waitUntil([&] { return host_->held().answerBytes > LanRequestFlow::kMaxUnsentBytes; },
                          std::chrono::seconds(60)));
    tillIsServed();
    tillIsServed();
    // Its answers left untaken, it goes once the terminal has had its time to take them.
    scheduler_.advance(MainLanHost::kIdleLimit);
    ASSERT_TRUE(waitUntil([&] { return host_->held().connections == 0; }));

    tell("trickle");
    expectLine("trickling");
    ASSERT_TRUE(waitUntil([&] { return host_->held().requestBytes == 1; }));
    scheduler_.advance(MainLanHost::kRequestLimit - std::chrono::seconds(1));
    tell("byte");
    expectLine("sent");
    ASSERT_TRUE(waitUntil([&] { return host_->held().requestBytes == 2; }));
    tillIsServed();
    scheduler_.advance(std::chrono::seconds(1));
    expectLine("dropped");
    tillIsServed();
}

}  // namespace
}  // namespace tovera::test
