/*
 * Runs a real LAN host on loopback and checks what it answers, whom it keeps when it is full and
 * when it drops a connection. Peers differ by the source address they bind to, so one process can
 * play many terminals, while the time limits pass by advancing a manual scheduler. A typical case
 * fills the host with silent sockets, waits until the host's own count and the closed sockets
 * agree, and then asks a till's connection for an answer. Host, limits and pairing are fixture
 * state that some cases replace before they connect, so the port is read from host_ at the time of
 * use.
 */
#include <gtest/gtest.h>

#include <QFuture>
#include <QPromise>
#include <QSslConfiguration>
#include <QSslEllipticCurve>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

#include <QCoro/QCoroFuture>

#include <algorithm>

#include "main_runtime/lan/lan_host_fixture.h"
#include "main_runtime/lan/till_connection.h"
#include "main_runtime/lan/lan_sessions.h"
#include "main_runtime/runtime/main_lan_services.h"
#include "main_runtime/runtime/main_runtime.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/decode.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "support/event_loop_wait.h"
#include "support/refusal.h"
#include "transport/lan_failures.h"

namespace tovera::test {
namespace {

// "<status> <code>", or "<status>" for an answer without a code.
std::string outcomeOf(const LanAnswer& answer) {
    // A refusal's body carries its code, so a 401 with SESSION_REQUIRED reads "401
    // SESSION_REQUIRED", while a 200 without a code member stays "200".
    const Json body = parseJsonText(answer.body);
    const std::optional<std::string> code = textOrNone(body, "code");
    return std::to_string(answer.status) + (code ? " " + *code : "");
}

// The host's limits at the scale of these cases: four full addresses fill it.
constexpr MainLanHost::Limits kLimits{.connections = 64,
                                      .perAddress = 16,
                                      .placesPerSession = 4,
                                      .knownAddressReserve = 2,
                                      .handshakesPerTurn = 8,
                                      .strangersPerSecond = 100'000};

// 64 places at 16 per address make the four full addresses that most counts below rest on. The
// pace of 100'000 strangers a second is far above what a case opens, so with these limits a
// connection is closed because of the caps and not the pace.
class MainLanHostTest : public LanHostTest {
protected:
    // The constructor runs before SetUp, where serve builds the host from limits_; set later, they
    // would not reach it.
    MainLanHostTest() { limits_ = kLimits; }

    // What the host answered a raw request, read until it ended the connection.
    std::string raw(const std::string& bytes) {
        // Meant for requests after which the host closes: the wait below ends at the disconnect
        // and not at a complete answer, so a connection kept alive would run into the time-out.
        QSslSocket socket;
        socket.setPeerVerifyMode(QSslSocket::VerifyNone);
        socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), host_->port());
        EXPECT_TRUE(waitUntil([&] { return socket.isEncrypted(); }));
        socket.write(bytes.data(), static_cast<qint64>(bytes.size()));
        std::string answer;
        EXPECT_TRUE(waitUntil([&] {
            answer += socket.readAll().toStdString();
            return socket.state() == QAbstractSocket::UnconnectedState;
        }));
        return answer + socket.readAll().toStdString();
    }

    // `count` connections from `source` that never start TLS.
    void openSilent(const QString& source, std::size_t count) {
        for (std::size_t n = 0; n < count; ++n) {
            auto socket = std::make_unique<QTcpSocket>();
            socket->bind(QHostAddress(source));
            socket->connectToHost(QHostAddress(QHostAddress::LocalHost), host_->port());
            silent_.push_back(std::move(socket));
        }
    }
    std::size_t closedSilent() const {
        // A socket still connecting does not count as closed, but one whose connect failed does,
        // as both a drop and a failure leave it unconnected.
        return static_cast<std::size_t>(std::count_if(silent_.begin(), silent_.end(), [](const auto& socket) {
            return socket->state() == QAbstractSocket::UnconnectedState;
        }));
    }
    // The host holds `connections` and has closed `refused` of the silent ones.
    bool taken(std::size_t connections, std::size_t refused) {
        // Both counts are needed: the system can complete a connect before the host has taken it,
        // and a dropped socket turns unconnected here only once the event loop has seen it.
        return waitUntil([&] { return host_->held().connections == connections && closedSilent() == refused; });
    }
    // A fresh pool, so the till's next call opens a new connection.
    void tillReconnects() {
        client_->closeNow();
        // Waits for zero, so no other connection may be open when this is called. The new client
        // needs the pin given again.
        ASSERT_TRUE(waitUntil([&] { return host_->held().connections == 0; }));
        client_ = std::make_shared<LanHttpClient>();
        client_->setPin(std::make_shared<CertificatePin>(CertificatePin::exact(identity_->fingerprint())));
    }

    // The terminal's socket, once the host has finished its handshake too.
    void connectEncrypted(QSslSocket& socket) {
        socket.setPeerVerifyMode(QSslSocket::VerifyNone);
        socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), host_->port());
        ASSERT_TRUE(waitUntil([&] {
            // findChild returns one of the host's sockets, so this works for a single connection.
            // The terminal's end can be encrypted before the host's is, and advancing the clock in
            // that gap would run the handshake limit instead of the idle one.
            const auto* served = host_->findChild<QSslSocket*>();
            return socket.isEncrypted() && served != nullptr && served->isEncrypted();
        }));
    }

    // Kept in opening order. Clearing it closes the sockets, but the host learns of that later,
    // through the event loop.
    std::vector<std::unique_ptr<QTcpSocket>> silent_;
};

// "<status> <code>" of a till's answer, as outcomeOf; empty for none.
std::string statusOf(const std::string& answer) {
    // An answer is three digits, a space and the JSON body, so the body starts at index 4. Empty
    // text goes back first, since substr(4) on it would throw.
    if (answer.empty()) return answer;
    const std::optional<std::string> code = textOrNone(parseJsonText(answer.substr(4)), "code");
    return answer.substr(0, 3) + (code ? " " + *code : "");
}

// A host whose pairing waits, once its proof is checked, for the test to
// answer the terminal's role lookup: the Main is still checking the pairing.
class LanHostPairingTest : public MainLanHostTest {
protected:
    void SetUp() override {
        MainLanHostTest::SetUp();
        // The base class has already started a host on the ordinary pairing, so that host is ended
        // before both are built again. The identity stays the same, and with it the fingerprint
        // for the new pairing and the client's pin.
        host_.reset();
        pairing_ = std::make_shared<MainLanPairing>(
            sessions(), [this](std::string terminalId) { return roleOf(std::move(terminalId)); },
            runtime_->services().environment().utcClock, LanPairingKey::kMinimumIterations);
        pairing_->setFingerprint(identity_->fingerprint());
        host_ = std::make_unique<MainLanHost>(MainLanHost::Parts{
            .counter = counter_, .sessions = sessions(), .pairing = pairing_, .scheduler = scheduler_, .limits = kLimits});
        host_->start(QHostAddress(QHostAddress::LocalHost), 0, identity_->securityContext());
    }

    QCoro::Task<std::string> roleOf(std::string) {
        // With held_ null the lookup answers at once. Otherwise it sets asked_, which tells the
        // test that the request has got this far, and suspends until the promise is finished,
        // leaving the event loop free to serve other connections.
        if (!held_) co_return std::string("SECONDARY");
        asked_ = true;
        QFuture<std::string> answered = held_->future();
        std::string role = co_await answered;
        co_return role;
    }

    // Must be set and started before the terminal's request goes out, or the lookup does not stop.
    std::shared_ptr<QPromise<std::string>> held_;
    bool asked_ = false;
};

// A customer's name as long as a big catalogue makes the view.
class LanHostLargeViewTest : public MainLanHostTest {
protected:
    void SetUp() override {
        SeededMainDatabase seed;
        // One shifted by 20 is 1'048'576 characters, so the view's answer is far larger than the
        // socket buffers the case sets, and most of it waits in the host.
        seed.change([](SaleCatalogueRecords& records) {
            records.record("pos.customers", kCustomer)["name"] = std::string(std::size_t{1} << 20, 'a');
        });
        LanHostTest::SetUp(std::move(seed));
    }
};

// Pairs of rows show the order of the checks: outside /local/v1 the answer is 404 with or without
// a session, while inside it an unknown path is 401 without one and 404 with one. The rows share
// one token, and none of them ends its session.
TEST_F(MainLanHostTest, ChecksTheSessionBeforeAnyRouteAndEachRouteItsInput) {
    const std::string bearer = "Bearer " + secondaryToken();
    const HttpHeaders session{{"authorization", bearer}};
    const HttpHeaders json{{"authorization", bearer}, {"content-type", "application/json; charset=utf-8"}};
    struct Case {
        std::string verb;
        std::string path;
        HttpHeaders headers;
        std::optional<std::string> body;
        std::string expected;
    };
    // The size rows sit on the limits. Six characters, 1'048'568 spaces and two more make
    // 1'048'576 bytes, still read and refused for their content with 400. For pairing, two braces
    // and kMaxPairingBodyBytes - 2 spaces fill the limit exactly and give 400; one space more
    // gives 413. In the lowercase row, substr(7) strips "Bearer " so that only the scheme's case
    // differs, and that counts as showing no session.
    const std::vector<Case> cases{
        {"GET", "/local/v1/status", {}, {}, "200"},
        {"GET", "/local/v1/status/", {}, {}, "401 SESSION_REQUIRED"},
        {"GET", "/other/v1/status", {}, {}, "404 NOT_FOUND"},
        {"GET", "/other/v1/view", session, {}, "404 NOT_FOUND"},
        {"GET", "/local/v1/nowhere", {}, {}, "401 SESSION_REQUIRED"},
        {"GET", "/local/v1/nowhere", session, {}, "404 NOT_FOUND"},
        {"GET", "/local/v1/view", {{"authorization", "bearer " + bearer.substr(7)}}, {}, "401 SESSION_REQUIRED"},
        {"GET", "/local/v1/view", {{"authorization", "Bearer unknown"}}, {}, "401 SESSION_INVALID"},
        {"GET", "/local/v1/view", session, {}, "200"},
        {"GET", "/local/v1/view?order_id=ABCDEF00-0000-4000-8000-000000000001", session, {}, "400 INVALID_ID"},
        {"GET", "/local/v1/catalogue?q=a", session, {}, "400 INVALID_QUERY"},
        {"GET", "/local/v1/catalogue?q=" + std::string(101, 'a'), session, {}, "400 INVALID_QUERY"},
        {"GET", "/local/v1/catalogue?q=%20%20", session, {}, "200"},
        {"GET", "/local/v1/product-medical?product_id=" + upperAscii(kCentralProduct), session, {}, "200"},
        {"GET", "/local/v1/alternatives?product_id=not-an-id", session, {}, "400 INVALID_ID"},
        {"GET", "/local/v1/actions/NOT-AN-ID", session, {}, "404 NOT_FOUND"},
        {"POST", "/local/v1/actions/" + testUuid(2) + "/run", session, {}, "404 NOT_FOUND"},
        {"POST", "/local/v1/actions/" + testUuid(2) + "/execute", session, {}, "404 UNKNOWN_ACTION"},
        {"POST", "/local/v1/actions", {{"authorization", bearer}, {"content-type", "text/plain"}}, "{}", "415 JSON_REQUIRED"},
        {"POST", "/local/v1/actions", json, "[]", "400 INVALID_REQUEST"},
        {"POST", "/local/v1/actions", json, "{\"id\":\"\xff\"}", "400 INVALID_REQUEST"},
        {"POST", "/local/v1/actions", json, "{\"id\":" + std::string(1'048'568, ' ') + "1}", "400 INVALID_REQUEST"},
        {"POST", "/local/v1/pair", {{"content-type", "application/json"}}, "{}", "400 INVALID_REQUEST"},
        // The pairing route needs no session: it reads a small body only.
        {"POST", "/local/v1/pair", {{"content-type", "application/json"}},
         "{" + std::string(MainLanHost::kMaxPairingBodyBytes - 2, ' ') + "}", "400 INVALID_REQUEST"},
        {"POST", "/local/v1/pair", {{"content-type", "application/json"}},
         "{" + std::string(MainLanHost::kMaxPairingBodyBytes - 1, ' ') + "}", "413 TOO_LARGE"},
    };
    for (const Case& row : cases) {
        const LanAnswer answer = call(row.verb, row.path, row.headers, row.body);
        // The path is cut to 80 characters for the message, since one row carries a query of 101
        // letters.
        EXPECT_EQ(outcomeOf(answer), row.expected) << row.verb << " " << row.path.substr(0, 80);
    }
    // Compared as text, so the order of the members matters as well as their values.
    EXPECT_EQ(call("GET", "/local/v1/status").body, R"({"protocol":"tovera.local.v1","ready":true,"pairing_proof":2})");
}

TEST_F(MainLanHostTest, EndingTheSessionAnswersRevokedOnceAndTheTokenIsDeadAfter) {
    const HttpHeaders session{{"authorization", "Bearer " + secondaryToken()}};
    const LanAnswer ended = call("DELETE", "/local/v1/sessions/current", session);
    EXPECT_EQ(ended.status, 200);
    EXPECT_EQ(ended.body, R"({"state":"REVOKED"})");
    // The same header goes out again. The token now fails the session check before the route is
    // reached, so REVOKED is not told twice.
    EXPECT_EQ(outcomeOf(call("DELETE", "/local/v1/sessions/current", session)), "401 SESSION_INVALID");
    EXPECT_FALSE(sessions().isActive(kChild));
}

TEST_F(MainLanHostTest, AnswersOverlongBodiesAndHeadsAtOnceAndClosesTheConnection) {
    // Two requests go out together on one connection. The second declares 1'048'577 bytes, one
    // over the limit, but sends a single byte of them, so its 413 must come from the declared
    // length. That raw returns without a time-out shows that the host closed the connection.
    const std::string answer = raw("GET /local/v1/status HTTP/1.1\r\nhost: x\r\n\r\n"
                                   "POST /local/v1/actions HTTP/1.1\r\nauthorization: Bearer " +
                                   secondaryToken() +
                                   "\r\ncontent-type: application/json\r\ncontent-length: 1048577\r\n\r\n{");
    EXPECT_EQ(answer.find("HTTP/1.1 200 OK\r\n"), 0u);
    EXPECT_NE(answer.find("cache-control: no-store\r\n"), std::string::npos);
    EXPECT_NE(answer.find("content-type: application/json; charset=utf-8\r\n"), std::string::npos);
    const std::size_t second = answer.find("HTTP/1.1 413 ");
    ASSERT_NE(second, std::string::npos);
    // Searched from the second status line on, so the text cannot come from the first answer.
    EXPECT_NE(answer.find(R"({"status":413,"code":"TOO_LARGE","detail":"Request body too large"})", second),
              std::string::npos);

    // One header of 17'000 bytes makes the head too long. That is answered as a malformed request
    // with 400, not with the 413 of an overlong body.
    const std::string overlong = raw("GET /local/v1/status HTTP/1.1\r\nx-filler: " + std::string(17'000, 'a') + "\r\n\r\n");
    EXPECT_EQ(overlong.find("HTTP/1.1 400 "), 0u);
    EXPECT_NE(overlong.find(R"("code":"INVALID_REQUEST")"), std::string::npos);
    // A chunked body declares no length that could be checked up front, and the host answers it
    // with 400.
    EXPECT_NE(raw("GET /local/v1/status HTTP/1.1\r\ntransfer-encoding: chunked\r\n\r\n").find("HTTP/1.1 400 "),
              std::string::npos);
}

TEST_F(MainLanHostTest, ARequestTricklingInIsDroppedAtItsLimitCountedFromItsFirstByte) {
    // `first` and `later` stay held: bytes of a head still missing its end, or of a body.
    const auto trickled = [&](const std::string& head, const std::string& first, const std::string& later) {
        QSslSocket socket;
        socket.setPeerVerifyMode(QSslSocket::VerifyNone);
        socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), host_->port());
        EXPECT_TRUE(waitUntil([&] { return socket.isEncrypted(); }));
        socket.write(QByteArray::fromStdString(head + first));
        // The limit runs from the first byte the host reads, so the clock may move only once the
        // host counts that byte. A finished head is not counted any more: in the second case four
        // bytes of body are held, then six of the declared ten.
        EXPECT_TRUE(waitUntil([&] { return host_->held().requestBytes == first.size(); }));
        // One second of the limit is left. The later bytes arrive within it, and if they renewed
        // the limit, the connection would outlive the last advance.
        scheduler_.advance(MainLanHost::kRequestLimit - std::chrono::seconds(1));
        socket.write(QByteArray::fromStdString(later));
        EXPECT_TRUE(waitUntil([&] { return host_->held().requestBytes == first.size() + later.size(); }));
        EXPECT_EQ(host_->held().connections, 1u);
        scheduler_.advance(std::chrono::seconds(1));
        // No wait is needed here, as advance runs the due timers before it returns. The terminal's
        // own socket does need the event loop to learn of the close.
        EXPECT_EQ(host_->held().connections, 0u);
        EXPECT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; }));
    };
    trickled("", "G", "E");
    trickled("POST /local/v1/pair HTTP/1.1\r\ncontent-type: application/json\r\ncontent-length: 10\r\n\r\n",
             "{\"a\"", ":1");
}

TEST_F(MainLanHostTest, KeepsItsCapsByDroppingTheOldestConnectionsThatNeverShowedASession) {
    constexpr std::size_t perAddress = kLimits.perAddress;
    const auto closed = [&](std::size_t index) { return silent_[index]->state() == QAbstractSocket::UnconnectedState; };
    // 19 connections from one address meet a cap of 16, so three have to go.
    openSilent(QStringLiteral("127.0.0.2"), perAddress + 3);
    ASSERT_TRUE(taken(perAddress, 3));
    EXPECT_TRUE(closed(0) && closed(1) && closed(2)) << "the address's newest were dropped, not its oldest";
    // Three more addresses fill the host; a newcomer from a fourth still gets in.
    for (std::size_t address = 3; address <= kLimits.connections / perAddress + 1; ++address) {
        // 64 / 16 + 1 is 5, so addresses 3, 4 and 5 add 48 connections to the 16 still held and
        // fill the 64 places.
        openSilent(QStringLiteral("127.0.0.%1").arg(address), perAddress);
    }
    ASSERT_TRUE(taken(kLimits.connections, 3));
    EXPECT_EQ(call("GET", "/local/v1/status").status, 200);
    ASSERT_TRUE(taken(kLimits.connections, 4));
    // Indexes 0 to 2 went earlier, so index 3 is the oldest silent socket the host still had.
    EXPECT_TRUE(closed(3));

    // Runs out the handshake limit of the silent sockets, 19 + 48 = 67 in all. The connection of
    // the call above finished its handshake, so this limit no longer applies to it.
    scheduler_.advance(MainLanHost::kHandshakeLimit);
    ASSERT_TRUE(taken(1, silent_.size())) << "only the kept-alive connection that was answered stays";
}

TEST_F(MainLanHostTest, APairedTillGetsInWhateverAnyAddressHoldsItsOwnIncluded) {
    constexpr std::size_t perAddress = kLimits.perAddress;
    const HttpHeaders session{{"authorization", "Bearer " + secondaryToken()}};
    // This view ties the session to 127.0.0.1. Without it the returning till would be a stranger
    // to the host.
    ASSERT_EQ(call("GET", "/local/v1/view", session).status, 200);
    // The till's own address among those that fill the host, or only others (as after a new lease).
    for (const char* first : {"127.0.0.1", "127.0.0.2"}) {
        SCOPED_TRACE(first);
        tillReconnects();
        // The sockets of the previous turn are closed by now; clearing them brings closedSilent
        // back to zero for the counts below.
        silent_.clear();
        openSilent(QString::fromLatin1(first), perAddress);
        // The bound is 3 + 64 / 16 - 1 = 6, so this opens from addresses 3, 4 and 5. With the 16
        // from the first address that fills the 64 places.
        for (std::size_t address = 3; address < 3 + kLimits.connections / perAddress - 1; ++address) {
            openSilent(QStringLiteral("127.0.0.%1").arg(address), perAddress);
        }
        ASSERT_TRUE(taken(kLimits.connections, 0));
        // The client has to open a new connection here, as tillReconnects left it with an empty
        // pool. It costs one silent socket its place, and the host stays at 64.
        EXPECT_EQ(call("GET", "/local/v1/view", session).status, 200);
        ASSERT_TRUE(taken(kLimits.connections, 1));

        // A connection that showed its session is never the one dropped for a newcomer.
        openSilent(QStringLiteral("127.0.0.9"), perAddress);
        ASSERT_TRUE(taken(kLimits.connections, 1 + perAddress));
        EXPECT_EQ(call("GET", "/local/v1/view", session).status, 200);
        EXPECT_EQ(host_->held().connections, kLimits.connections);
        scheduler_.advance(MainLanHost::kHandshakeLimit);
        ASSERT_TRUE(taken(1, silent_.size()));
    }
}

TEST_F(MainLanHostTest, AConnectionKeepsItsPlaceOnlyWhileItCarriesALiveSessionOfAnAdmittedTerminal) {
    constexpr std::size_t perAddress = kLimits.perAddress;
    // The session table opens a session for this terminal all the same; it is the view that
    // refuses it, with TERMINAL_NOT_ADMITTED.
    const std::string notAdmitted = testUuid(9300);
    struct Case {
        const char* name;
        std::string terminal;
        std::string first;  // the path first asked with the session, and its outcome
        std::string firstOutcome;
        bool revoked;  // then the session is revoked
        // And the path last asked, with the session when it starts with "Bearer", with a token never
        // opened when it starts with "Unknown".
        std::string then;
        std::string thenOutcome;
        bool kept;
    };
    // The first row is the one that keeps its place, and the others each miss one condition. In
    // the last two the session is live, but the terminal was refused by the view or asked a path
    // that ends in 404 with no word on admission, so a live session by itself earns no place.
    const std::vector<Case> cases{
        {"an admitted till, pinging status", kChild, "/local/v1/view", "200", false, "/local/v1/status", "200", true},
        {"revoked, then pinging status", kChild, "/local/v1/view", "200", true, "/local/v1/status", "200", false},
        {"revoked, then shown again", kChild, "/local/v1/view", "200", true, "Bearer /local/v1/view",
         "401 SESSION_INVALID", false},
        {"live, then another token that is no session", kChild, "/local/v1/view", "200", false,
         "Unknown /local/v1/view", "401 SESSION_INVALID", false},
        {"a terminal the Main does not admit", notAdmitted, "/local/v1/view", "401 TERMINAL_NOT_ADMITTED", false,
         "Bearer /local/v1/nowhere", "404 NOT_FOUND", false},
        {"a terminal never taken to the counter", notAdmitted, "/local/v1/nowhere", "404 NOT_FOUND", false,
         "/local/v1/status", "200", false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(waitUntil([&] { return host_->held().connections == 0; }));
        const std::string token = sessions().open({row.terminal, "SECONDARY"});
        TillConnection till(QStringLiteral("127.0.0.2"), host_->port());
        EXPECT_EQ(statusOf(till.ask("GET", row.first, token)), row.firstOutcome);
        // Revoked in the table, without a request on this connection. In the row that then pings
        // status the answer is still 200, yet the place must be gone.
        if (row.revoked) sessions().revoke(token);
        // For "Bearer /local/v1/view" the space is at 6 and the path starts at 7. A row without a
        // prefix shows no token, and its text is used whole as the path.
        const std::size_t space = row.then.find(' ');
        const std::string shown = row.then.starts_with("Bearer ") ? token
                                  : row.then.starts_with("Unknown ") ? std::string(64, 'f')
                                                                    : std::string();
        EXPECT_EQ(statusOf(till.ask("GET", shown.empty() ? row.then : row.then.substr(space + 1), shown)),
                  row.thenOutcome);

        // Its own address fills up: the oldest connection there that keeps no place goes.
        openSilent(QStringLiteral("127.0.0.2"), perAddress);
        // 16 silent sockets and the till make 17 for a cap of 16, so exactly one goes. Counting
        // the till among the closed lets the wait end whichever it was, and the next check tells
        // which.
        ASSERT_TRUE(waitUntil([&] {
            return host_->held().connections == perAddress && closedSilent() + (till.connected() ? 0 : 1) == 1;
        }));
        EXPECT_EQ(till.connected(), row.kept);
        if (row.kept) EXPECT_EQ(statusOf(till.ask("GET", "/local/v1/view", token)), "200");
        // Closes the sockets so that the next row's wait for an empty host can end.
        silent_.clear();
    }
}

TEST_F(MainLanHostTest, APairedTillComingBackGetsInWhileStrangersChurnThroughEveryOtherPlace) {
    constexpr std::size_t perAddress = kLimits.perAddress;
    constexpr std::size_t addresses = kLimits.connections / perAddress;
    const std::string token = secondaryToken();
    {
        // Destroyed at the end of the block: the session has been shown from this address, but
        // nothing is connected from it any more.
        TillConnection before(QStringLiteral("127.0.0.1"), host_->port());
        EXPECT_EQ(statusOf(before.ask("GET", "/local/v1/view", token)), "200");
    }
    ASSERT_TRUE(waitUntil([&] { return host_->held().connections == 0; }));
    for (std::size_t address = 2; address < 2 + addresses; ++address) {
        openSilent(QStringLiteral("127.0.0.%1").arg(address), perAddress);
    }
    ASSERT_TRUE(taken(kLimits.connections, 0));

    // Its fresh connection has shown nothing yet while more strangers than the host holds come and go.
    TillConnection till(QStringLiteral("127.0.0.1"), host_->port());
    ASSERT_TRUE(till.connected());
    // Addresses 6 to 10 at 16 each bring 80 newcomers to a host of 64 places.
    for (std::size_t address = 2 + addresses; address < 3 + 2 * addresses; ++address) {
        openSilent(QStringLiteral("127.0.0.%1").arg(address), perAddress);
    }
    const std::size_t newcomers = (addresses + 1) * perAddress;
    // One silent socket went for the till and 80 for the newcomers, 81 in all. The till is counted
    // as well, so losing it shows in the check below and not as a time-out here.
    ASSERT_TRUE(waitUntil([&] {
        return host_->held().connections == kLimits.connections &&
               closedSilent() + (till.connected() ? 0 : 1) == 1 + newcomers;
    }));
    ASSERT_TRUE(till.connected());
    EXPECT_EQ(statusOf(till.ask("GET", "/local/v1/view", token)), "200");
}

TEST_F(MainLanHostTest, CopiesOfATillsTokenOnManyConnectionsTakeNoRoomFromTheTillOrFromNewcomers) {
    constexpr std::size_t perAddress = kLimits.perAddress;
    const std::string token = secondaryToken();
    TillConnection till(QStringLiteral("127.0.0.1"), host_->port());
    EXPECT_EQ(statusOf(till.ask("GET", "/local/v1/view", token)), "200");
    // Another computer shows the stolen token on every other place, from four addresses.
    std::vector<std::unique_ptr<TillConnection>> copies;
    // One place is the till's, so 63 copies follow. 2 + n / 16 puts 16 each on addresses 2, 3 and
    // 4, and the last 15 on address 5.
    for (std::size_t n = 0; n + 1 < kLimits.connections; ++n) {
        copies.push_back(std::make_unique<TillConnection>(QStringLiteral("127.0.0.%1").arg(2 + n / perAddress),
                                                          host_->port()));
        EXPECT_EQ(statusOf(copies.back()->ask("GET", "/local/v1/view", token)), "200");
    }
    const auto copiesLeft = [&] {
        return std::count_if(copies.begin(), copies.end(), [](const auto& copy) { return copy->connected(); });
    };
    ASSERT_EQ(host_->held().connections, kLimits.connections);

    // Newcomers from two more addresses: copies beyond the session's few places make the room.
    openSilent(QStringLiteral("127.0.0.9"), perAddress / 2);
    openSilent(QStringLiteral("127.0.0.10"), perAddress / 2);
    // Bounded well below the hang bound: with every copy keeping a place, it never comes.
    ASSERT_TRUE(waitUntil(
        [&] {
            // 47 copies, 16 newcomers and the till make 64, so 16 of the 63 copies have gone.
            return host_->held().connections == kLimits.connections &&
                   static_cast<std::size_t>(copiesLeft()) + perAddress + 1 == kLimits.connections;
        },
        std::chrono::seconds(20)));
    EXPECT_EQ(closedSilent(), 0u);
    ASSERT_TRUE(till.connected());
    EXPECT_EQ(statusOf(till.ask("GET", "/local/v1/view", token)), "200");
    // The till has one of the session's four places, so the three copies that showed the token
    // first hold the others. They stay although they are the oldest copies, while later ones
    // without a place go.
    const std::size_t placedCopies = kLimits.placesPerSession - 1;
    for (std::size_t n = 0; n < placedCopies; ++n) EXPECT_TRUE(copies[n]->connected()) << n;
}

TEST_F(MainLanHostTest, ATillsLastAddressKeepsItsFirstFewConnectionsAgainstACrowdOfNewcomers) {
    constexpr std::size_t perAddress = kLimits.perAddress;
    // The same number as knownAddressReserve in kLimits, which must change together with it.
    constexpr std::size_t reserve = 2;
    const std::string token = secondaryToken();
    {
        TillConnection before(QStringLiteral("127.0.0.2"), host_->port());
        EXPECT_EQ(statusOf(before.ask("GET", "/local/v1/view", token)), "200");
    }
    ASSERT_TRUE(waitUntil([&] { return host_->held().connections == 0; }));
    // Addresses 2 to 5 fill the host. The till's last address comes first, so indexes 0 to 15 of
    // silent_ are its sockets and 16 to 63 are the strangers'.
    for (std::size_t address = 2; address < 2 + kLimits.connections / perAddress; ++address) {
        openSilent(QStringLiteral("127.0.0.%1").arg(address), perAddress);
    }
    ASSERT_TRUE(taken(kLimits.connections, 0));

    // Newcomers, one from each address, take every other place.
    const std::size_t newcomers = kLimits.connections - reserve;
    for (std::size_t address = 10; address < 10 + newcomers; ++address) {
        openSilent(QStringLiteral("127.0.0.%1").arg(address), 1);
    }
    ASSERT_TRUE(taken(kLimits.connections, newcomers));
    // Its first two, and only those.
    for (std::size_t n = 0; n < perAddress; ++n) {
        EXPECT_EQ(silent_[n]->state() != QAbstractSocket::UnconnectedState, n < reserve) << n;
    }
    // Strangers' addresses keep nothing of the kind.
    for (std::size_t n = perAddress; n < kLimits.connections; ++n) {
        EXPECT_EQ(silent_[n]->state(), QAbstractSocket::UnconnectedState) << n;
    }
    // The till coming back to its address gets in.
    TillConnection back(QStringLiteral("127.0.0.2"), host_->port());
    // The host is full again at this point, so the till's new connection needs room made for it.
    EXPECT_EQ(statusOf(back.ask("GET", "/local/v1/view", token)), "200");
}

TEST_F(MainLanHostTest, ADeviceAtAnAddressOfItsOwnIsNeverPushedOutByACrowdFromFewerAddressesThanPlaces) {
    // Twenty addresses holding two answered connections each.
    std::vector<std::unique_ptr<TillConnection>> answered;
    for (int n = 0; n < 40; ++n) {
        answered.push_back(std::make_unique<TillConnection>(QStringLiteral("127.0.1.%1").arg(10 + n / 2), host_->port()));
        EXPECT_EQ(statusOf(answered.back()->ask("GET", "/local/v1/status")), "200");
    }
    // A till on a new lease with its handshake done, and a device asking the status before its proof.
    const std::string terminal = testUuid(9400);
    // The terminal is admitted from here on, but its session is opened only for its request at the
    // end. While the crowd comes, the host has no session to know its address by.
    addSecondary(terminal);
    TillConnection newcomer(QStringLiteral("127.0.0.200"), host_->port());
    TillConnection pairing(QStringLiteral("127.0.0.201"), host_->port());
    EXPECT_EQ(statusOf(pairing.ask("GET", "/local/v1/status")), "200");
    // Newcomers from as many addresses again fill the host and then make room: fewer addresses than places in
    // all, so each comes from an address holding two, never from one holding the device's one.
    for (int n = 0; n < 41; ++n) openSilent(QStringLiteral("127.0.2.%1").arg(10 + n), 1);
    const auto gone = [&] {
        return closedSilent() + (newcomer.connected() ? 0 : 1) + (pairing.connected() ? 0 : 1) +
               static_cast<std::size_t>(std::count_if(answered.begin(), answered.end(),
                                                      [](const auto& one) { return !one->connected(); }));
    };
    // 42 connections and 41 newcomers are 83 for 64 places, so 19 go. 20 addresses hold a pair,
    // enough to give up one each. All 20 + 2 + 41 = 63 addresses together cannot fill 64 places
    // with one connection apiece, so a full host has a pair to take from.
    ASSERT_TRUE(waitUntil([&] { return host_->held().connections == kLimits.connections && gone() == 19; }));
    ASSERT_TRUE(newcomer.connected());
    ASSERT_TRUE(pairing.connected());
    EXPECT_EQ(closedSilent(), 0u);
    EXPECT_EQ(statusOf(newcomer.ask("GET", "/local/v1/view", sessions().open({terminal, "SECONDARY"}))), "200");
    EXPECT_EQ(statusOf(pairing.ask("GET", "/local/v1/status")), "200");
}

TEST_F(MainLanHostTest, AnAddressMakingRoomLosesARefusedConnectionFirstThenOneNeverAnswered) {
    // Its oldest answered, then one never answered, then one refused.
    TillConnection answered(QStringLiteral("127.0.0.2"), host_->port());
    EXPECT_EQ(statusOf(answered.ask("GET", "/local/v1/status")), "200");
    // Connects but asks nothing, so the host has given it no answer, good or bad.
    TillConnection silent(QStringLiteral("127.0.0.2"), host_->port());
    TillConnection refused(QStringLiteral("127.0.0.2"), host_->port());
    EXPECT_EQ(statusOf(refused.ask("GET", "/local/v1/view", std::string(64, 'f'))), "401 SESSION_INVALID");
    // One connection from each other address fills the host.
    for (std::size_t n = 0; n + 3 < kLimits.connections; ++n) openSilent(QStringLiteral("127.0.1.%1").arg(10 + n), 1);
    ASSERT_TRUE(taken(kLimits.connections, 0));

    openSilent(QStringLiteral("127.0.2.1"), 1);
    // Ends as soon as one of the three goes, so a wrong choice shows in the checks below and not
    // as a time-out.
    ASSERT_TRUE(waitUntil([&] { return !refused.connected() || !silent.connected() || !answered.connected(); }));
    EXPECT_FALSE(refused.connected());
    EXPECT_TRUE(silent.connected() && answered.connected());
    openSilent(QStringLiteral("127.0.2.2"), 1);
    ASSERT_TRUE(waitUntil([&] { return !silent.connected() || !answered.connected(); }));
    EXPECT_FALSE(silent.connected());
    // The oldest of the three outlasts both others: having been answered counts for more than age.
    EXPECT_TRUE(answered.connected());
    EXPECT_EQ(closedSilent(), 0u);
}

TEST_F(MainLanHostTest, ASessionKeepsFourPlacesAndCopiesElsewhereGiveThemUpToItsOwnAddress) {
    const std::string token = secondaryToken();
    TillConnection till(QStringLiteral("127.0.0.1"), host_->port());
    EXPECT_EQ(statusOf(till.ask("GET", "/local/v1/view", token)), "200");
    // Four copies at another address: the session's other three places go to the first three.
    std::vector<std::unique_ptr<TillConnection>> copies;
    // Copies 0 to 2 take the places the till has left, and copy 3 is answered like them but gets
    // none.
    for (int n = 0; n < 4; ++n) {
        copies.push_back(std::make_unique<TillConnection>(QStringLiteral("127.0.0.2"), host_->port()));
        EXPECT_EQ(statusOf(copies.back()->ask("GET", "/local/v1/view", token)), "200");
    }
    // The till's second connection takes its place back from the oldest copy.
    TillConnection second(QStringLiteral("127.0.0.1"), host_->port());
    // All four places were taken, so copy 0 loses its own to this connection. It stays connected
    // all the same until its address has to make room.
    EXPECT_EQ(statusOf(second.ask("GET", "/local/v1/view", token)), "200");

    // The copies' address fills up: its oldest connections that keep no place make the room.
    openSilent(QStringLiteral("127.0.0.2"), kLimits.perAddress - 2);
    const auto copiesGone = [&] {
        return static_cast<std::size_t>(
            std::count_if(copies.begin(), copies.end(), [](const auto& copy) { return !copy->connected(); }));
    };
    // Four copies and 14 silent sockets are 18 at an address that may hold 16, so two go. The host
    // is left with those 16 and the till's two connections.
    ASSERT_TRUE(waitUntil([&] {
        return host_->held().connections == 2 + kLimits.perAddress && closedSilent() + copiesGone() == 2;
    }));
    EXPECT_TRUE(till.connected() && second.connected());
    EXPECT_EQ(closedSilent(), 0u);
    // Copy 0 had given its place to the till and copy 3 had none; copies 1 and 2 still hold
    // theirs.
    EXPECT_FALSE(copies[0]->connected());
    EXPECT_TRUE(copies[1]->connected() && copies[2]->connected());
    EXPECT_FALSE(copies[3]->connected());
    EXPECT_EQ(statusOf(till.ask("GET", "/local/v1/view", token)), "200");
}

TEST_F(MainLanHostTest, ACopyOfATokenElsewhereMovesTheSessionsAddressOnlyOnceNothingIsOpenAtIt) {
    const std::string token = secondaryToken();
    auto till = std::make_unique<TillConnection>(QStringLiteral("127.0.0.1"), host_->port());
    EXPECT_EQ(statusOf(till->ask("GET", "/local/v1/view", token)), "200");
    TillConnection copy(QStringLiteral("127.0.0.2"), host_->port());
    // A newcomer at the address the session is known at takes the room of that address's oldest; anywhere
    // else, on a full host of equals, it is refused.
    const auto newcomerAtTheCopyGetsIn = [&] {
        silent_.clear();
        // Read at once, so silent sockets of an earlier call must have left the host before this
        // one. With two connections open, one socket at the copy's address and 61 elsewhere make
        // 64; with one open it takes 62 elsewhere.
        const std::size_t open = host_->held().connections;
        openSilent(QStringLiteral("127.0.0.2"), 1);
        for (std::size_t n = 0; n + open + 1 < kLimits.connections; ++n) {
            openSilent(QStringLiteral("127.0.1.%1").arg(10 + n), 1);
        }
        EXPECT_TRUE(taken(kLimits.connections, 0));
        openSilent(QStringLiteral("127.0.0.2"), 1);
        EXPECT_TRUE(taken(kLimits.connections, 1));
        // Either way one silent socket closes, so the count alone does not tell. If the first is
        // closed, the newcomer took its room; if it is still open, the newcomer itself was
        // refused.
        return silent_.front()->state() == QAbstractSocket::UnconnectedState;
    };
    EXPECT_EQ(statusOf(copy.ask("GET", "/local/v1/view", token)), "200");
    EXPECT_FALSE(newcomerAtTheCopyGetsIn()) << "the copy moved the address while the till was connected there";

    till.reset();
    silent_.clear();
    // The host must have let go of the till's connection before the copy shows its token again, or
    // something would still be open at the old address and the session would stay known there.
    ASSERT_TRUE(waitUntil([&] { return host_->held().connections == 1; }));
    EXPECT_EQ(statusOf(copy.ask("GET", "/local/v1/view", token)), "200");
    EXPECT_TRUE(newcomerAtTheCopyGetsIn()) << "a till on a new lease is known at it once nothing is open at the old";
}

TEST_F(MainLanHostTest, StrangersGetEachAddressesFirstConnectionOfASecondAndAFewMore) {
    host_.reset();
    MainLanHost::Limits paced = kLimits;
    // Replaces the pace that kLimits keeps out of play; the caps stay as they were.
    paced.strangersPerSecond = 4;
    host_ = std::make_unique<MainLanHost>(MainLanHost::Parts{
        .counter = counter_, .sessions = sessions(), .pairing = pairing_, .scheduler = scheduler_, .limits = paced});
    host_->start(QHostAddress(QHostAddress::LocalHost), 0, identity_->securityContext());
    const std::string token = secondaryToken();
    // Six at once against a pace of four: four are taken and two closed. The manual clock stands
    // still until the advance below, so everything up to there falls within one second.
    openSilent(QStringLiteral("127.0.0.2"), 6);
    ASSERT_TRUE(taken(4, 2));
    // Another address's first gets in past the pace, its second does not; a till's first call is a first too.
    openSilent(QStringLiteral("127.0.0.3"), 2);
    ASSERT_TRUE(taken(5, 3));
    TillConnection till(QStringLiteral("127.0.0.1"), host_->port());
    EXPECT_EQ(statusOf(till.ask("GET", "/local/v1/view", token)), "200");
    // The address a till is known at is never paced.
    openSilent(QStringLiteral("127.0.0.1"), 3);
    ASSERT_TRUE(taken(9, 3));
    // Starts a new second, so the address that had two refused gets its next connection in, the
    // tenth held.
    scheduler_.advance(std::chrono::seconds(1));
    openSilent(QStringLiteral("127.0.0.2"), 1);
    ASSERT_TRUE(taken(10, 3));
}

TEST_F(LanHostPairingTest, ATillsPairingConnectionIsKeptUntilItsSessionIsWritten) {
    constexpr std::size_t perAddress = kLimits.perAddress;
    const std::string code = runTask(pairing_->issue(kChild)).code;
    // Set only after the code is issued, so that a role lookup made while issuing would still be
    // answered at once.
    held_ = std::make_shared<QPromise<std::string>>();
    held_->start();
    const std::string nonce = pairingNonce();
    // Derived from the code, the certificate's fingerprint and the nonce sent along. The iteration
    // count must equal the one the pairing was built with in SetUp, or the proof would not match.
    const LanPairingKey key =
        LanPairingKey::derive(code, identity_->fingerprint(), nonce, LanPairingKey::kMinimumIterations);
    const std::string body = Json{{"role", "SECONDARY"}, {"nonce", nonce}, {"proof", key.terminalProof()}}.dump();
    TillConnection till(QStringLiteral("127.0.0.1"), host_->port());
    till.send("POST /local/v1/pair HTTP/1.1\r\ncontent-type: application/json\r\ncontent-length: " +
              std::to_string(body.size()) + "\r\n\r\n" + body);
    // The strangers have to wait for this: if they came sooner, the request might not have reached
    // the role lookup, and the case would check another moment.
    ASSERT_TRUE(waitUntil([&] { return asked_; }));

    // Strangers fill the host meanwhile: the pairing's connection is not the one that makes room.
    for (std::size_t address = 2; address < 2 + kLimits.connections / perAddress; ++address) {
        openSilent(QStringLiteral("127.0.0.%1").arg(address), perAddress);
    }
    // 64 strangers and the till are 65 for 64 places, so one goes; the till is counted in case it
    // is the one.
    ASSERT_TRUE(waitUntil([&] {
        return host_->held().connections == kLimits.connections &&
               closedSilent() + (till.connected() ? 0 : 1) == 1;
    }));
    // Finishing the promise wakes the suspended lookup, and the pairing then goes on to its
    // answer.
    held_->addResult(std::string("SECONDARY"));
    held_->finish();
    const std::string answer = till.answer();
    ASSERT_EQ(answer.substr(0, 4), "200 ") << answer;
    const Json paired = parseJsonText(answer.substr(4));
    const std::string token = paired.at("token").get<std::string>();
    // The confirmation covers the new token and is computed with the same derived key, so a match
    // shows that the Main holds that key too.
    EXPECT_EQ(paired.at("confirmation"), key.mainConfirmation(token));
    EXPECT_EQ(statusOf(till.ask("GET", "/local/v1/view", token)), "200");
}

TEST_F(MainLanHostTest, AHandshakeTakesOnlyAFastKeyExchangeWhateverTheTerminalOffersFirst) {
    // A till offers its library's default; a hostile device may offer a slow curve alone.
    struct Case {
        const char* offered;
        bool encrypted;
    };
    FailureLogCapture log;
    for (const Case& row : {Case{nullptr, true}, Case{"prime256v1", true}, Case{"secp384r1", false},
                            Case{"secp521r1", false}}) {
        SCOPED_TRACE(row.offered ? row.offered : "the default");
        QSslSocket socket;
        socket.setPeerVerifyMode(QSslSocket::VerifyNone);
        // Offering a single curve leaves the host no other to choose, so a curve it does not take
        // ends the handshake. With nullptr the library's own list is offered.
        if (row.offered) {
            QSslConfiguration offer = socket.sslConfiguration();
            offer.setEllipticCurves({QSslEllipticCurve::fromShortName(QString::fromLatin1(row.offered))});
            socket.setSslConfiguration(offer);
        }
        socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), host_->port());
        // Waits for either outcome, as a refused handshake shows as an unconnected socket.
        ASSERT_TRUE(waitUntil(
            [&] { return socket.isEncrypted() || socket.state() == QAbstractSocket::UnconnectedState; }));
        EXPECT_EQ(socket.isEncrypted(), row.encrypted);
        // 256 bits is the size of prime256v1. For the default offer this also checks which of the
        // offered curves the host settled on.
        if (socket.isEncrypted()) EXPECT_LE(socket.sslConfiguration().ephemeralServerKey().length(), 256);
    }
    // The Main's log says why, once however often it happens.
    ASSERT_TRUE(waitUntil([&] { return !log.entries().empty(); }));
    const std::vector<FailureLogEntry> told = log.entries();
    // Two of the four offers were refused, yet they leave one entry.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].channel, "tovera.lan_host");
    EXPECT_EQ(told[0].summary,
              "A terminal's TLS handshake was refused: it offers no key exchange or version this Main takes");
}

TEST_F(MainLanHostTest, AcceptingResumesAfterAResourceFailureAndAFailedListenerStopsTheService) {
    std::vector<std::string> stopped;
    // The fifth part is the handler told of a failure that ends the service. No limits are passed,
    // so this host runs on the defaults and not on kLimits.
    host_ = std::make_unique<MainLanHost>(MainLanHost::Parts{
        counter_, sessions(), pairing_, scheduler_,
        [&](std::exception_ptr failure) { stopped.push_back(messageOf(failure)); }});
    host_->start(QHostAddress(QHostAddress::LocalHost), 0, identity_->securityContext());
    // The listener is a child object of the host, which lets the case raise its signal without a
    // real accept failure.
    auto* listener = host_->findChild<QTcpServer*>();
    ASSERT_NE(listener, nullptr);

    // As the server does when accept fails: it pauses and says why.
    const auto acceptFails = [&](QAbstractSocket::SocketError error) {
        listener->pauseAccepting();
        emit listener->acceptError(error);
    };
    // A lack of resources passes: accepting resumes after kAcceptPause. The client has no
    // connection yet, so the call is answered only if the listener takes a new one.
    acceptFails(QAbstractSocket::SocketResourceError);
    scheduler_.advance(MainLanHost::kAcceptPause);
    EXPECT_EQ(call("GET", "/local/v1/status").status, 200);
    // A terminal that reset before it was taken pauses nothing: a fresh connection is taken at once.
    tillReconnects();
    // The clock is not advanced this time, so accepting has to go on without the pause. With the
    // old connection still in the pool, the call would succeed even if nothing were accepted.
    acceptFails(QAbstractSocket::NetworkError);
    EXPECT_EQ(call("GET", "/local/v1/status").status, 200);
    EXPECT_TRUE(stopped.empty());
    // This error is of neither kind above and ends the service: the handler is told once, and the
    // listener is closed.
    acceptFails(QAbstractSocket::UnknownSocketError);
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_EQ(stopped[0].rfind("LAN service stopped: ", 0), 0u) << stopped[0];
    EXPECT_FALSE(listener->isListening());
}

TEST_F(MainLanHostTest, DropsAKeptAliveConnectionLeftSilentAndOneThatNeverStartsTls) {
    QSslSocket socket;
    socket.setPeerVerifyMode(QSslSocket::VerifyNone);
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), host_->port());
    ASSERT_TRUE(waitUntil([&] { return socket.isEncrypted(); }));
    socket.write("GET /local/v1/status HTTP/1.1\r\n\r\n");
    std::string answer;
    // Reads up to the end of the status body, so the whole answer has gone out before the clock
    // moves.
    ASSERT_TRUE(waitUntil([&] {
        answer += socket.readAll().toStdString();
        return answer.ends_with(R"("ready":true,"pairing_proof":2})");
    }));
    // One second short of the limit keeps the connection and the next second ends it, which pins
    // the limit from both sides.
    scheduler_.advance(MainLanHost::kIdleLimit - std::chrono::seconds(1));
    EXPECT_EQ(host_->held().connections, 1u);
    scheduler_.advance(std::chrono::seconds(1));
    EXPECT_EQ(host_->held().connections, 0u);
    EXPECT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; }));

    QTcpSocket plain;
    plain.connectToHost(QHostAddress(QHostAddress::LocalHost), host_->port());
    // The host counts a connection from the moment it takes it, before any TLS, so this one uses
    // up a place until kHandshakeLimit.
    ASSERT_TRUE(waitUntil([&] { return host_->held().connections == 1; }));
    scheduler_.advance(MainLanHost::kHandshakeLimit - std::chrono::seconds(1));
    EXPECT_EQ(host_->held().connections, 1u);
    scheduler_.advance(std::chrono::seconds(1));
    EXPECT_EQ(host_->held().connections, 0u);
    EXPECT_TRUE(waitUntil([&] { return plain.state() == QAbstractSocket::UnconnectedState; }));
}

TEST_F(MainLanHostTest, EveryAnswerRenewsTheIdleDeadlineOfAKeptAliveConnection) {
    QSslSocket socket;
    connectEncrypted(socket);
    // Answered at once, with no wait for the Main: a status and a refusal.
    for (const char* request : {"GET /local/v1/status HTTP/1.1\r\n\r\n", "GET /local/v1/view HTTP/1.1\r\n\r\n"}) {
        // Uses up all but one second of the idle limit. Two turns in a row run past it, so the
        // second request finds its connection only if the first answer renewed the limit.
        scheduler_.advance(MainLanHost::kIdleLimit - std::chrono::seconds(1));
        socket.write(request);
        std::string answer;
        ASSERT_TRUE(waitUntil([&] {
            answer += socket.readAll().toStdString();
            // Both bodies are a single JSON object, so a closing brace at the end marks the
            // complete answer.
            return answer.ends_with("}");
        }));
        EXPECT_EQ(host_->held().connections, 1u) << request;
    }
    // The last answer was the refusal. Had it not renewed the limit, the connection would already
    // be gone at the next check.
    scheduler_.advance(MainLanHost::kIdleLimit - std::chrono::seconds(1));
    EXPECT_EQ(host_->held().connections, 1u);
    scheduler_.advance(std::chrono::seconds(1));
    EXPECT_EQ(host_->held().connections, 0u);
}

TEST_F(LanHostLargeViewTest, AnAnswerIsDroppedOnlyOnceTheTerminalStopsTakingIt) {
    QSslSocket socket;
    // The terminal takes what it reads only: the rest waits in the network and in the host.
    socket.setReadBufferSize(16 * 1024);
    connectEncrypted(socket);
    auto* served = host_->findChild<QSslSocket*>();
    // Small buffers at both ends keep the bulk of the answer in the host, where answerBytes counts
    // it.
    served->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 8 * 1024);
    int taken = 0;
    // Counts the host's writes of encrypted data to the network, which stall once the terminal
    // reads nothing and the buffers are full.
    QObject::connect(served, &QSslSocket::encryptedBytesWritten, [&] { ++taken; });
    socket.write(QByteArray::fromStdString("GET /local/v1/view HTTP/1.1\r\nauthorization: Bearer " + secondaryToken() +
                                           "\r\n\r\n"));
    ASSERT_TRUE(waitUntil([&] { return host_->held().answerBytes > 4 * LanRequestFlow::kMaxUnsentBytes; }));

    scheduler_.advance(MainLanHost::kIdleLimit - std::chrono::seconds(1));
    // Noted before the terminal reads on, so the wait below ends at a write made after this point,
    // one second before the limit.
    const int before = taken;
    ASSERT_TRUE(waitUntil([&] {
        socket.readAll();
        return taken > before;
    }));
    // Plenty must still be unsent here. If the answer could finish, the last advance would time an
    // idle connection and not a stalled answer.
    ASSERT_GT(host_->held().answerBytes, LanRequestFlow::kMaxUnsentBytes);
    // Nearly two idle limits have now passed since the answer began, so a connection still held
    // shows that the progress in between renewed the limit.
    scheduler_.advance(MainLanHost::kIdleLimit - std::chrono::seconds(1));
    EXPECT_EQ(host_->held().connections, 1u) << "the terminal took part of its answer meanwhile";
    scheduler_.advance(std::chrono::seconds(1));
    EXPECT_EQ(host_->held().connections, 0u) << "it took nothing since";
}

TEST_F(MainLanHostTest, AnUnexpectedFailureIsOne500ProblemAndLogsItsTypeOnly) {
    host_.reset();
    MainRuntime& runtime = *runtime_;
    // Storage and admission are the runtime's own and only the backend factory throws, so the
    // request passes the session check and fails inside the counter's work.
    counter_ = std::make_shared<MainLanCounterService>(MainLanCounterService::Services{
        .storage = runtime.services().storage(),
        .backendFor = [](const LanChild&) -> std::unique_ptr<CounterBackend> {
            // The checks below look for a word of this text in the log entry, and neither it nor
            // the session's token may appear there.
            throw std::runtime_error("order 42 of Mona Salem");
        },
        .admit = lanAdmission(runtime),
        .newId = [] { return testUuid(9100); },
        .ready = [] { return true; },
    });
    host_ = std::make_unique<MainLanHost>(MainLanHost::Parts{counter_, sessions(), pairing_, scheduler_});
    host_->start(QHostAddress(QHostAddress::LocalHost), 0, identity_->securityContext());

    const std::string token = secondaryToken();
    const FailureLogCapture log;
    const LanAnswer answer = call("GET", "/local/v1/view", {{"authorization", "Bearer " + token}});
    EXPECT_EQ(answer.status, 500);
    // The whole body is compared with a fixed text, so nothing of the exception's message reaches
    // the terminal.
    EXPECT_EQ(answer.body, R"({"status":500,"code":"MAIN_FAILURE","detail":"Main could not complete the request"})");
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].channel, "tovera.lan_host");
    EXPECT_EQ(log.entries()[0].summary.find("Mona"), std::string::npos) << log.entries()[0].summary;
    EXPECT_EQ(log.entries()[0].summary.find(token), std::string::npos);
    // The connection serves the next request.
    EXPECT_EQ(call("GET", "/local/v1/status").status, 200);
}

}  // namespace
}  // namespace tovera::test
