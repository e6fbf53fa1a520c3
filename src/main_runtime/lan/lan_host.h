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
#include <string>
#include <vector>

#include "main_runtime/lan/lan_request.h"
#include "protocol/core/json.h"

class QTcpServer;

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
// Connections are taken under the host's own rules, none of which needs a
// session: a cap in total and per peer address, a deadline for the TLS
// handshake, for a whole request head and body and for a terminal to take
// its answers, and bounded bytes waiting on each connection. A new lease can
// move a paired till to any address, so a full host or address makes room
// for a newcomer by dropping its oldest connection that keeps no place. A
// connection keeps its place while it waits for a pairing's answer, and
// while the session it carries is live and its terminal was admitted at its
// latest request, both checked when room is needed. Room in a full host is
// made from connections of addresses that no such session was last carried
// from, so a flood of strangers never takes the room of a paired till coming
// back; only a newcomer from a till's address may take room from a till's
// address too.
class MainLanHost final : public QObject {
public:
    static constexpr std::size_t kMaxBodyBytes = 1'048'576;
    // The pairing route is open without a session: its small body is all it reads.
    static constexpr std::size_t kMaxPairingBodyBytes = 4096;
    static constexpr std::size_t kMaxConnections = 64;
    static constexpr std::size_t kMaxConnectionsPerAddress = 16;
    static constexpr std::chrono::seconds kHandshakeLimit{10};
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

    std::vector<const Connection*> connections() const;
    void admit(qintptr descriptor);
    // Within the caps, or once a connection that keeps no place made room.
    bool roomFor(const std::string& peer);
    // Drops the oldest connection that keeps no place from an address `among`
    // takes; false when there is none.
    bool makeRoom(const std::function<bool(const std::string& peer)>& among);
    bool keepsPlace(const Connection& connection) const;
    // The counter's work for a session shown from `address`: its outcome says
    // whether the session's terminal was admitted.
    template <typename Result>
    QCoro::Task<Result> judged(std::string token, std::string address, QCoro::Task<Result> work);
    void acceptFailed(int error);
    QCoro::Task<void> serve(QPointer<Connection> connection, LanRequestHead head);
    QCoro::Task<Answer> answer(QPointer<Connection> connection, LanRequestHead head);
    QCoro::Task<Body> route(QPointer<Connection> connection, LanRequestHead head);
    // 415, then 413 past `limit`, then the whole body as a JSON object.
    QCoro::Task<Json> body(QPointer<Connection> connection, LanRequestHead head, std::size_t limit = kMaxBodyBytes);

    Parts parts_;
    QTcpServer* server_ = nullptr;
    QSslConfiguration securityContext_;
    std::unique_ptr<ScheduledTimer> resume_;
    std::unique_ptr<LanSessionStandings> standings_;
};

}  // namespace tovera
