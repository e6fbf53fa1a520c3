/*
 * Runs the LAN controller against an opened runtime and real loopback sockets: starting, stopping,
 * pairing codes, sessions, stored identity and shown name. Most tests start on port 0, read the
 * chosen port back and then check serving state, sessions and the recorded screen and announcer
 * calls. Some take the runtime's own controller through `of`, which goes with the runtime; others
 * build one from parts to control how the identity arrives or the announcer behaves. A start is a
 * coroutine, so a test can stop or destroy the controller while it is still waiting.
 */
#include <gtest/gtest.h>

#include <QPromise>
#include <QTcpServer>

#include <QCoro/QCoroFuture>

#include "main_runtime/counter/counter_runtime_fixture.h"
#include "main_runtime/lan/lan_sessions.h"
#include "main_runtime/runtime/main_lan_controller.h"
#include "main_runtime/runtime/main_lan_services.h"
#include "main_runtime/runtime/main_runtime.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/wire_json.h"
#include "support/event_loop_wait.h"
#include "support/memory_secure_store.h"
#include "support/refusal.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

TEST(LanAddressesTest, RanksPrivateRangesAndLeavesVirtualAdaptersOut) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> pairs;
        std::vector<std::string> offered;
    };
    const std::vector<Case> cases = {
        {{{"172.16.1.2", "eth0"}, {"10.0.0.5", "eth1"}, {"192.168.1.7", "wlan0"}},
         {"192.168.1.7", "10.0.0.5", "172.16.1.2"}},
        {{{"192.168.50.1", "vEthernet (WSL)"}, {"10.8.0.2", "OpenVPN"}, {"169.254.10.3", "Ethernet"},
          {"172.20.0.4", "Ethernet 2"}},
         {"172.20.0.4"}},
        // Only such adapters: every one is offered, still ranked.
        {{{"169.254.10.3", "Ethernet"}, {"192.168.50.1", "VETHERNET"}}, {"192.168.50.1", "169.254.10.3"}},
        {{{"fe80::1", "eth0"}, {"10.1.1.1", "eth0"}, {"10.2.2.2", "eth1"}}, {"10.1.1.1", "10.2.2.2", "fe80::1"}},
        {{}, {}},
    };
    for (const Case& item : cases) EXPECT_EQ(lanAddresses(item.pairs), item.offered);
}

// Offers two ways to a controller. setup() serves MainLanController::of, with the identity kept in
// store_; parts() builds one directly, with the test's own identity source and an announcer that
// writes to announced_. Both report the screen to screen_.
class MainLanControllerTest : public CounterRuntimeTest {
protected:
    struct Announced {
        int port = 0;
        std::string name;
        bool stopped = false;
    };

    // The closures capture the fixture, so a controller made from these parts must not outlive it.
    MainLanController::Parts parts(std::function<QCoro::Task<LanIdentity>()> identity) {
        MainRuntime& runtime = *runtime_;
        return MainLanController::Parts{
            .branchName = [] { return branchName(); },
            .identity = std::move(identity),
            .pairing = lanPairing(runtime, LanPairingKey::kMinimumIterations),
            .service = lanCounterService(runtime, [] { return true; }),
            .sessions = runtime.services().lanSessionTable(),
            .terminals = [] { return noTerminals(); },
            .scheduler = scheduler_,
            .keepScreenOn = [this](bool on) { return keepOn(on); },
            .announce = [this](int port, std::string name) { return announce(port, std::move(name)); },
            .fallbackName = "",
            .hostAddress = QHostAddress(QHostAddress::LocalHost),
        };
    }
    MainLanController::Setup setup() {
        // The announcer gets an empty target list and a loopback bind address, so a test run has
        // nobody on the network to announce to.
        return MainLanController::Setup{.secureStore = store_,
                                        .keepScreenOn = [this](bool on) { return keepOn(on); },
                                        .hostAddress = QHostAddress(QHostAddress::LocalHost),
                                        .announcerNetwork = {.bindAddress = QHostAddress(QHostAddress::LocalHost),
                                                             .targetPort = 9,
                                                             .targets = [] { return std::vector<QHostAddress>{}; }},
                                        .pairingRounds = LanPairingKey::kMinimumIterations};
    }
    // The outer blanks are deliberate: the announced name is expected without them.
    static QCoro::Task<std::optional<std::string>> branchName() { co_return std::string("  Nile · Maadi "); }
    static QCoro::Task<std::vector<Json>> noTerminals() { co_return std::vector<Json>{}; }
    // Parameters are copied into the coroutine itself, so they last even when the closure that
    // called it is destroyed during the wait.
    static QCoro::Task<LanIdentity> identityOnceOpen(QFuture<void> opened, LanIdentity identity) {
        co_await opened;
        co_return identity;
    }
    QCoro::Task<void> keepOn(bool on) {
        screen_.push_back(on);
        co_return;
    }
    QCoro::Task<MainLanController::StopAnnouncing> announce(int port, std::string name) {
        // Thrown inside the coroutine, so it reaches the controller as a failed task; nothing has
        // been recorded at that point.
        if (announcerFails_) throw StateError("No UDP socket");
        announced_.push_back({port, std::move(name)});
        // The stop closure keeps the index and not a reference, because a later push_back may move
        // the elements.
        const std::size_t index = announced_.size() - 1;
        co_return [this, index]() -> QCoro::Task<void> {
            announced_[index].stopped = true;
            co_return;
        };
    }
    // Returns "" when there is no row, which is how a test sees that an earlier identity has been
    // removed.
    std::string identityRow() {
        std::optional<std::string> row;
        inRuntime([&](SqliteConnection& db) {
            auto statement = db.prepare("SELECT raw_json FROM local_runtime_state WHERE state_key=?");
            statement.bindText(1, "LAN_IDENTITY/" + storage().scope().key());
            if (statement.step()) row = statement.text(0);
        });
        return row.value_or("");
    }
    MainStorage& storage() const { return runtime_->services().storage(); }
    std::string storeKey() const { return lanIdentityKey(storage().scope().key()); }
    // Does not connect: it tries to listen on the port itself. If that fails, the port is taken,
    // which here means the host still holds it.
    static bool reachable(quint16 port) {
        QTcpServer probe;
        return !probe.listen(QHostAddress(QHostAddress::LocalHost), port);
    }

    MemorySecureStore store_;
    std::vector<bool> screen_;
    std::vector<Announced> announced_;
    bool announcerFails_ = false;
};

TEST_F(MainLanControllerTest, ServesAnnouncesAndStopsEndingCodesAndSessions) {
    open();
    MainLanController& controller = MainLanController::of(*runtime_, setup());
    // Asking again for the same runtime gives the same controller, and the second setup does not
    // replace it.
    EXPECT_EQ(&MainLanController::of(*runtime_, setup()), &controller);
    int notified = 0;
    QObject::connect(&controller, &MainLanController::changed, [&] { ++notified; });

    // Port 0 lets the system choose a free port; the real one is known only through port() once
    // the host is up.
    runTask(controller.start(0));
    ASSERT_TRUE(controller.serving());
    EXPECT_FALSE(controller.starting());
    EXPECT_FALSE(controller.startFailure());
    ASSERT_TRUE(controller.port());
    EXPECT_TRUE(reachable(static_cast<quint16>(*controller.port())));
    EXPECT_EQ(screen_, std::vector<bool>{true});
    // The stored identity is the one the host serves with.
    const LanIdentity stored = LanIdentity::restore(parseJsonText(*store_.entry(storeKey())));
    EXPECT_FALSE(stored.fingerprint().empty());

    // A start while serving is ignored, so not even a change is notified.
    const int before = notified;
    runTask(controller.start(0));
    EXPECT_EQ(notified, before);

    // An open code and a session are needed here, or the empty lists after the stop would show
    // nothing.
    const std::optional<LanPairingCode> code = runTask(controller.issue(kChild));
    ASSERT_TRUE(code);
    controller.sessions().open({kPaymentChild, "PAYMENT"});
    // Kept aside because stop() clears port(), and the test still has to see that the socket was
    // let go.
    const quint16 port = static_cast<quint16>(*controller.port());
    runTask(controller.stop());
    EXPECT_FALSE(controller.serving());
    EXPECT_FALSE(controller.port());
    EXPECT_FALSE(reachable(port));
    EXPECT_TRUE(controller.pairing().open().empty());
    EXPECT_TRUE(controller.sessions().active().empty());
    EXPECT_EQ(screen_, (std::vector<bool>{true, false}));

    // Stopping again notifies and ends sessions but lets the screen be.
    controller.sessions().open({kChild, "SECONDARY"});
    const int stopped = notified;
    runTask(controller.stop());
    EXPECT_GT(notified, stopped);
    EXPECT_TRUE(controller.sessions().active().empty());
    EXPECT_EQ(screen_.size(), 2u);

    // The next start reads the same identity back.
    runTask(controller.start(0));
    // An equal fingerprint shows that the second start did not generate and store a new identity
    // over the first.
    EXPECT_EQ(LanIdentity::restore(parseJsonText(*store_.entry(storeKey()))).fingerprint(), stored.fingerprint());
    runTask(controller.stop());
}

TEST_F(MainLanControllerTest, TheRuntimesCloseStopsItForGood) {
    open();
    MainLanController& controller = MainLanController::of(*runtime_, setup());
    runTask(controller.start(0));
    const quint16 port = static_cast<quint16>(*controller.port());
    controller.sessions().open({kChild, "SECONDARY"});
    // Closing the runtime does the work of a stop: host closed, sessions ended, screen released.
    // It also marks the controller closed, which turns later starts into no-ops, unlike an
    // ordinary stop.
    runTask(runtime_->close());
    EXPECT_TRUE(controller.closed());
    EXPECT_FALSE(controller.serving());
    EXPECT_FALSE(reachable(port));
    EXPECT_EQ(screen_, (std::vector<bool>{true, false}));
    runTask(controller.start(0));
    EXPECT_FALSE(controller.serving());
}

TEST_F(MainLanControllerTest, AStopDuringAStartClosesTheNewHost) {
    open();
    // Holds the identity read open, so the start stays unfinished until gate.finish().
    QPromise<void> gate;
    gate.start();
    const LanIdentity identity = LanIdentity::generate(utc_);
    QFuture<void> opened = gate.future();
    MainLanController controller(parts([opened, identity]() -> QCoro::Task<LanIdentity> {
        co_await opened;
        co_return identity;
    }));
    QCoro::Task<void> starting = controller.start(0);
    EXPECT_TRUE(controller.starting());
    runTask(controller.start(0));  // ignored while starting
    // Comes before the host exists, so the start has to notice the stop when it resumes. It then
    // ends quietly: no failure is kept, nothing is announced and the screen is never touched.
    runTask(controller.stop());
    gate.finish();
    runTask(std::move(starting));
    EXPECT_FALSE(controller.serving());
    EXPECT_FALSE(controller.starting());
    EXPECT_FALSE(controller.startFailure());
    EXPECT_TRUE(announced_.empty());
    EXPECT_TRUE(screen_.empty());
}

TEST_F(MainLanControllerTest, AControllerDestroyedWhileTheIdentityIsReadTakesItsHostOnce) {
    // As when a sign-out ends the runtime while the keyring asks to be unlocked.
    open();
    QPromise<void> gate;
    gate.start();
    const LanIdentity identity = LanIdentity::generate(utc_);
    QFuture<void> unlocked = gate.future();
    // The read holds what it needs itself: the controller's parts go with it.
    auto controller = std::make_unique<MainLanController>(
        parts([unlocked, identity] { return identityOnceOpen(unlocked, identity); }));
    QCoro::Task<void> starting = controller->start(0);
    ASSERT_TRUE(controller->starting());
    // The start is still waiting at this point. When the gate opens it resumes without a
    // controller, so it must finish without touching one, and no screen or announcer call may
    // follow.
    controller.reset();
    gate.finish();
    runTask(std::move(starting));
    EXPECT_TRUE(screen_.empty());
    EXPECT_TRUE(announced_.empty());
}

TEST_F(MainLanControllerTest, AFailedStartIsKeptUntilTheNextStartAndAnnouncementsAreOptional) {
    open();
    QTcpServer taken;
    // Holds a port the controller is then told to use, which makes its listen fail for certain.
    ASSERT_TRUE(taken.listen(QHostAddress(QHostAddress::LocalHost), 0));
    const LanIdentity identity = LanIdentity::generate(utc_);
    MainLanController controller(parts([identity]() -> QCoro::Task<LanIdentity> { co_return identity; }));
    runTask(controller.start(taken.serverPort()));
    EXPECT_FALSE(controller.serving());
    EXPECT_FALSE(controller.starting());
    EXPECT_TRUE(controller.startFailure());
    EXPECT_TRUE(screen_.empty());

    // No announcer: the host serves all the same, and the failure is logged.
    announcerFails_ = true;
    FailureLogCapture log;
    QCoro::Task<void> starting = controller.start(0);
    // Checked before the task has been run to its end: the old failure goes when a start begins,
    // not when it succeeds.
    EXPECT_FALSE(controller.startFailure());
    runTask(std::move(starting));
    EXPECT_TRUE(controller.serving());
    // A failing announcer costs one log entry and no more; startFailure() is for a host that does
    // not serve.
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].channel, "tovera.main_lan_controller");
    runTask(controller.stop());

    announcerFails_ = false;
    runTask(controller.start(0));
    // The earlier start threw before recording, so the single entry belongs to this one, which was
    // given the real port and the trimmed name.
    ASSERT_EQ(announced_.size(), 1u);
    EXPECT_EQ(announced_[0].port, *controller.port());
    EXPECT_EQ(announced_[0].name, "Nile · Maadi");
    runTask(controller.stop());
    EXPECT_TRUE(announced_[0].stopped);
}

TEST_F(MainLanControllerTest, AHostWhoseListenerFailsStopsServingAndItsFailureShows) {
    open();
    const LanIdentity identity = LanIdentity::generate(utc_);
    MainLanController controller(parts([identity]() -> QCoro::Task<LanIdentity> { co_return identity; }));
    runTask(controller.start(0));
    ASSERT_TRUE(controller.serving());
    // Gives the failure a session to end, as a stop would.
    controller.sessions().open({kChild, "SECONDARY"});
    int notified = 0;
    QObject::connect(&controller, &MainLanController::changed, [&] { ++notified; });

    // The listener is found as a QObject below the controller, so this depends on the host keeping
    // it in that object tree.
    auto* listener = controller.findChild<QTcpServer*>();
    ASSERT_NE(listener, nullptr);
    // As the server does when its listening socket fails.
    listener->pauseAccepting();
    emit listener->acceptError(QAbstractSocket::UnknownSocketError);
    // The scheduler is manual: work the failure has posted there waits until the test runs it. The
    // rest arrives through the event loop, hence the wait that follows.
    scheduler_.runPosted();
    ASSERT_TRUE(waitUntil([&] { return !controller.serving() && controller.startFailure(); }));
    // rfind with position 0 tests for a prefix, leaving the text of the socket error open.
    EXPECT_EQ(messageOf(controller.startFailure()).rfind("LAN service stopped: ", 0), 0u);
    EXPECT_GT(notified, 0);
    EXPECT_TRUE(controller.sessions().active().empty());
    EXPECT_EQ(screen_, (std::vector<bool>{true, false}));
    ASSERT_EQ(announced_.size(), 1u);
    EXPECT_TRUE(announced_[0].stopped);

    // A failed listener does not end the controller for good: the next start serves again and
    // clears the failure.
    runTask(controller.start(0));
    EXPECT_TRUE(controller.serving());
    EXPECT_FALSE(controller.startFailure());
    runTask(controller.stop());
}

TEST_F(MainLanControllerTest, AnIssueFailureIsKeptAndTheAnswerIsNone) {
    open();
    MainLanController& controller = MainLanController::of(*runtime_, setup());
    runTask(controller.start(0));
    // The issue does not throw: the error is kept in issueFailure() and the answer is empty. The
    // next code that is issued clears it.
    EXPECT_FALSE(runTask(controller.issue(testUuid(4242))));
    EXPECT_TRUE(controller.issueFailure());
    EXPECT_TRUE(runTask(controller.issue(kChild)));
    EXPECT_FALSE(controller.issueFailure());
    controller.sessions().open({kChild, "SECONDARY"});
    // Drops the child's open code and its session together while the host goes on serving.
    controller.disconnect(kChild);
    EXPECT_TRUE(controller.pairing().open().empty());
    EXPECT_TRUE(controller.sessions().active().empty());
    runTask(controller.stop());
}

TEST_F(MainLanControllerTest, AnEarlierIdentityRowMovesToSecureStorageOnce) {
    open();
    const LanIdentity earlier = LanIdentity::generate(utc_);
    // Writes the row under the same key that identityRow() reads, so its removal can be seen
    // afterwards.
    inRuntime([&](SqliteConnection& db) {
        db.prepare("INSERT INTO local_runtime_state(state_key,raw_json) VALUES(?,?)")
            .bindText(1, "LAN_IDENTITY/" + storage().scope().key())
            .bindText(2, WireJson::canonical(earlier.toJson()))
            .run();
    });
    // The first call finds the identity in the database, puts it into the secure store and deletes
    // the row, keeping the fingerprint. The second has only the secure store to read from and must
    // give the same one.
    const LanIdentity moved = runTask(MainLanController::storedIdentity(storage(), store_, std::shared_ptr<const Clock>(std::shared_ptr<const Clock>{}, &utc_)));
    EXPECT_EQ(moved.fingerprint(), earlier.fingerprint());
    EXPECT_EQ(identityRow(), "");
    EXPECT_EQ(LanIdentity::restore(parseJsonText(*store_.entry(storeKey()))).fingerprint(), earlier.fingerprint());
    EXPECT_EQ(runTask(MainLanController::storedIdentity(storage(), store_, std::shared_ptr<const Clock>(std::shared_ptr<const Clock>{}, &utc_))).fingerprint(),
              earlier.fingerprint());
}

TEST_F(MainLanControllerTest, ASecureStorageFailureFailsTheStartAndWritesNoNewIdentity) {
    open();
    for (const bool locked : {true, false}) {
        SCOPED_TRACE(locked ? "locked" : "failing reads");
        // Exactly one of the two faults is on in each round. `of` returns the same controller both
        // times, so the second round also starts from a kept failure.
        store_.setLocked(locked);
        store_.setReadsFail(!locked);
        MainLanController& controller = MainLanController::of(*runtime_, setup());
        runTask(controller.start(0));
        EXPECT_FALSE(controller.serving());
        EXPECT_TRUE(controller.startFailure());
        // A store that cannot be read may already hold an identity, so a new one must not be
        // written in its place.
        EXPECT_EQ(store_.size(), 0u);
    }
    store_.setReadsFail(false);
    // A stored identity that does not restore is a failure too, and stays as it was.
    store_.setEntry(storeKey(), R"({"certificate":"","private_key":"","fingerprint":""})");
    MainLanController& controller = MainLanController::of(*runtime_, setup());
    runTask(controller.start(0));
    EXPECT_TRUE(controller.startFailure());
    EXPECT_EQ(*store_.entry(storeKey()), R"({"certificate":"","private_key":"","fingerprint":""})");
}

TEST_F(MainLanControllerTest, TheBranchNameJoinsTheTrimmedPharmacyAndBranchNames) {
    open();
    struct Case {
        std::optional<std::string> pharmacy;
        std::optional<std::string> branch;
        std::optional<std::string> shown;
    };
    // A name made only of blanks counts as missing, so it brings no separator with it. With
    // neither name there is no value at all, not an empty string.
    const std::vector<Case> cases = {
        {"  Nile Pharmacy ", std::nullopt, "Nile Pharmacy"},
        {"Nile Pharmacy", "Maadi", "Nile Pharmacy · Maadi"},
        {"Nile Pharmacy", "   ", "Nile Pharmacy"},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& item : cases) {
        inRuntime([&](SqliteConnection& db) {
            // Replica rows belong to a checkpoint, so they are written under the id that
            // main_metadata currently names.
            auto checkpoint = db.prepare("SELECT checkpoint_id FROM main_metadata WHERE id=1");
            // Inside the lambda a failed ASSERT leaves only the lambda; the loop goes on to the
            // name check.
            ASSERT_TRUE(checkpoint.step());
            const std::string id = checkpoint.text(0);
            // Removes the rows of the case before, which would otherwise still supply a name.
            db.exec("DELETE FROM local_replica_rows WHERE kind IN ('identity.pharmacies','identity.branches')");
            auto insert = [&](const std::string& kind, const std::string& key, const Json& row) {
                db.prepare("INSERT INTO local_replica_rows(checkpoint_id,kind,record_key,raw_json) VALUES(?,?,?,?)")
                    .bindText(1, id)
                    .bindText(2, kind)
                    .bindText(3, key)
                    .bindText(4, WireJson::canonical(row))
                    .run();
            };
            // Another pharmacy's row and a row that is not an object are passed over.
            insert("identity.pharmacies", "other", {{"id", testUuid(99)}, {"display_name", "Other"}});
            insert("identity.pharmacies", "list", Json::array());
            if (item.pharmacy) insert("identity.pharmacies", "p", {{"id", storage().scope().pharmacyId()}, {"display_name", *item.pharmacy}});
            if (item.branch) insert("identity.branches", "b", {{"id", storage().scope().branchId()}, {"name", *item.branch}});
        });
        EXPECT_EQ(runTask(MainLanController::branchDisplayName(storage())), item.shown);
    }
}

}  // namespace
}  // namespace tovera::test
