#pragma once

#include <QProcess>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "main_runtime/lan/lan_host_fixture.h"
#include "main_runtime/lan/till_connection.h"

// Hostile devices on the shop's network against the LAN host's two promises,
// as the promises suite and its benchmark run them: attacker processes on
// loopback source addresses (127.x.y.z standing for devices), while a paired
// till calls on its kept-alive connection, on fresh ones from its own address
// and from new leases, and a device pairs, all during the attack: the
// attackers go on until the calls are done, however long they take.
namespace tovera::test {

// One attacker process, ended when it goes.
class Attacker {
public:
    Attacker(quint16 port, const QStringList& arguments);
    ~Attacker();

    // The line it printed once started.
    const std::string& started() const noexcept { return started_; }
    bool running() const;
    // Its next line, empty when none came.
    std::string nextLine();
    // Ends the attack: the line it printed when done, with its count.
    std::string end();

private:
    QProcess process_;
    std::string started_;
};

// `count` loopback source addresses from the `first`-th of block `block`: 127.<block>.<n / 250>.<1 + n % 250>.
QStringList loopbackAddresses(int count, int first, int block = 0);

// How one call, or one pairing, ended.
enum class Outcome {
    answered,  // 200 (a pairing: with the Main's confirmation of the code)
    refused,   // any other answer
    dropped,   // the host closed the connection without an answer
    gaveUp,    // the terminal stopped waiting, which only a hang comes to
};

// What was measured of one kind of call.
struct Figures {
    std::vector<std::chrono::milliseconds> taken;  // of every call, however it ended
    int answered = 0;
    int refused = 0;
    int dropped = 0;
    int gaveUp = 0;

    void add(std::chrono::milliseconds one, Outcome outcome);
    int calls() const noexcept { return static_cast<int>(taken.size()); }
    // Every call answered, and at least one made.
    bool allAnswered() const noexcept { return calls() > 0 && answered == calls(); }
    std::chrono::milliseconds slowest() const;
    std::chrono::milliseconds median() const;
    // "<answered>/<calls>, <median>/<slowest> ms", with the unanswered by how they ended.
    std::string said() const;
};

// What the till and the pairing device saw during one attack.
struct PromiseFigures {
    Figures keptAlive;
    Figures ownAddress;
    Figures newLease;
    Figures pairing;
    // Every attacker was still at it when the last call ended.
    bool attackLasted = false;
    // The most connections the host held, seen between calls.
    std::size_t mostHeld = 0;
    // Each attacker's last line, with its count.
    std::vector<std::string> attackersSaid;
};

// An attack: its name and how its processes start against the host's port.
struct Attack {
    std::string name;
    std::function<std::vector<std::unique_ptr<Attacker>>(quint16 port, const std::string& stolen,
                                                         const std::string& paired)>
        start;
};

// The attacks of the shop's network: crowds of one connection per address,
// answered crowds, the status on fresh connections, a copied token with a
// crowd, 1 MB bodies from a paired device, TLS churn and wrong proofs.
std::vector<Attack> shopNetworkAttacks();

// The selling Main serving its host on real timers, with the host's own
// limits, to its Secondary's kept-alive connection; the Payment terminal pairs.
class LanPromisesRun : public LanHostTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the attack and calls throughout it, at least for its set length and
    // until the device has paired; the attack's processes have ended when it returns.
    PromiseFigures during(const Attack& attack);

private:
    void freshCall(const QString& source, Figures& into);
    void keptAliveCall(Figures& into);
    void pair(const QString& source, Figures& into);

    std::unique_ptr<Scheduler> realTimers_;
    std::string token_;
    std::string paired_;
    std::unique_ptr<TillConnection> kept_;
    int lease_ = 0;
};

}  // namespace tovera::test
