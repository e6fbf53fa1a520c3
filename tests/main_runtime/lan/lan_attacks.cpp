#include "main_runtime/lan/lan_attacks.h"

#include <QtConcurrent/QtConcurrent>

#include <algorithm>

#include "main_runtime/lan/lan_sessions.h"
#include "platform/scheduler.h"
#include "protocol/core/decode.h"
#include "support/event_loop_wait.h"
#include "support/sample_ids.h"

namespace tovera::test {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// How long an attack goes on at the least, and when the device pairs: with the attack well under way.
constexpr milliseconds kAttackLength{4000};
constexpr milliseconds kUnderWay{1000};
// A paired device of the branch other than the till, for the attacks that hold a session of their own.
const std::string kPairedAttacker = testUuid(9500);

milliseconds since(Clock::time_point start) { return std::chrono::duration_cast<milliseconds>(Clock::now() - start); }

using Attackers = std::vector<std::unique_ptr<Attacker>>;

// `processes` attackers of `mode` sharing `count` addresses of `block` and the rate.
Attackers spread(quint16 port, int processes, const QStringList& mode, int count, int block,
                 const QStringList& after = {}) {
    Attackers attackers;
    const int each = count / processes;
    for (int n = 0; n < processes; ++n) {
        attackers.push_back(std::make_unique<Attacker>(port, mode + after + loopbackAddresses(each, n * each, block)));
    }
    return attackers;
}

// One connection per address, opened again when dropped, `kind` "tls" or "answered".
Attack crowd(const char* kind, int addresses, int perSecond) {
    return {std::string(kind == std::string("tls") ? "crowd" : "answered crowd") + " of " +
                std::to_string(addresses) + " @ " + std::to_string(perSecond) + "/s",
            [=](quint16 port, const std::string&, const std::string&) {
                return spread(port, 4, {"crowd", kind, QString::number(perSecond / 4)}, addresses, 10);
            }};
}

// How a terminal's exchange ended, from the answer it waited for.
Outcome outcomeOf(const std::string& answer, const TillConnection& terminal) {
    if (answer.empty()) return terminal.connected() ? Outcome::gaveUp : Outcome::dropped;
    return answer.starts_with("200 ") ? Outcome::answered : Outcome::refused;
}

}  // namespace

Attacker::Attacker(quint16 port, const QStringList& arguments) {
    process_.start(TOVERA_LAN_ATTACKER, QStringList{QString::number(port)} + arguments);
    if (process_.waitForStarted()) started_ = nextLine();
}

Attacker::~Attacker() {
    process_.closeWriteChannel();
    if (!process_.waitForFinished(10'000)) process_.kill();
    process_.waitForFinished();
}

std::string Attacker::end() {
    process_.closeWriteChannel();
    return nextLine();
}

bool Attacker::running() const { return process_.state() == QProcess::Running && !process_.canReadLine(); }

std::string Attacker::nextLine() {
    if (!waitUntil([&] { return process_.canReadLine() || process_.state() != QProcess::Running; })) {
        return {};
    }
    return process_.readLine().trimmed().toStdString();
}

QStringList loopbackAddresses(int count, int first, int block) {
    QStringList taken;
    for (int n = first; n < first + count; ++n) taken << QStringLiteral("127.%1.%2.%3").arg(block).arg(n / 250).arg(1 + n % 250);
    return taken;
}

void Figures::add(milliseconds one, Outcome outcome) {
    taken.push_back(one);
    ++(outcome == Outcome::answered  ? answered
       : outcome == Outcome::refused ? refused
       : outcome == Outcome::dropped ? dropped
                                     : gaveUp);
}

milliseconds Figures::slowest() const {
    return taken.empty() ? milliseconds(0) : *std::max_element(taken.begin(), taken.end());
}

milliseconds Figures::median() const {
    std::vector<milliseconds> sorted = taken;
    std::sort(sorted.begin(), sorted.end());
    return sorted.empty() ? milliseconds(0) : sorted[sorted.size() / 2];
}

std::string Figures::said() const {
    std::string unanswered;
    for (const auto& [count, how] : {std::pair{refused, "refused"}, {dropped, "dropped"}, {gaveUp, "given up"}}) {
        if (count > 0) unanswered += (unanswered.empty() ? " (" : ", ") + std::to_string(count) + " " + how;
    }
    if (!unanswered.empty()) unanswered += ")";
    return std::to_string(answered) + "/" + std::to_string(calls()) + unanswered + ", " +
           std::to_string(median().count()) + "/" + std::to_string(slowest().count()) + " ms";
}

std::vector<Attack> shopNetworkAttacks() {
    std::vector<Attack> attacks;
    for (const int addresses : {64, 128, 256}) attacks.push_back(crowd("tls", addresses, 1000));
    for (const int addresses : {128, 256}) attacks.push_back(crowd("tls", addresses, 200));
    attacks.push_back(crowd("answered", 128, 1000));
    attacks.push_back({"status on fresh connections from 256 @ 1000/s",
                       [](quint16 port, const std::string&, const std::string&) {
                           return spread(port, 4, {"fresh", "250"}, 256, 10);
                       }});
    attacks.push_back({"the till's token copied on 64 connections + a crowd of 128 @ 500/s",
                       [](quint16 port, const std::string& stolen, const std::string&) {
                           Attackers attackers = spread(port, 4, {"crowd", "tls", "125"}, 128, 10);
                           attackers.push_back(std::make_unique<Attacker>(
                               port, QStringList{"copies", "64", QString::fromStdString(stolen)} +
                                         loopbackAddresses(4, 0, 20)));
                           return attackers;
                       }});
    attacks.push_back({"1 MB bodies from a paired device on 16 connections",
                       [](quint16 port, const std::string&, const std::string& paired) {
                           Attackers attackers;
                           attackers.push_back(std::make_unique<Attacker>(
                               port, QStringList{"bodies", "16", QString::fromStdString(paired)} +
                                         loopbackAddresses(1, 0, 20)));
                           return attackers;
                       }});
    for (const int perSecond : {400, 2000}) {
        attacks.push_back({"TLS churn from 60 addresses @ " + std::to_string(perSecond) + "/s",
                           [perSecond](quint16 port, const std::string&, const std::string&) {
                               return spread(port, 4, {"churn", "tls", QString::number(perSecond / 4)}, 60, 10);
                           }});
    }
    attacks.push_back({"wrong proofs from 60 addresses", [](quint16 port, const std::string&, const std::string&) {
                           return spread(port, 4, {"proofs"}, 60, 10);
                       }});
    return attacks;
}

void LanPromisesRun::SetUp() {
    realTimers_ = std::make_unique<QtScheduler>();
    hostScheduler_ = realTimers_.get();
    LanHostTest::SetUp();
    token_ = secondaryToken();
    addSecondary(kPairedAttacker);
    paired_ = sessions().open({kPairedAttacker, "SECONDARY"});
    // The till was selling on its kept-alive connection before any attack began.
    kept_ = std::make_unique<TillConnection>(QStringLiteral("127.0.0.1"), host_->port());
    ASSERT_EQ(kept_->ask("GET", "/local/v1/view", token_).substr(0, 3), "200");
}

void LanPromisesRun::TearDown() {
    kept_.reset();
    LanHostTest::TearDown();
    realTimers_.reset();
}

PromiseFigures LanPromisesRun::during(const Attack& attack) {
    PromiseFigures figures;
    const Attackers attackers = attack.start(host_->port(), token_, paired_);
    const Clock::time_point start = Clock::now();
    bool paired = false;
    // New leases, each from an address never used before, none of the attack's.
    const auto newLease = [&] { return loopbackAddresses(1, 200 + lease_++).front(); };
    do {
        keptAliveCall(figures.keptAlive);
        freshCall(QStringLiteral("127.0.0.1"), figures.ownAddress);
        freshCall(newLease(), figures.newLease);
        // The device's status, its key and its proof all fall in the attack.
        if (!paired && since(start) > kUnderWay) {
            pair(newLease(), figures.pairing);
            paired = true;
        }
        figures.mostHeld = std::max(figures.mostHeld, host_->held().connections);
    } while (!paired || since(start) < kAttackLength);
    figures.attackLasted =
        std::all_of(attackers.begin(), attackers.end(), [](const auto& attacker) { return attacker->running(); });
    for (const auto& attacker : attackers) figures.attackersSaid.push_back(attacker->end());
    return figures;
}

void LanPromisesRun::freshCall(const QString& source, Figures& into) {
    const Clock::time_point start = Clock::now();
    TillConnection till(source, host_->port());
    const std::string answer = till.ask("GET", "/local/v1/view", token_);
    into.add(since(start), outcomeOf(answer, till));
}

void LanPromisesRun::keptAliveCall(Figures& into) {
    const Clock::time_point start = Clock::now();
    const std::string answer = kept_->ask("GET", "/local/v1/view", token_);
    const Outcome outcome = outcomeOf(answer, *kept_);
    into.add(since(start), outcome);
    // A till whose connection was dropped opens another, as its client does.
    if (outcome != Outcome::answered) kept_ = std::make_unique<TillConnection>(QStringLiteral("127.0.0.1"), host_->port());
}

// The Payment terminal pairs as the terminal does: its status first, its key
// derived off the thread, then its proof on the same connection.
void LanPromisesRun::pair(const QString& source, Figures& into) {
    const std::string code = runTask(pairing_->issue(kPaymentChild)).code;
    const Clock::time_point start = Clock::now();
    TillConnection device(source, host_->port());
    Outcome outcome = outcomeOf(device.ask("GET", "/local/v1/status"), device);
    const std::string nonce = pairingNonce();
    QFuture<LanPairingKey> deriving = QtConcurrent::run([code, nonce, fingerprint = identity_->fingerprint()] {
        return LanPairingKey::derive(code, fingerprint, nonce, LanPairingKey::kMinimumIterations);
    });
    waitUntil([&] { return deriving.isFinished(); });
    if (outcome == Outcome::answered) {
        const LanPairingKey key = deriving.result();
        const std::string body = Json{{"role", "PAYMENT"}, {"nonce", nonce}, {"proof", key.terminalProof()}}.dump();
        device.send("POST /local/v1/pair HTTP/1.1\r\ncontent-type: application/json\r\ncontent-length: " +
                    std::to_string(body.size()) + "\r\n\r\n" + body);
        const std::string answer = device.answer();
        outcome = outcomeOf(answer, device);
        if (outcome == Outcome::answered) {
            const Json pairedAs = parseJsonText(answer.substr(4));
            if (pairedAs.at("confirmation") != key.mainConfirmation(pairedAs.at("token").get<std::string>())) {
                outcome = Outcome::refused;
            }
        }
    }
    into.add(since(start), outcome);
}

}  // namespace tovera::test
