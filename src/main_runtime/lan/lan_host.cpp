#include "main_runtime/lan/lan_host.h"

#include <QSslServer>
#include <QSslSocket>

#include <QCoro/QCoroFuture>

#include "main_runtime/lan/lan_pairing.h"
#include "main_runtime/lan/lan_problem.h"
#include "main_runtime/lan/lan_sessions.h"
#include "main_runtime/lan/main_lan_counter_service.h"
#include "platform/scheduler.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/failures.h"
#include "protocol/core/shapes.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"

namespace tovera {
namespace {

// The terminal went away while its request waited for its body: no answer can be given.
TOVERA_FAILURE_TYPE(TerminalGone, ToveraFailure);

const char* reasonOf(int status) {
    switch (status) {
        case 200: return "OK";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 409: return "Conflict";
        case 413: return "Content Too Large";
        case 415: return "Unsupported Media Type";
        case 423: return "Locked";
        case 429: return "Too Many Requests";
        case 503: return "Service Unavailable";
        default: return "Internal Server Error";
    }
}

LanProblem unknownRoute() { return LanProblem(404, "NOT_FOUND", "Unknown local route"); }
LanProblem invalidRequest() { return LanProblem(400, "INVALID_REQUEST", "Invalid request"); }

bool segmentsAre(const std::vector<std::string>& route, std::initializer_list<std::string_view> expected) {
    return std::equal(route.begin(), route.end(), expected.begin(), expected.end());
}

}  // namespace

// One terminal's connection: its bytes cut into requests, one served at a
// time, and the idle bound while the terminal is the one to speak.
class MainLanHost::Connection final : public QObject {
public:
    Connection(MainLanHost& host, QSslSocket* socket) : QObject(&host), host_(host), socket_(socket) {
        socket_->setParent(this);
        connect(socket_, &QSslSocket::readyRead, this, &Connection::read);
        connect(socket_, &QSslSocket::disconnected, this, &QObject::deleteLater);
        connect(socket_, &QSslSocket::errorOccurred, this, &QObject::deleteLater);
        armIdle();
        read();
    }

    std::optional<std::string> remoteAddress() const {
        const QHostAddress address = socket_->peerAddress();
        if (address.isNull()) return std::nullopt;
        return address.toString().toStdString();
    }

    // Completes once the whole body is here, or is cancelled when the connection goes.
    QFuture<void> awaitBody(std::size_t length) {
        bodyLength_ = length;
        bodyArrived_ = std::make_unique<QPromise<void>>();
        bodyArrived_->start();
        QFuture<void> arrived = bodyArrived_->future();
        settleBody();
        return arrived;
    }
    std::string takeBody() {
        bodyTaken_ = true;
        return reader_.take(bodyLength_);
    }

    void write(int status, const Json& body, bool keepAlive) {
        // A body left unread cannot be told from the next request: the connection ends after the answer.
        const bool keep = keepAlive && (head_.contentLength == 0 || bodyTaken_);
        const std::string text = WireJson::javascript(body);
        std::string bytes = "HTTP/1.1 " + std::to_string(status) + " " + reasonOf(status) + "\r\n";
        bytes += "content-type: application/json; charset=utf-8\r\n";
        bytes += "cache-control: no-store\r\n";
        bytes += "content-length: " + std::to_string(text.size()) + "\r\n";
        bytes += keep ? "connection: keep-alive\r\n\r\n" : "connection: close\r\n\r\n";
        bytes += text;
        socket_->write(bytes.data(), static_cast<qint64>(bytes.size()));
        serving_ = false;
        if (!keep) {
            closing_ = true;
            socket_->disconnectFromHost();
            return;
        }
        armIdle();
        QMetaObject::invokeMethod(this, [this] { next(); }, Qt::QueuedConnection);
    }

private:
    void read() {
        const QByteArray bytes = socket_->readAll();
        if (closing_) return;
        if (!bytes.isEmpty()) armIdle();
        reader_.append(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        if (serving_) {
            settleBody();
            return;
        }
        next();
    }

    void next() {
        if (serving_ || closing_) return;
        std::optional<LanRequestHead> head;
        try {
            head = reader_.nextHead();
        } catch (const FormatException&) {
            head_ = LanRequestHead{};
            write(400, invalidRequest().toJson(), false);
            return;
        }
        if (!head) return;
        serving_ = true;
        bodyTaken_ = false;
        bodyArrived_.reset();
        head_ = *head;
        host_.serve(QPointer<Connection>(this), std::move(*head));
    }

    void settleBody() {
        if (bodyArrived_ && reader_.buffered() >= bodyLength_) {
            bodyArrived_->finish();
            bodyArrived_.reset();
        }
    }

    // The terminal's turn to speak: before a head, or while a body is coming.
    bool terminalsTurn() const { return !serving_ || bodyArrived_ != nullptr; }

    void armIdle() {
        idle_ = host_.parts_.scheduler.once(kIdleLimit, [this] {
            if (terminalsTurn()) {
                socket_->abort();
            } else {
                armIdle();
            }
        });
    }

    MainLanHost& host_;
    QSslSocket* socket_;
    LanRequestReader reader_;
    LanRequestHead head_;
    bool serving_ = false;
    bool closing_ = false;
    bool bodyTaken_ = false;
    std::size_t bodyLength_ = 0;
    std::unique_ptr<QPromise<void>> bodyArrived_;
    std::unique_ptr<ScheduledTimer> idle_;
};

MainLanHost::MainLanHost(Parts parts, QObject* parent) : QObject(parent), parts_(std::move(parts)) {}

MainLanHost::~MainLanHost() { close(); }

void MainLanHost::start(const QHostAddress& address, quint16 port, const QSslConfiguration& securityContext) {
    if (server_) throw StateError("Host already started");
    auto* server = new QSslServer(this);
    server->setSslConfiguration(securityContext);
    server->setHandshakeTimeout(kHandshakeLimitMs);
    connect(server, &QTcpServer::pendingConnectionAvailable, this, &MainLanHost::accept);
    if (!server->listen(address, port)) {
        const std::string reason = server->errorString().toStdString();
        delete server;
        throw StateError("LAN service could not listen: " + reason);
    }
    server_ = server;
}

quint16 MainLanHost::port() const {
    if (!server_) throw StateError("Host not started");
    return server_->serverPort();
}

void MainLanHost::close() {
    if (!server_) return;
    server_->close();
    delete std::exchange(server_, nullptr);
    for (Connection* connection : findChildren<Connection*>(Qt::FindDirectChildrenOnly)) delete connection;
}

void MainLanHost::accept() {
    while (server_ && server_->hasPendingConnections()) {
        auto* socket = qobject_cast<QSslSocket*>(server_->nextPendingConnection());
        if (socket) new Connection(*this, socket);
    }
}

QCoro::Task<void> MainLanHost::serve(QPointer<Connection> connection, LanRequestHead head) {
    const bool keepAlive = head.keepAlive;
    QCoro::Task<Answer> answering = answer(connection, std::move(head));
    const Answer done = co_await std::move(answering);
    if (connection) connection->write(done.status, done.body, keepAlive);
}

QCoro::Task<MainLanHost::Answer> MainLanHost::answer(QPointer<Connection> connection, LanRequestHead head) {
    Answer answer;
    try {
        QCoro::Task<Json> routing = route(connection, std::move(head));
        Json body = co_await std::move(routing);
        answer.body = std::move(body);
    } catch (const LanProblem& refused) {
        answer = Answer{refused.status(), refused.toJson()};
    } catch (const TerminalGone&) {
    } catch (const FormatException&) {
        answer = Answer{400, invalidRequest().toJson()};
    } catch (...) {
        logFailure("lan_host", std::current_exception());
        answer = Answer{500, LanProblem(500, "MAIN_FAILURE", "Main could not complete the request").toJson()};
    }
    co_return answer;
}

QCoro::Task<Json> MainLanHost::body(QPointer<Connection> connection, LanRequestHead head) {
    if (!isJsonContentType(head.header("content-type"))) {
        throw LanProblem(415, "JSON_REQUIRED", "application/json required");
    }
    if (head.contentLength > kMaxBodyBytes) throw LanProblem(413, "TOO_LARGE", "Request body too large");
    if (!connection) throw TerminalGone("Terminal went away");
    QFuture<void> arrived = connection->awaitBody(head.contentLength);
    co_await arrived;
    if (!connection || !arrived.isFinished() || arrived.isCanceled()) throw TerminalGone("Terminal went away");
    const std::string bytes = connection->takeBody();
    co_return jsonObjectBody(bytes);
}

QCoro::Task<Json> MainLanHost::route(QPointer<Connection> connection, LanRequestHead head) {
    // Held here, so a host closed and destroyed meanwhile leaves them alive.
    const std::shared_ptr<MainLanCounterService> counter = parts_.counter;
    const std::shared_ptr<MainLanPairing> pairing = parts_.pairing;
    LanSessionTable& sessions = parts_.sessions;
    const QPointer<MainLanHost> alive(this);

    const std::string method = head.method;
    const LanTarget target = LanTarget::parse(head.target);
    if (target.segments.size() < 2 || target.segments[0] != "local" || target.segments[1] != "v1") throw unknownRoute();
    const std::vector<std::string> route(target.segments.begin() + 2, target.segments.end());

    if (method == "GET" && segmentsAre(route, {"status"})) co_return counter->status();
    if (method == "POST" && segmentsAre(route, {"pair"})) {
        QCoro::Task<Json> reading = body(connection, head);
        Json request = co_await std::move(reading);
        const std::optional<std::string> address = connection ? connection->remoteAddress() : std::nullopt;
        QCoro::Task<Json> checking = pairing->pair(std::move(request), address);
        Json paired = co_await std::move(checking);
        const auto terminal = paired.find("terminal_id");
        if (alive && terminal != paired.end() && terminal->is_string()) {
            sessions.noteDevice(terminal->get<std::string>(), LanDevice::fromHeaders(head.headers));
        }
        co_return paired;
    }

    const std::optional<std::string> authorization = head.header("authorization");
    if (!authorization || authorization->rfind("Bearer ", 0) != 0) {
        throw LanProblem(401, "SESSION_REQUIRED", "Child session required");
    }
    const std::string token = authorization->substr(7);
    const std::optional<LanChild> found = sessions.authenticate(token);
    if (!found) throw LanProblem(401, "SESSION_INVALID", "Unknown or revoked session");
    const LanChild child = *found;
    sessions.noteDevice(child.terminalId, LanDevice::fromHeaders(head.headers));

    if (method == "GET" && segmentsAre(route, {"view"})) {
        const std::optional<std::string> orderId = target.parameter("order_id");
        if (orderId && !isLowerUuidText(*orderId)) throw LanProblem(400, "INVALID_ID", "Order id must be a UUID");
        QCoro::Task<Json> viewing = counter->view(child, orderId);
        Json view = co_await std::move(viewing);
        co_return view;
    }
    if (method == "GET" && segmentsAre(route, {"catalogue"})) {
        const std::optional<std::string> text = target.parameter("q");
        const std::size_t length = text ? utf16Length(*text) : 0;
        if (length < 2 || length > 100) {
            throw LanProblem(400, "INVALID_QUERY", "Search text must be 2 to 100 characters");
        }
        QCoro::Task<Json> searching = counter->catalogue(child, *text);
        Json hits = co_await std::move(searching);
        co_return hits;
    }
    if (method == "GET" && (segmentsAre(route, {"alternatives"}) || segmentsAre(route, {"product-medical"}))) {
        const std::string productId = lowerAscii(target.parameter("product_id").value_or(""));
        if (!isLowerUuidText(productId)) throw LanProblem(400, "INVALID_ID", "Product id must be a UUID");
        QCoro::Task<Json> asking = route[0] == "alternatives" ? counter->alternatives(child, productId)
                                                               : counter->productMedical(child, productId);
        Json card = co_await std::move(asking);
        co_return card;
    }
    if (route.size() == 2 && route[0] == "customers" && (method == "GET" || method == "PATCH")) {
        if (method == "GET") {
            QCoro::Task<Json> reading = counter->readCustomer(child, route[1]);
            Json customer = co_await std::move(reading);
            co_return customer;
        }
        QCoro::Task<Json> reading = body(connection, head);
        Json change = co_await std::move(reading);
        QCoro::Task<Json> changing = counter->changeCustomer(child, route[1], std::move(change));
        Json changed = co_await std::move(changing);
        co_return changed;
    }
    if (method == "POST" && (segmentsAre(route, {"customers"}) || segmentsAre(route, {"actions"}))) {
        QCoro::Task<Json> reading = body(connection, head);
        Json request = co_await std::move(reading);
        QCoro::Task<Json> working = route[0] == "customers" ? counter->addCustomer(child, std::move(request))
                                                            : counter->prepare(child, std::move(request));
        Json done = co_await std::move(working);
        co_return done;
    }
    if ((route.size() == 2 || route.size() == 3) && route[0] == "actions" && isLowerUuidText(route[1])) {
        std::optional<QCoro::Task<Json>> working;
        if (method == "GET" && route.size() == 2) working.emplace(counter->action(child, route[1]));
        if (method == "POST" && route.size() == 3 && route[2] == "execute") working.emplace(counter->execute(child, route[1]));
        if (method == "POST" && route.size() == 3 && route[2] == "cancel") working.emplace(counter->cancel(child, route[1]));
        if (working) {
            Json done = co_await std::move(*working);
            co_return done;
        }
    }
    if (method == "DELETE" && segmentsAre(route, {"sessions", "current"})) {
        sessions.revoke(token);
        co_return Json{{"state", "REVOKED"}};
    }
    throw unknownRoute();
}

}  // namespace tovera
