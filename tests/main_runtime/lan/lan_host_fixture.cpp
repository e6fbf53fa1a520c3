/*
 * Starts a LAN host over real TLS on the loopback address and gives tests a client pinned to its
 * certificate. SetUp opens the seeded runtime and hands it to serve, which joins identity, counter
 * service, pairing and host; origin and call then depend on the port the started host reports.
 * Tokens come straight from the runtime's session table, so a test can skip the pairing exchange.
 */
#include "main_runtime/lan/lan_host_fixture.h"

#include "main_runtime/runtime/main_lan_services.h"
#include "main_runtime/runtime/main_runtime.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/wire_json.h"
#include "support/run_task.h"

namespace tovera::test {

void LanHostTest::SetUp(SeededMainDatabase seed) {
    CounterRuntimeTest::SetUp(std::move(seed));
    serve(open());
}

void LanHostTest::serve(MainRuntime& runtime) {
    identity_ = LanIdentity::generate(utc_);
    counter_ = lanCounterService(runtime, [] { return true; });
    pairing_ = lanPairing(runtime, LanPairingKey::kMinimumIterations);
    pairing_->setFingerprint(identity_->fingerprint());
    host_ = std::make_unique<MainLanHost>(MainLanHost::Parts{.counter = counter_,
                                                             .sessions = sessions(),
                                                             .pairing = pairing_,
                                                             .scheduler = hostScheduler_ ? *hostScheduler_ : scheduler_,
                                                             .limits = limits_});
    // Port 0 lets the system choose, so origin asks the host for its port and is useful only after
    // this start.
    host_->start(QHostAddress(QHostAddress::LocalHost), 0, identity_->securityContext());
    client_->setPin(std::make_shared<CertificatePin>(CertificatePin::exact(identity_->fingerprint())));
}

void LanHostTest::TearDown() {
    client_->closeNow();
    // The host was built on the runtime's session table, so it goes before the base class tears
    // down.
    host_.reset();
    CounterRuntimeTest::TearDown();
}

QUrl LanHostTest::origin() const {
    return QUrl(QStringLiteral("https://127.0.0.1:%1").arg(host_->port()));
}

LanSessionTable& LanHostTest::sessions() const { return runtime_->services().lanSessionTable(); }

LanAnswer LanHostTest::call(std::string verb, std::string path, HttpHeaders headers, std::optional<std::string> body) {
    LanRequest request{.verb = std::move(verb), .url = origin(), .headers = std::move(headers), .body = std::move(body)};
    request.url = QUrl(origin().toString() + QString::fromStdString(path));
    return runTask(client_->exchange(std::move(request), std::chrono::seconds(10)));
}

std::string LanHostTest::secondaryToken() { return sessions().open({kChild, "SECONDARY"}); }

void LanHostTest::addSecondary(const std::string& terminalId) {
    const Json row = terminalRow(terminalId, "SECONDARY", scope().terminalId());
    inRuntime([&](SqliteConnection& db) {
        db.prepare("INSERT INTO local_replica_rows(checkpoint_id,kind,record_key,raw_json) "
                   "VALUES(?,'identity.terminals',?,?)")
            .bindText(1, kCheckpoint)
            .bindText(2, replicaKeyOf(row))
            .bindText(3, WireJson::javascript(row))
            .run();
    });
    // The snapshot is copied, extended and published whole; with the row alone, the terminal would
    // be missing from the active set.
    ActiveLanTerminals active = *runtime_->lanSessions()->snapshot();
    active.insert(terminalId);
    runtime_->lanSessions()->publish(std::move(active));
}

}  // namespace tovera::test
