// The LAN host's two promises against hostile devices on the shop's network:
// attacker processes on loopback source addresses (127.0.0.x standing for
// devices) churn, hold, copy a stolen token or send wrong proofs, each for a
// bounded time, while paired tills call and a device pairs. A till's call is
// answered within 1 s and a device holding the right code pairs within 5 s;
// the figures measured are printed with each case.

#include <gtest/gtest.h>

#include <QProcess>
#include <QtConcurrent/QtConcurrent>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "main_runtime/lan/lan_host_fixture.h"
#include "main_runtime/lan/lan_sessions.h"
#include "main_runtime/lan/till_connection.h"
#include "protocol/core/decode.h"
#include "support/event_loop_wait.h"

namespace tovera::test {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// The promises, as the host's header states them. A host that falls behind
// a churn lets the system's backlog fill, and a till's connection then waits
// 1 s and 3 s for its SYN to be sent again.
constexpr milliseconds kCallBound{1000};
constexpr milliseconds kPairingBound{5000};
// A call or pairing that never ends is a broken promise, told well before the runner's timeout.
constexpr milliseconds kGiveUp{20'000};

milliseconds since(Clock::time_point start) {
    return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

// The slowest and the median of what was measured.
struct Figures {
    std::vector<milliseconds> taken;

    void add(milliseconds one) { taken.push_back(one); }
    milliseconds slowest() const { return taken.empty() ? milliseconds(0) : *std::max_element(taken.begin(), taken.end()); }
    milliseconds median() const {
        std::vector<milliseconds> sorted = taken;
        std::sort(sorted.begin(), sorted.end());
        return sorted.empty() ? milliseconds(0) : sorted[sorted.size() / 2];
    }
    std::string said() const {
        return std::to_string(taken.size()) + " calls, median " + std::to_string(median().count()) + " ms, slowest " +
               std::to_string(slowest().count()) + " ms";
    }
};

// One attacker process, ended when the case ends.
class Attacker {
public:
    Attacker(quint16 port, const QStringList& arguments) {
        process_.start(TOVERA_LAN_ATTACKER, QStringList{QString::number(port)} + arguments);
        EXPECT_TRUE(process_.waitForStarted());
        started_ = nextLine();
    }
    ~Attacker() {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(10'000)) process_.kill();
        process_.waitForFinished();
    }

    const std::string& started() const noexcept { return started_; }
    bool running() const { return process_.state() == QProcess::Running && !process_.canReadLine(); }
    std::string nextLine() {
        EXPECT_TRUE(waitUntil([&] { return process_.canReadLine(); }, kGiveUp));
        return process_.readLine().trimmed().toStdString();
    }

private:
    QProcess process_;
    std::string started_;
};

class LanPromisesTest : public LanHostTest {
protected:
    void SetUp() override {
        LanHostTest::SetUp();
        token_ = secondaryToken();
        // The till was selling on its kept-alive connection before any attack began.
        kept_ = std::make_unique<TillConnection>(QStringLiteral("127.0.0.1"), host_->port(), kGiveUp);
        ASSERT_EQ(kept_->ask("GET", "/local/v1/view", token_).substr(0, 3), "200");
    }
    void TearDown() override {
        kept_.reset();
        LanHostTest::TearDown();
    }

    std::unique_ptr<Attacker> attack(const QStringList& arguments) {
        return std::make_unique<Attacker>(host_->port(), arguments);
    }
    // Loopback source addresses 127.0.<block>.<first> onwards.
    static QStringList addresses(int count, int first, int block = 0) {
        QStringList taken;
        for (int n = 0; n < count; ++n) {
            const int number = first + n;
            taken << QStringLiteral("127.0.%1.%2").arg(block + number / 250).arg(1 + number % 250);
        }
        return taken;
    }

    // A call of the till on a fresh connection from `source`, from its connect to its answer.
    milliseconds freshCall(const QString& source) {
        const Clock::time_point start = Clock::now();
        TillConnection till(source, host_->port(), kGiveUp);
        const std::string answer = till.ask("GET", "/local/v1/view", token_);
        EXPECT_EQ(answer.substr(0, 3), "200") << source.toStdString() << " " << answer.substr(0, 200);
        return since(start);
    }
    milliseconds keptAliveCall(TillConnection& till) {
        const Clock::time_point start = Clock::now();
        const std::string answer = till.ask("GET", "/local/v1/view", token_);
        EXPECT_EQ(answer.substr(0, 3), "200") << answer.substr(0, 200);
        return since(start);
    }

    // The Payment till pairs from `source` as the terminal does: its status
    // first, its key derived meanwhile, then its proof on the same connection.
    milliseconds pairing(const QString& source) {
        const std::string code = runTask(pairing_->issue(kPaymentChild)).code;
        const Clock::time_point start = Clock::now();
        TillConnection device(source, host_->port(), kGiveUp);
        EXPECT_EQ(device.ask("GET", "/local/v1/status").substr(0, 3), "200");
        prove(device, code);
        return since(start);
    }
    // Its key derived off the host's thread, its proof sent and the Main's confirmation checked.
    void prove(TillConnection& device, const std::string& code) {
        const std::string nonce = pairingNonce();
        QFuture<LanPairingKey> deriving = QtConcurrent::run([code, nonce, fingerprint = identity_->fingerprint()] {
            return LanPairingKey::derive(code, fingerprint, nonce, LanPairingKey::kMinimumIterations);
        });
        ASSERT_TRUE(waitUntil([&] { return deriving.isFinished(); }, kGiveUp));
        const LanPairingKey key = deriving.result();
        const std::string body = Json{{"role", "PAYMENT"}, {"nonce", nonce}, {"proof", key.terminalProof()}}.dump();
        device.send("POST /local/v1/pair HTTP/1.1\r\ncontent-type: application/json\r\ncontent-length: " +
                    std::to_string(body.size()) + "\r\n\r\n" + body);
        const std::string answer = device.answer();
        ASSERT_EQ(answer.substr(0, 3), "200") << "the device's connection was dropped, or: " << answer.substr(0, 200);
        const Json paired = parseJsonText(answer.substr(4));
        EXPECT_EQ(paired.at("confirmation"), key.mainConfirmation(paired.at("token").get<std::string>()));
    }

    // Calls on the kept-alive connection and on fresh ones from the till's
    // address and from new leases while `attacking` runs, then a pairing.
    void promisesHold(const std::string& name, const std::function<bool()>& attacking) {
        Figures keptAlive;
        Figures fresh;
        int lease = 0;
        do {
            keptAlive.add(keptAliveCall(*kept_));
            fresh.add(freshCall(QStringLiteral("127.0.0.1")));
            fresh.add(freshCall(addresses(1, 200 + lease++ % 40).front()));
        } while (attacking() && !HasFailure());
        const milliseconds paired = pairing(addresses(1, 240 + lease % 10).front());
        std::printf("[ figures  ] %s: kept-alive %s; fresh %s; paired in %lld ms\n", name.c_str(),
                    keptAlive.said().c_str(), fresh.said().c_str(), static_cast<long long>(paired.count()));
        EXPECT_LE(keptAlive.slowest(), kCallBound) << name;
        EXPECT_LE(fresh.slowest(), kCallBound) << name;
        EXPECT_LE(paired, kPairingBound) << name;
    }

    std::string token_;
    std::unique_ptr<TillConnection> kept_;
};

TEST_F(LanPromisesTest, ChurnAtAnyRatePlainOrWithHandshakesNeverFinished) {
    for (const char* kind : {"plain", "tls"}) {
        for (const int rate : {400, 1000, 2000, 4000}) {
            // Four devices of two addresses each share the rate.
            std::vector<std::unique_ptr<Attacker>> attackers;
            for (int device = 0; device < 4; ++device) {
                attackers.push_back(attack(QStringList{"churn", kind, QString::number(rate / 4), "3"} +
                                           addresses(2, 10 + 2 * device)));
                EXPECT_EQ(attackers.back()->started(), "churning");
            }
            promisesHold(std::string(kind) + " churn at " + std::to_string(rate) + "/s",
                         [&] { return attackers.front()->running(); });
            for (const auto& attacker : attackers) attacker->nextLine();
        }
    }
}

TEST_F(LanPromisesTest, OneStolenSessionShownOnManyConnections) {
    // The till's token copied onto every place the host has, from four addresses.
    const std::unique_ptr<Attacker> thief =
        attack(QStringList{"copies", QString::number(MainLanHost::kMaxConnections), QString::fromStdString(token_)} +
               addresses(4, 10));
    EXPECT_EQ(thief->started(), "holding");
    const Clock::time_point start = Clock::now();
    promisesHold("a stolen session on 64 connections", [&] { return since(start) < milliseconds(3000); });
}

TEST_F(LanPromisesTest, AnotherDeviceOnPairedTillsAddressesWhileTheyAreOffline) {
    // Both tills were last seen at addresses of their own, and went offline.
    const std::string payment = sessions().open({kPaymentChild, "PAYMENT"});
    const QStringList offline = addresses(2, 20);
    for (const auto& [source, token] : {std::pair{offline[0], token_}, std::pair{offline[1], payment}}) {
        TillConnection till(source, host_->port(), kGiveUp);
        EXPECT_EQ(till.ask("GET", "/local/v1/view", token).substr(0, 3), "200");
    }
    ASSERT_TRUE(waitUntil([&] { return host_->held().connections == 1; }, kGiveUp));
    const std::unique_ptr<Attacker> squatting = attack(QStringList{"silent", "32"} + offline);
    EXPECT_EQ(squatting->started(), "holding");
    const std::unique_ptr<Attacker> churning = attack(QStringList{"churn", "tls", "1000", "3"} + offline +
                                                      addresses(2, 30));
    EXPECT_EQ(churning->started(), "churning");
    promisesHold("offline tills' addresses held and churned at 1000/s", [&] { return churning->running(); });
}

TEST_F(LanPromisesTest, WrongProofsFromManyAddresses) {
    for (const int count : {60, 300}) {
        std::vector<std::unique_ptr<Attacker>> attackers;
        for (int device = 0; device < 4; ++device) {
            attackers.push_back(attack(QStringList{"proofs", "3"} + addresses(count / 4, 10 + device * (count / 4), 1)));
            EXPECT_EQ(attackers.back()->started(), "proving");
        }
        promisesHold("wrong proofs from " + std::to_string(count) + " addresses",
                     [&] { return attackers.front()->running(); });
        int answered = 0;
        for (const auto& attacker : attackers) answered += std::stoi(attacker->nextLine().substr(7));
        std::printf("[ figures  ] %d wrong proofs answered in 3 s\n", answered);
        EXPECT_GT(answered, 0);
    }
}

TEST_F(LanPromisesTest, APairingWhileAFloodLandsBeforeItsProof) {
    const std::string code = runTask(pairing_->issue(kPaymentChild)).code;
    const Clock::time_point start = Clock::now();
    TillConnection device(QStringLiteral("127.0.0.77"), host_->port(), kGiveUp);
    EXPECT_EQ(device.ask("GET", "/local/v1/status").substr(0, 3), "200");
    // Twice the host's places land, and keep landing, between its status and its proof.
    const std::unique_ptr<Attacker> flood = attack(QStringList{"churn", "tls", "1000", "2"} + addresses(8, 10));
    EXPECT_EQ(flood->started(), "churning");
    ASSERT_TRUE(waitUntil([&] { return !flood->running(); }, kGiveUp));
    prove(device, code);
    std::printf("[ figures  ] paired through a flood in %lld ms\n", static_cast<long long>(since(start).count()));
    EXPECT_EQ(flood->nextLine().substr(0, 8), "churned ");
}

}  // namespace
}  // namespace tovera::test
