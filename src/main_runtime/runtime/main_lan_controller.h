#pragma once

#include <QHostAddress>
#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "main_runtime/lan/lan_discovery.h"
#include "main_runtime/lan/lan_identity.h"
#include "main_runtime/lan/lan_pairing.h"
#include "protocol/core/json.h"

namespace tovera {

class LanSessionTable;
class MainLanCounterService;
class MainLanHost;
class MainRuntime;
class MainStorage;
class SecureStore;

// The name secure storage keeps the Main's LAN identity under, for one store scope key.
std::string lanIdentityKey(const std::string& scopeKey);

// Address texts of (address, interface name) pairs, best first: virtual and
// link-local adapters only when nothing else is left, then 192.168. before 10.
// before the rest, each rank in the system's order.
std::vector<std::string> lanAddresses(const std::vector<std::pair<std::string, std::string>>& pairs);

// Switches the Main's LAN service for its Secondary and Payment terminals on
// and off for one runtime, issues their pairing codes and disconnects them.
// Off until asked; one per runtime, owned by it and stopped by its close.
class MainLanController final : public QObject {
    Q_OBJECT

public:
    using StopAnnouncing = std::function<QCoro::Task<void>()>;

    struct Parts {
        std::function<QCoro::Task<std::optional<std::string>>()> branchName;
        std::function<QCoro::Task<LanIdentity>()> identity;
        std::shared_ptr<MainLanPairing> pairing;
        std::shared_ptr<MainLanCounterService> service;
        LanSessionTable& sessions;
        std::function<QCoro::Task<std::vector<Json>>()> terminals;
        Scheduler& scheduler;
        std::function<QCoro::Task<void>(bool)> keepScreenOn;
        // Starts the announcements of (port, name); StateError when no socket can be had.
        std::function<QCoro::Task<StopAnnouncing>(int, std::string)> announce;
        std::string fallbackName;
        // The host listens on every IPv4 address unless told otherwise.
        QHostAddress hostAddress = QHostAddress(QHostAddress::AnyIPv4);
    };

    // What a runtime's controller is made with on first use; later calls ignore it.
    struct Setup {
        SecureStore& secureStore;
        std::function<QCoro::Task<void>(bool)> keepScreenOn;
        QHostAddress hostAddress = QHostAddress(QHostAddress::AnyIPv4);
        AnnouncerNetwork announcerNetwork;
        int pairingRounds = LanPairingKey::kIterations;
    };

    explicit MainLanController(Parts parts, QObject* parent = nullptr);
    ~MainLanController() override;

    // The runtime's controller, made on first use, closed among the runtime's close hooks.
    static MainLanController& of(MainRuntime& runtime, Setup setup);

    // Never fails: a failure lands in startFailure.
    QCoro::Task<void> start(int port);
    // Ends every code and session too.
    QCoro::Task<void> stop();
    // Stops for good.
    QCoro::Task<void> close();
    // None on failure, which lands in issueFailure.
    QCoro::Task<std::optional<LanPairingCode>> issue(std::string terminalId);
    void disconnect(const std::string& terminalId);
    QCoro::Task<std::vector<Json>> terminals() const { return parts_.terminals(); }

    bool serving() const noexcept { return !host_.isNull(); }
    bool starting() const noexcept { return starting_; }
    bool closed() const noexcept { return closed_; }
    std::optional<int> port() const;
    const std::exception_ptr& startFailure() const noexcept { return startFailure_; }
    void setStartFailure(std::exception_ptr failure);
    const std::exception_ptr& issueFailure() const noexcept { return issueFailure_; }
    MainLanPairing& pairing() const noexcept { return *parts_.pairing; }
    LanSessionTable& sessions() const noexcept { return parts_.sessions; }

    // The pharmacy's and the branch's display names joined by " · ", or none.
    static QCoro::Task<std::optional<std::string>> branchDisplayName(MainStorage& storage);
    // Kept in secure storage under lanIdentityKey; one from an earlier
    // version's table row is moved there, and a new one made only when secure
    // storage shows it works and holds none.
    static QCoro::Task<LanIdentity> storedIdentity(MainStorage& storage, SecureStore& store,
                                                   std::shared_ptr<const Clock> clock);
    // This computer's non-loopback addresses, best first.
    static QCoro::Task<std::vector<std::string>> localAddresses();

signals:
    void changed();

private:
    QCoro::Task<std::string> shownName();
    QCoro::Task<void> announceOn(int port);
    // The host of that start can take no more connections: it stops as by
    // stop(), and its failure shows as the start's.
    void servingStopped(int generation, std::exception_ptr failure);
    QCoro::Task<void> endServing(std::exception_ptr failure);

    Parts parts_;
    // The controller's child; none while not serving.
    QPointer<MainLanHost> host_;
    bool starting_ = false;
    bool closed_ = false;
    int generation_ = 0;
    std::exception_ptr startFailure_;
    std::exception_ptr issueFailure_;
    StopAnnouncing stopAnnouncing_;
};

}  // namespace tovera
