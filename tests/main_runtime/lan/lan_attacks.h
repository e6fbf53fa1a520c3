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
// and from new leases, and a device pairs, all during the attack.
namespace tovera::test {

// The promises, as the host's header states them.
inline constexpr std::chrono::milliseconds kCallBound{1000};
inline constexpr std::chrono::milliseconds kPairingBound{5000};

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

private:
    QProcess process_;
    std::string started_;
};

// `count` loopback source addresses from the `first`-th of block `block`: 127.<block>.<n / 250>.<1 + n % 250>.
QStringList loopbackAddresses(int count, int first, int block = 0);

// What was measured of one kind of call.
struct Figures {
    std::vector<std::chrono::milliseconds> taken;
    int refused = 0;  // answered with anything but 200, or dropped

    void add(std::chrono::milliseconds one, bool answered);
    std::chrono::milliseconds slowest() const;
    std::chrono::milliseconds median() const;
    // "<answered>/<calls>, <median>/<slowest> ms".
    std::string said() const;
};

// What the till and the pairing device saw during one attack.
struct PromiseFigures {
    Figures keptAlive;
    Figures ownAddress;
    Figures newLease;
    Figures pairing;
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

    // Runs the attack and calls throughout it; the attack's processes have ended when it returns.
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
