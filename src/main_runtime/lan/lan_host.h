#pragma once

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <string>

#include "main_runtime/lan/lan_request.h"
#include "protocol/core/json.h"

class QSslServer;

namespace tovera {

class LanSessionTable;
class MainLanCounterService;
class MainLanPairing;
class Scheduler;

// The Main's HTTPS service for the branch's Secondary and Payment terminals
// under "/local/v1/": the route table, the body rules and one JSON answer for
// every request, refusals included. Business work is the counter service's,
// the pairing's and the session table's. Served only with the Main's own
// certificate; every route but status and pair needs a bearer session,
// checked before anything else of the request is looked at.
class MainLanHost final : public QObject {
public:
    static constexpr std::size_t kMaxBodyBytes = 1'048'576;
    // A kept-alive or half-sent connection the terminal leaves silent this long is dropped.
    static constexpr std::chrono::seconds kIdleLimit{30};
    static constexpr int kHandshakeLimitMs = 10'000;

    struct Parts {
        std::shared_ptr<MainLanCounterService> counter;
        LanSessionTable& sessions;
        std::shared_ptr<MainLanPairing> pairing;
        Scheduler& scheduler;
    };

    explicit MainLanHost(Parts parts, QObject* parent = nullptr);
    ~MainLanHost() override;

    // StateError "Host already started"; a failed bind is a StateError with the socket's reason.
    void start(const QHostAddress& address, quint16 port, const QSslConfiguration& securityContext);
    // StateError "Host not started".
    quint16 port() const;
    // Drops every open connection; safe when not started.
    void close();

private:
    class Connection;
    struct Answer {
        int status = 200;
        Json body;
    };

    void accept();
    QCoro::Task<void> serve(QPointer<Connection> connection, LanRequestHead head);
    QCoro::Task<Answer> answer(QPointer<Connection> connection, LanRequestHead head);
    QCoro::Task<Json> route(QPointer<Connection> connection, LanRequestHead head);
    // 415, then 413, then the whole body as a JSON object.
    QCoro::Task<Json> body(QPointer<Connection> connection, LanRequestHead head);

    Parts parts_;
    QSslServer* server_ = nullptr;
};

}  // namespace tovera
