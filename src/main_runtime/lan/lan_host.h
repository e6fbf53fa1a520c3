#pragma once

#include <QElapsedTimer>
#include <QFuture>
#include <QPromise>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QThreadPool>

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main_runtime/lan/lan_request.h"
#include "protocol/core/json.h"

namespace tovera {

class LanSessionStandings;
class LanSessionTable;
class MainLanCounterService;
class MainLanPairing;
class Scheduler;
class ScheduledTimer;

// The Main's HTTPS service for the branch's Secondary and Payment terminals
// under "/local/v1/": the route table, the body rules and one JSON answer for
// every request, refusals included. Business work is the counter service's,
// the pairing's and the session table's. Served only with the Main's own
// certificate; every route but status and pair needs a bearer session,
// checked before anything else of the request is looked at.
//
// It keeps two promises, whatever any number of other devices on the
// network do (at any connection rate the machine can accept, from any number
// of addresses, holding any sessions but the till's own):
//  1. A paired till's call is answered within 1 s, on its kept-alive
//     connection or a fresh one, from its own address or a new lease.
//  2. A device holding the right pairing code pairs within 5 s of trying.
//
// Connections are taken under the host's own rules, none of which needs a
// session: a few each turn of the event loop, the rest waiting in the
// system's backlog; a cap in total and per peer address; a deadline for the
// TLS handshake, for a whole request head and body and for a terminal to take
// its answers; and bounded bytes waiting on each connection. The total is far
// above the addresses a shop's network holds, so a full host always has an
// address holding more than one. A full address makes room for a newcomer by
// dropping its own oldest connection that keeps no place; a full host drops
// the oldest such connection of the address holding the most, for a newcomer
// whose address holds fewer (or a till's own address): a device that opens
// one or two connections is never pushed out by a crowd, however fast it
// comes back, and a flood's own newcomers are refused at no cost. Among those
// it could drop, one refused goes first, then one never answered.
// TLS handshakes start with the terminal's first bytes, a few each turn of the
// event loop, a till's known address first and then one address after
// another: a crowd of handshakes neither takes the loop from the tills nor
// keeps a device's own handshake behind more than one of each other address.
// A connection keeps its place while it waits for a pairing's answer, and
// while it holds one of the few places of a live session whose terminal was
// admitted at its latest request, both checked when room is needed: the
// connections at the address a session is known at take its places first,
// and that address moves only once nothing is open there any more, so copies
// of a stolen token elsewhere take nothing from the till. The address a
// session is known at keeps its first few other connections against
// newcomers from elsewhere.
// Pairing checks take microseconds (see MainLanPairing), so no proof waits
// for another; a large body is parsed off the host's thread.
class MainLanHost final : public QObject {
public:
    static constexpr std::size_t kMaxBodyBytes = 1'048'576;
    // The pairing route is open without a session: its small body is all it reads.
    static constexpr std::size_t kMaxPairingBodyBytes = 4096;
    // Bodies up to this are parsed where they are read; larger ones on the host's own worker.
    static constexpr std::size_t kInlineBodyBytes = 64 * 1024;
    static constexpr std::size_t kAdmissionsPerTurn = 128;
    static constexpr int kListenBacklog = 1024;
    static constexpr std::chrono::seconds kHandshakeLimit{10};
    // A kept-alive connection left silent this long, or one whose answers are left untaken, is dropped.
    static constexpr std::chrono::seconds kIdleLimit{30};
    // From its first byte, a request's whole head and body arrive within this.
    static constexpr std::chrono::seconds kRequestLimit{30};
    // After an accept failed for want of resources, accepting resumes this much later.
    static constexpr std::chrono::seconds kAcceptPause{1};

    // How much the host holds. A shop's network has at most 254 other
    // addresses: twice as many connections keep every device's first ones.
    struct Limits {
        std::size_t connections = 512;
        std::size_t perAddress = 16;
        // Connections of one session that keep their place; those beyond it are served but keep none.
        std::size_t placesPerSession = 4;
        // Connections of a till's known address that newcomers from elsewhere cannot push out.
        std::size_t knownAddressReserve = 2;
        // Handshakes started in one turn of the event loop.
        std::size_t handshakesPerTurn = 8;
        // Connections taken each second from addresses no till is known at, beyond each address's first of
        // that second: a device's first connection always gets in, a flood's others are refused unread.
        std::size_t strangersPerSecond = 100;
    };

    struct Parts {
        std::shared_ptr<MainLanCounterService> counter;
        LanSessionTable& sessions;
        std::shared_ptr<MainLanPairing> pairing;
        Scheduler& scheduler;
        // Told once, from the server's own signal, when the host can take no
        // more connections; the host must not be destroyed inside it.
        std::function<void(std::exception_ptr)> stopped = {};
        Limits limits = {};
    };

    // What the host holds for its terminals now.
    struct Held {
        std::size_t connections = 0;
        std::size_t requestBytes = 0;  // received, not yet taken by a request
        std::size_t answerBytes = 0;   // written, not yet taken by the terminal
    };

    explicit MainLanHost(Parts parts, QObject* parent = nullptr);
    ~MainLanHost() override;

    // StateError "Host already started"; a failed bind is a StateError with the socket's reason.
    void start(const QHostAddress& address, quint16 port, const QSslConfiguration& securityContext);
    // StateError "Host not started".
    quint16 port() const;
    // Drops every open connection; safe when not started.
    void close();
    Held held() const;

private:
    class Connection;
    class Listener;
    // A route's answer as it goes on the wire: JSON written here, or text the route wrote.
    struct Body {
        Body() : Body(Json()) {}
        Body(const Json& json);
        static Body written(std::string text);
        std::string text;
    };
    struct Answer {
        int status = 200;
        Body body;
    };

    void admit(qintptr descriptor);
    void left(const Connection* connection);
    std::size_t connectionsFrom(const std::string& peer) const;
    // Within the caps, or once a connection that keeps no place made room.
    bool roomFor(const std::string& peer);
    // A stranger's newcomer within this second's pace.
    bool paced(const std::string& peer);
    // Drops the oldest connection `among` takes that keeps no place; false when there is none.
    bool dropOldest(const std::function<bool(const Connection&)>& among);
    bool keepsPlace(const Connection& connection) const;
    void handshakeFailed(const QString& reason);
    // The connection's first bytes came: its handshake waits for its turn.
    void wantsHandshake(Connection& connection);
    void startHandshakes();
    // Whether a request on one of the session's places moves the address the session is known at.
    bool movesKnownAddress(const Connection& connection, const std::string& token) const;
    // The connection showed a live session's token, or none (a refused one).
    void showed(Connection& connection, std::optional<std::string> token);
    // The counter's work for a session, shown from `address` when on one of
    // its places: its outcome says whether the session's terminal was admitted.
    template <typename Result>
    QCoro::Task<Result> judged(std::string token, std::optional<std::string> address, QCoro::Task<Result> work);
    void acceptFailed(int error);
    // A session's requests with a large body go one at a time: the next waits for its turn.
    class LargeBodyTurn;
    QFuture<void> largeBodyTurn(const std::string& token);
    void largeBodyDone(const std::string& token);
    QCoro::Task<void> serve(QPointer<Connection> connection, LanRequestHead head);
    QCoro::Task<Answer> answer(QPointer<Connection> connection, LanRequestHead head);
    QCoro::Task<Body> route(QPointer<Connection> connection, LanRequestHead head);
    // 415, then 413 past `limit`, then the whole body as a JSON object.
    QCoro::Task<Json> body(QPointer<Connection> connection, LanRequestHead head, std::size_t limit = kMaxBodyBytes);

    Parts parts_;
    Listener* server_ = nullptr;
    // Oldest first; a connection leaves it once it goes.
    std::vector<Connection*> open_;
    QSslConfiguration securityContext_;
    std::unique_ptr<ScheduledTimer> resume_;
    // This second's connections taken from strangers, in all and per address.
    std::unique_ptr<ScheduledTimer> paceWindow_;
    std::size_t strangersThisSecond_ = 0;
    std::map<std::string, std::size_t> strangerAddressesThisSecond_;
    std::unique_ptr<LanSessionStandings> standings_;
    // Waiting for their handshake, in the order their first bytes came.
    std::vector<Connection*> handshakes_;
    bool handshakeTurnPosted_ = false;
    // Per address with open connections: when its latest handshake started, counted in starts.
    std::map<std::string, std::uint64_t> lastHandshake_;
    std::uint64_t handshakesStarted_ = 0;
    std::unique_ptr<QThreadPool> parsing_;
    // Per session: the request with a large body now served first, then those waiting for their turn.
    std::map<std::string, std::deque<std::shared_ptr<QPromise<void>>>> largeBodies_;
    QElapsedTimer handshakeToldAt_;
};

}  // namespace tovera
