#pragma once

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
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
// system's backlog; the TLS handshake started by the terminal's first bytes;
// a cap in total and per peer address; a deadline for the TLS handshake, for
// a whole request head and body and for a terminal to take its answers; and
// bounded bytes waiting on each connection. A full address makes room for a
// newcomer by dropping its own oldest connection that keeps no place; a full
// host drops the oldest such connection of the address holding the most,
// for a newcomer whose address holds fewer (or a till's own address), so a
// device that opens a few connections is never pushed out by one that opens
// many, and a flood's own newcomers are refused at no cost; among those it
// could drop, one never answered goes first. When no address holds more
// than one, a stranger's newcomer spares those taken moments ago and not yet
// answered: a crowd of one connection per address cannot push out a device
// pairing, or a till on a new lease, before its first request. A connection
// keeps its place while it waits for a pairing's answer, and while it holds
// one of the few places of a live session whose terminal was admitted at its
// latest request, both checked when room is needed: the first connections to
// show a session take its places, so copies of a stolen token take none from
// the till. The address a session last showed from on one of its places keeps
// its first few other connections against newcomers from elsewhere.
// Pairing checks take microseconds (see MainLanPairing), so no proof waits
// for another.
class MainLanHost final : public QObject {
public:
    static constexpr std::size_t kMaxBodyBytes = 1'048'576;
    // The pairing route is open without a session: its small body is all it reads.
    static constexpr std::size_t kMaxPairingBodyBytes = 4096;
    static constexpr std::size_t kMaxConnections = 64;
    static constexpr std::size_t kMaxConnectionsPerAddress = 16;
    // Connections of one session that keep their place; those beyond it are served but keep none.
    static constexpr std::size_t kPlacesPerSession = 4;
    // Connections of a till's last address that newcomers from elsewhere cannot push out.
    static constexpr std::size_t kKnownAddressReserve = 2;
    static constexpr std::size_t kAdmissionsPerTurn = 128;
    static constexpr int kListenBacklog = 1024;
    static constexpr std::chrono::seconds kHandshakeLimit{10};
    // A newcomer alone at its address has this long to be answered before another address's newcomer can push
    // it out: a terminal's handshake and first request on a busy Main, and no more, since a crowd's newcomers
    // have it too and are refused while every place is in it.
    static constexpr std::chrono::milliseconds kNewcomerGrace{500};
    // A kept-alive connection left silent this long, or one whose answers are left untaken, is dropped.
    static constexpr std::chrono::seconds kIdleLimit{30};
    // From its first byte, a request's whole head and body arrive within this.
    static constexpr std::chrono::seconds kRequestLimit{30};
    // After an accept failed for want of resources, accepting resumes this much later.
    static constexpr std::chrono::seconds kAcceptPause{1};

    struct Parts {
        std::shared_ptr<MainLanCounterService> counter;
        LanSessionTable& sessions;
        std::shared_ptr<MainLanPairing> pairing;
        Scheduler& scheduler;
        // Told once, from the server's own signal, when the host can take no
        // more connections; the host must not be destroyed inside it.
        std::function<void(std::exception_ptr)> stopped = {};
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
    // Drops the oldest connection `among` takes that keeps no place; false when there is none.
    bool dropOldest(const std::function<bool(const Connection&)>& among);
    bool keepsPlace(const Connection& connection) const;
    // The connection showed a live session's token, or none (a refused one).
    void showed(Connection& connection, std::optional<std::string> token);
    // The counter's work for a session, shown from `address` when on one of
    // its places: its outcome says whether the session's terminal was admitted.
    template <typename Result>
    QCoro::Task<Result> judged(std::string token, std::optional<std::string> address, QCoro::Task<Result> work);
    void acceptFailed(int error);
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
    std::unique_ptr<LanSessionStandings> standings_;
};

}  // namespace tovera
