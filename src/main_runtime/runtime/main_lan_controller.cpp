#include "main_runtime/runtime/main_lan_controller.h"

#include <QNetworkInterface>
#include <QPointer>
#include <QRegularExpression>

#include <algorithm>

#include "main_runtime/lan/lan_host.h"
#include "main_runtime/lan/lan_sessions.h"
#include "main_runtime/runtime/main_lan_services.h"
#include "main_runtime/runtime/main_runtime.h"
#include "main_runtime/storage/main_database_cipher.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "platform/secure_store.h"
#include "protocol/core/decode.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/failures.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"

namespace tovera {

namespace {

constexpr std::string_view kLogTag = "main_lan_controller";

std::string tableKey(const std::string& scopeKey) { return "LAN_IDENTITY/" + scopeKey; }

bool virtualAdapter(const std::string& address, const std::string& interfaceName) {
    static const QRegularExpression pattern(
        QStringLiteral("vethernet|wsl|hyper-v|virtual|vmware|vbox|docker|loopback|tailscale|zerotier|vpn|tap|tun|"
                       "bluetooth"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern.match(QString::fromStdString(interfaceName)).hasMatch() || address.starts_with("169.254.");
}

int addressRank(const std::string& address) {
    if (address.starts_with("192.168.")) return 0;
    if (address.starts_with("10.")) return 1;
    return 2;
}

std::optional<std::string> textMember(const Json& object, const char* name) {
    const auto found = object.find(name);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// The default announcer: a MainAnnouncer on the scheduler, stopped and dropped by the answer.
QCoro::Task<MainLanController::StopAnnouncing> announceWith(Scheduler& scheduler, AnnouncerNetwork network, int port,
                                                            std::string name) {
    auto announcer = std::make_shared<MainAnnouncer>(port, std::move(name), scheduler, std::move(network));
    announcer->start();
    co_return [announcer]() -> QCoro::Task<void> {
        announcer->stop();
        co_return;
    };
}

}  // namespace

std::string lanIdentityKey(const std::string& scopeKey) { return "tovera.main.lan-identity." + scopeKey; }

std::vector<std::string> lanAddresses(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::vector<std::string> kept;
    for (const auto& [address, name] : pairs) {
        if (!virtualAdapter(address, name)) kept.push_back(address);
    }
    if (kept.empty()) {
        for (const auto& pair : pairs) kept.push_back(pair.first);
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const std::string& a, const std::string& b) { return addressRank(a) < addressRank(b); });
    return kept;
}

MainLanController::MainLanController(Parts parts, QObject* parent) : QObject(parent), parts_(std::move(parts)) {
    parts_.sessions.setOnChange([this] { emit changed(); });
}

MainLanController::~MainLanController() {
    parts_.sessions.setOnChange({});
    if (host_) host_->close();
}

MainLanController& MainLanController::of(MainRuntime& runtime, Setup setup) {
    // The controller is the runtime's child: found here, gone with it.
    if (auto* found = runtime.findChild<MainLanController*>(QString(), Qt::FindDirectChildrenOnly)) return *found;
    MainServices& services = runtime.services();
    MainStorage& storage = services.storage();
    SecureStore& store = setup.secureStore;
    Scheduler& scheduler = *services.environment().scheduler;
    auto announce = [&scheduler, network = setup.announcerNetwork](int port, std::string name) {
        return announceWith(scheduler, network, port, std::move(name));
    };
    auto terminals = [&storage, authority = services.execution()]() -> QCoro::Task<std::vector<Json>> {
        auto job = [authority](StorageTransaction& transaction) {
            return authority.pairableTerminals(transaction.connection());
        };
        QCoro::Task<std::vector<Json>> reading = storage.read(std::move(job));
        std::vector<Json> rows = co_await std::move(reading);
        co_return rows;
    };
    auto* controller = new MainLanController(
        Parts{
            .branchName = [&storage] { return branchDisplayName(storage); },
            .identity = [&storage, &store, clock = services.environment().utcClock] {
                return storedIdentity(storage, store, clock);
            },
            .pairing = lanPairing(runtime, setup.pairingRounds),
            .service = lanCounterService(runtime, [] { return true; }),
            .sessions = services.lanSessionTable(),
            .terminals = std::move(terminals),
            .scheduler = scheduler,
            .keepScreenOn = std::move(setup.keepScreenOn),
            .announce = std::move(announce),
            .hostAddress = setup.hostAddress,
        },
        &runtime);
    QPointer<MainLanController> guarded(controller);
    runtime.addCloseHook([guarded]() -> QCoro::Task<void> {
        if (guarded) co_await guarded->close();
    });
    return *controller;
}

std::optional<int> MainLanController::port() const {
    if (!host_) return std::nullopt;
    return host_->port();
}

void MainLanController::setStartFailure(std::exception_ptr failure) {
    startFailure_ = std::move(failure);
    emit changed();
}

QCoro::Task<void> MainLanController::start(int port) {
    if (host_ || starting_ || closed_) co_return;
    starting_ = true;
    startFailure_ = nullptr;
    emit changed();
    QPointer<MainLanController> self(this);
    const int generation = generation_;
    // The controller's child, owned by it alone: a controller destroyed while
    // the identity is read takes the host with it.
    auto stopped = [this, generation](std::exception_ptr failure) { servingStopped(generation, std::move(failure)); };
    QPointer<MainLanHost> host = new MainLanHost(
        MainLanHost::Parts{parts_.service, parts_.sessions, parts_.pairing, parts_.scheduler, std::move(stopped)}, this);
    bool serving = false;
    std::exception_ptr failure;
    try {
        QCoro::Task<LanIdentity> reading = parts_.identity();
        const LanIdentity identity = co_await std::move(reading);
        if (!self) co_return;
        if (!closed_ && generation_ == generation) {
            parts_.pairing->setFingerprint(identity.fingerprint());
            host->start(parts_.hostAddress, static_cast<quint16>(port), identity.securityContext());
            serving = true;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (!serving) delete host.data();
    if (failure) {
        if (generation_ == generation) parts_.pairing->setFingerprint(std::nullopt);
        startFailure_ = failure;
    } else if (serving) {
        host_ = host;
        // A till's first view lists every choice: they are made now, not when it asks.
        parts_.service->warm();
        if (parts_.keepScreenOn) co_await parts_.keepScreenOn(true);
        if (!self) co_return;
        co_await announceOn(host_ ? static_cast<int>(host_->port()) : port);
        if (!self) co_return;
    }
    starting_ = false;
    emit changed();
}

QCoro::Task<void> MainLanController::announceOn(int port) {
    QPointer<MainLanController> self(this);
    const int generation = generation_;
    try {
        QCoro::Task<std::string> naming = shownName();
        const std::string name = co_await std::move(naming);
        if (!self || generation_ != generation) co_return;
        QCoro::Task<StopAnnouncing> announcing = parts_.announce(port, name);
        StopAnnouncing stop = co_await std::move(announcing);
        if (!self) co_return;
        if (generation_ != generation) {
            // A stop came first: these announcements must not outlive it.
            co_await stop();
            co_return;
        }
        stopAnnouncing_ = std::move(stop);
    } catch (...) {
        logFailure(kLogTag, std::current_exception());
    }
}

QCoro::Task<void> MainLanController::stop() {
    ++generation_;
    const QPointer<MainLanHost> host = std::exchange(host_, nullptr);
    parts_.pairing->cancelAll();
    parts_.pairing->setFingerprint(std::nullopt);
    parts_.sessions.revokeAll();
    QPointer<MainLanController> self(this);
    if (StopAnnouncing stopping = std::exchange(stopAnnouncing_, {})) {
        co_await stopping();
        // A controller destroyed meanwhile took its host with it.
        if (!self) co_return;
    }
    if (host) {
        host->close();
        delete host.data();
        if (parts_.keepScreenOn) co_await parts_.keepScreenOn(false);
    }
    if (self) emit changed();
}

void MainLanController::servingStopped(int generation, std::exception_ptr failure) {
    // Later, so the host is not closed inside its own server's signal.
    parts_.scheduler.post(this, [this, generation, failure = std::move(failure)] {
        if (generation_ != generation || !host_) return;
        endServing(failure);
    });
}

QCoro::Task<void> MainLanController::endServing(std::exception_ptr failure) {
    QPointer<MainLanController> self(this);
    QCoro::Task<void> stopping = stop();
    co_await std::move(stopping);
    if (self) setStartFailure(std::move(failure));
}

QCoro::Task<void> MainLanController::close() {
    closed_ = true;
    co_await stop();
}

QCoro::Task<std::optional<LanPairingCode>> MainLanController::issue(std::string terminalId) {
    issueFailure_ = nullptr;
    QPointer<MainLanController> self(this);
    std::optional<LanPairingCode> code;
    std::exception_ptr failure;
    try {
        QCoro::Task<LanPairingCode> issuing = parts_.pairing->issue(std::move(terminalId));
        code = co_await std::move(issuing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return std::nullopt;
    issueFailure_ = failure;
    emit changed();
    co_return code;
}

void MainLanController::disconnect(const std::string& terminalId) {
    parts_.pairing->cancel(terminalId);
    parts_.sessions.revokeTerminal(terminalId);
    emit changed();
}

QCoro::Task<std::string> MainLanController::shownName() {
    try {
        QCoro::Task<std::optional<std::string>> reading = parts_.branchName();
        const std::optional<std::string> name = co_await std::move(reading);
        if (name) {
            const std::string trimmed(trimWhiteSpace(*name));
            if (!trimmed.empty()) co_return trimmed;
        }
    } catch (...) {
        logFailure(kLogTag, std::current_exception());
    }
    co_return parts_.fallbackName;
}

QCoro::Task<std::optional<std::string>> MainLanController::branchDisplayName(MainStorage& storage) {
    const MainStoreScope scope = storage.scope();
    auto job = [scope](StorageTransaction& transaction) {
        std::optional<std::string> pharmacy;
        std::optional<std::string> branch;
        auto rows = transaction.connection().prepare(
            "SELECT r.kind, r.raw_json FROM local_replica_rows r JOIN main_metadata m ON m.id=1 "
            "AND m.checkpoint_id=r.checkpoint_id WHERE r.kind IN ('identity.pharmacies','identity.branches') "
            "ORDER BY r.rowid");
        while (rows.step()) {
            Json row;
            try {
                row = parseJsonText(rows.text(1));
            } catch (const FormatException&) {
                continue;
            }
            if (!row.is_object()) continue;
            const std::optional<std::string> id = textMember(row, "id");
            if (rows.text(0) == "identity.pharmacies" && id == scope.pharmacyId()) {
                if (auto name = textMember(row, "display_name")) pharmacy = std::move(name);
            } else if (rows.text(0) == "identity.branches" && id == scope.branchId()) {
                if (auto name = textMember(row, "name")) branch = std::move(name);
            }
        }
        std::string joined;
        for (const std::optional<std::string>& name : {pharmacy, branch}) {
            if (!name) continue;
            const std::string_view trimmed = trimWhiteSpace(*name);
            if (trimmed.empty()) continue;
            if (!joined.empty()) joined += " · ";
            joined += trimmed;
        }
        return joined.empty() ? std::nullopt : std::optional<std::string>(joined);
    };
    QCoro::Task<std::optional<std::string>> reading = storage.read(std::move(job));
    std::optional<std::string> name = co_await std::move(reading);
    co_return name;
}

QCoro::Task<LanIdentity> MainLanController::storedIdentity(MainStorage& storage, SecureStore& store,
                                                          std::shared_ptr<const Clock> clock) {
    const std::string scopeKey = storage.scope().key();
    const std::string key = lanIdentityKey(scopeKey);
    // A failed read fails the start: it is never taken for "no identity".
    QCoro::Task<std::optional<std::string>> reading = store.read(key);
    const std::optional<std::string> stored = co_await std::move(reading);
    if (stored) co_return LanIdentity::restore(parseJsonText(*stored));

    auto readRow = [stateKey = tableKey(scopeKey)](StorageTransaction& transaction) -> std::optional<std::string> {
        auto row = transaction.connection().prepare("SELECT raw_json FROM local_runtime_state WHERE state_key=?");
        row.bindText(1, stateKey);
        if (!row.step()) return std::nullopt;
        return row.text(0);
    };
    QCoro::Task<std::optional<std::string>> rowReading = storage.read(std::move(readRow));
    const std::optional<std::string> row = co_await std::move(rowReading);
    std::optional<LanIdentity> identity;
    if (row) {
        identity = LanIdentity::restore(parseJsonText(*row));
    } else {
        // A locked keyring can answer "no entry" for what it holds: a new
        // certificate is made only once the store shows it works.
        QCoro::Task<void> proving = MainDatabaseKeys(store).proveStoreWorks();
        co_await std::move(proving);
        identity = LanIdentity::generate(*clock);
    }
    QCoro::Task<void> writing = store.write(key, WireJson::canonical(identity->toJson()));
    co_await std::move(writing);
    if (row) {
        auto removeRow = [stateKey = tableKey(scopeKey)](StorageTransaction& transaction) {
            transaction.connection().prepare("DELETE FROM local_runtime_state WHERE state_key=?").bindText(1, stateKey).run();
        };
        QCoro::Task<void> removing = storage.serialized(std::move(removeRow));
        co_await std::move(removing);
    }
    co_return *identity;
}

QCoro::Task<std::vector<std::string>> MainLanController::localAddresses() {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const QNetworkInterface& network : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry& entry : network.addressEntries()) {
            if (entry.ip().isLoopback()) continue;
            pairs.emplace_back(entry.ip().toString().toStdString(), network.humanReadableName().toStdString());
        }
    }
    co_return lanAddresses(pairs);
}

}  // namespace tovera
