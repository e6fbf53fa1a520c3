#pragma once

#include <QHostAddress>
#include <QNetworkInterface>
#include <QObject>
#include <QUdpSocket>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main_runtime/lan/lan_announcement.h"
#include "platform/clock.h"
#include "platform/scheduler.h"

// How the Main makes itself known on the branch network and how a terminal
// that is not yet paired hears of it. Discovery proves nothing: the pairing
// proves the Main.
namespace tovera {

inline constexpr quint16 kDiscoveryPort = 47471;

// The limited broadcast and every non-loopback IPv4 entry's own subnet broadcast, without repeats.
std::vector<QHostAddress> announcementTargets(const QList<QNetworkAddressEntry>& entries);
// The address entries of every interface of this computer.
QList<QNetworkAddressEntry> interfaceEntries();

// Where an announcer sends from and to.
struct AnnouncerNetwork {
    QHostAddress bindAddress = QHostAddress(QHostAddress::AnyIPv4);
    quint16 targetPort = kDiscoveryPort;
    // Read once at start.
    std::function<std::vector<QHostAddress>()> targets = [] {
        return announcementTargets(interfaceEntries());
    };
};

// Broadcasts {"tovera_main": 1, "port", "name"} at start and every 2 s.
class MainAnnouncer {
public:
    static constexpr std::chrono::seconds kPeriod{2};

    using Network = AnnouncerNetwork;

    MainAnnouncer(int port, std::string name, Scheduler& scheduler, AnnouncerNetwork network = AnnouncerNetwork());
    ~MainAnnouncer();

    // StateError when the socket cannot be bound; does nothing when started.
    void start();
    void stop();

private:
    void announce();

    std::string datagram_;
    Scheduler& scheduler_;
    Network network_;
    std::vector<QHostAddress> targets_;
    std::unique_ptr<QUdpSocket> socket_;
    std::unique_ptr<ScheduledTimer> timer_;
};

// The Mains a terminal hears, at most 16 and two ports of one sender, each
// dropped 10 to 12 s after it fell silent. A Main heard stays listed while it
// announces: newcomers wait for room, so forged announcements, however many
// and from whichever ports, never push the real Main off the list.
class MainFinder final : public QObject {
public:
    static constexpr std::size_t kLimit = 16;
    static constexpr std::size_t kPerSender = 2;
    static constexpr std::chrono::seconds kForgetAfter{10};
    static constexpr std::chrono::seconds kSweepPeriod{2};
    using Changes = std::function<void(const std::vector<FoundMain>&)>;

    MainFinder(std::shared_ptr<const Clock> clock, Scheduler& scheduler, quint16 port = kDiscoveryPort,
               QHostAddress bindAddress = QHostAddress(QHostAddress::AnyIPv4));

    // False when the port cannot be bound; does nothing when started.
    bool start();
    void stop();
    void setChanges(Changes changes) { changes_ = std::move(changes); }
    // The UDP port listened on once started, the system's pick for port 0.
    quint16 localPort() const { return socket_ ? socket_->localPort() : 0; }

    // In the order first heard.
    std::vector<FoundMain> found() const;
    // True when the list changed; a newcomer finding no room is not listed.
    bool heard(FoundMain found);
    bool forgetOld();

private:
    void read();
    void sweepLater();
    void changed();

    std::shared_ptr<const Clock> clock_;
    Scheduler& scheduler_;
    quint16 port_;
    QHostAddress bindAddress_;
    std::unique_ptr<QUdpSocket> socket_;
    std::unique_ptr<ScheduledTimer> sweep_;
    std::vector<std::string> order_;
    std::map<std::string, FoundMain> mains_;
    std::map<std::string, UtcDateTime> lastHeard_;
    Changes changes_;
};

}  // namespace tovera
