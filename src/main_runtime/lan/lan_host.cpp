#include "main_runtime/lan/lan_host.h"

#include <QSslSocket>
#include <QTcpServer>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <map>
#include <set>

#include <QElapsedTimer>
#include <QtConcurrent/QtConcurrent>

#include <QCoro/QCoroFuture>

#include "main_runtime/lan/lan_pairing.h"
#include "main_runtime/lan/lan_problem.h"
#include "main_runtime/lan/lan_session_standings.h"
#include "main_runtime/lan/lan_sessions.h"
#include "main_runtime/lan/main_lan_counter_service.h"
#include "platform/scheduler.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/failures.h"
#include "protocol/core/shapes.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"
#include "transport/lan_view_choices.h"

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

// The address a taken descriptor comes from, read without a Qt socket: a
// connection refused for want of room costs the event loop nothing.
std::optional<std::string> peerOf(qintptr descriptor) {
    sockaddr_storage address{};
#ifdef Q_OS_WIN
    int length = sizeof address;
    const auto native = static_cast<SOCKET>(descriptor);
#else
    socklen_t length = sizeof address;
    const auto native = static_cast<int>(descriptor);
#endif
    if (::getpeername(native, reinterpret_cast<sockaddr*>(&address), &length) != 0) return std::nullopt;
    return QHostAddress(reinterpret_cast<const sockaddr*>(&address)).toString().toStdString();
}

void refuse(qintptr descriptor) {
#ifdef Q_OS_WIN
    ::closesocket(static_cast<SOCKET>(descriptor));
#else
    ::close(static_cast<int>(descriptor));
#endif
}

LanProblem unknownRoute() { return LanProblem(404, "NOT_FOUND", "Unknown local route"); }
LanProblem invalidRequest() { return LanProblem(400, "INVALID_REQUEST", "Invalid request"); }

bool segmentsAre(const std::vector<std::string>& route, std::initializer_list<std::string_view> expected) {
    return std::equal(route.begin(), route.end(), expected.begin(), expected.end());
}

}  // namespace

// The listening socket. A few connections are taken each turn of the event
// loop and the rest wait in the system's backlog, so a flood of connections
// never keeps the loop from the terminals already served.
class MainLanHost::Listener final : public QTcpServer {
public:
    explicit Listener(MainLanHost& host) : QTcpServer(&host), host_(host) {
        setMaxPendingConnections(static_cast<int>(kAdmissionsPerTurn));
        setListenBacklogSize(kListenBacklog);
    }

    // Those taken by the server and not yet admitted, closed.
    void refuseWaiting() {
        while (hasPendingConnections()) refuse(take());
    }

protected:
    // Kept as a bare descriptor until its turn: nothing reads it before the host admits it.
    void incomingConnection(qintptr descriptor) override {
        addPendingConnection(new Waiting(descriptor));
        if (std::exchange(admitting_, true)) return;
        QMetaObject::invokeMethod(
            this,
            [this] {
                admitting_ = false;
                while (hasPendingConnections()) host_.admit(take());
            },
            Qt::QueuedConnection);
    }

private:
    class Waiting final : public QTcpSocket {
    public:
        explicit Waiting(qintptr descriptor) : descriptor_(descriptor) {}
        qintptr descriptor() const noexcept { return descriptor_; }

    private:
        qintptr descriptor_;
    };

    qintptr take() {
        const std::unique_ptr<QTcpSocket> waiting(nextPendingConnection());
        return static_cast<Waiting*>(waiting.get())->descriptor();
    }

    MainLanHost& host_;
    bool admitting_ = false;
};

// One terminal's connection: its TLS handshake, its bytes cut into requests
// served one at a time within the bounds of its flow, and the deadline of
// whoever's turn it is.
class MainLanHost::Connection final : public QObject {
public:
    Connection(MainLanHost& host, QSslSocket* socket, std::string peer)
        : QObject(&host), host_(host), socket_(socket), peer_(std::move(peer)) {
        socket_->setParent(this);
        // Bytes the flow has no room for stay in the network's buffers, not in ours.
        socket_->setReadBufferSize(static_cast<qint64>(LanRequestFlow::kMaxWaitingBytes));
        connect(socket_, &QSslSocket::encrypted, this, &Connection::progress);
        connect(socket_, &QSslSocket::readyRead, this, &Connection::progress);
        connect(socket_, &QSslSocket::encryptedBytesWritten, this, &Connection::taken);
        connect(socket_, &QSslSocket::disconnected, this, &Connection::leave);
        connect(socket_, &QSslSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
            if (error == QAbstractSocket::SslHandshakeFailedError) host_.handshakeFailed(socket_->errorString());
            leave();
        });
        deadline_ = host_.parts_.scheduler.once(kHandshakeLimit, [this] { drop(); });
    }

    const std::string& peer() const noexcept { return peer_; }
    // The session token its latest authenticated request or pairing showed; none after a refused one.
    const std::optional<std::string>& session() const noexcept { return session_; }
    // It holds one of its session's few places.
    bool placed() const noexcept { return placed_; }
    bool placedWith(const std::string& token) const { return placed_ && session_ == token; }
    void carry(std::optional<std::string> token, bool placed) {
        session_ = std::move(token);
        placed_ = placed && session_;
    }
    // It has been written an answer.
    bool answered() const noexcept { return answered_; }
    // Its last answer refused it: it has shown itself no till of this Main.
    bool refused() const noexcept { return refused_; }
    // A pairing is checked for it: its answer is still to be written.
    bool pairing() const noexcept { return pairing_; }
    void awaitPairing() noexcept { pairing_ = true; }
    std::optional<std::string> remoteAddress() const {
        if (peer_.empty()) return std::nullopt;
        return peer_;
    }
    std::size_t requestBytes() const { return flow_.held() + static_cast<std::size_t>(socket_->bytesAvailable()); }
    // Answer bytes the terminal has not taken, plain or already encrypted.
    std::size_t unsent() const {
        return static_cast<std::size_t>(socket_->bytesToWrite() + socket_->encryptedBytesToWrite());
    }

    // Completes once the whole body is here, or is cancelled when the connection goes.
    QFuture<void> awaitBody() {
        flow_.expectBody();
        bodyArrived_ = std::make_unique<QPromise<void>>();
        bodyArrived_->start();
        QFuture<void> arrived = bodyArrived_->future();
        pull();
        settle();
        return arrived;
    }
    std::string takeBody() {
        std::string body = flow_.takeBody();
        pull();
        return body;
    }

    void write(int status, const std::string& text, bool keepAlive) {
        pairing_ = false;
        answered_ = true;
        refused_ = status >= 400;
        const bool keep = flow_.answered(keepAlive);
        std::string bytes = "HTTP/1.1 " + std::to_string(status) + " " + reasonOf(status) + "\r\n";
        bytes += "content-type: application/json; charset=utf-8\r\n";
        bytes += "cache-control: no-store\r\n";
        bytes += "content-length: " + std::to_string(text.size()) + "\r\n";
        bytes += keep ? "connection: keep-alive\r\n\r\n" : "connection: close\r\n\r\n";
        bytes += text;
        socket_->write(bytes.data(), static_cast<qint64>(bytes.size()));
        flow_.setUnsent(unsent());
        settle(true);
        if (!keep) {
            socket_->disconnectFromHost();
            return;
        }
        // The next request waits for the event loop, so one pipelining terminal never starves the others.
        QMetaObject::invokeMethod(this, [this] { progress(); }, Qt::QueuedConnection);
    }

    void drop() {
        deadline_.reset();
        socket_->abort();
        leave();
    }

    void startHandshake() {
        socket_->setSslConfiguration(host_.securityContext_);
        socket_->startServerEncryption();
    }

private:
    void progress() { step(false); }
    // The terminal took answer bytes.
    void taken() { step(true); }

    void step(bool answered) {
        if (!socket_->isEncrypted()) {
            // The handshake waits for the terminal's first bytes, left unread
            // for it: a connection that sends nothing costs no TLS work.
            if (socket_->mode() == QSslSocket::UnencryptedMode && !std::exchange(handshakeAsked_, true)) {
                host_.wantsHandshake(*this);
            }
            return;
        }
        flow_.setUnsent(unsent());
        pull();
        next();
        settle(answered);
    }

    // Moves what the flow has room for from the socket.
    void pull() {
        const std::size_t room = flow_.room();
        if (room > 0 && socket_->bytesAvailable() > 0) {
            const QByteArray bytes = socket_->read(static_cast<qint64>(room));
            flow_.received(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        }
        if (bodyArrived_ && flow_.bodyHere()) {
            bodyArrived_->finish();
            bodyArrived_.reset();
        }
    }

    void next() {
        std::optional<LanRequestHead> head;
        try {
            head = flow_.nextHead();
        } catch (const FormatException&) {
            write(400, WireJson::javascript(invalidRequest().toJson()), false);
            return;
        }
        if (!head) return;
        bodyArrived_.reset();
        host_.serve(QPointer<Connection>(this), std::move(*head));
    }

    // A fresh deadline whenever the turn passes, and whenever an answer is
    // written or taken while the terminal has its answers to take: a slow
    // link keeps its connection while it makes progress. A request's own
    // limit runs from its first byte; none runs while the Main works.
    void settle(bool answered = false) {
        const LanRequestFlow::Turn turn = flow_.turn();
        const bool renewed = answered && (turn == LanRequestFlow::Turn::terminalIdle ||
                                          turn == LanRequestFlow::Turn::terminalReading);
        if (turn == turn_ && watched_ && !renewed) return;
        watched_ = true;
        turn_ = turn;
        switch (turn) {
            case LanRequestFlow::Turn::main: deadline_.reset(); return;
            case LanRequestFlow::Turn::terminalSending: return arm(kRequestLimit);
            case LanRequestFlow::Turn::terminalIdle:
            case LanRequestFlow::Turn::terminalReading: return arm(kIdleLimit);
        }
    }

    void arm(std::chrono::seconds limit) { deadline_ = host_.parts_.scheduler.once(limit, [this] { drop(); }); }

    void leave() {
        if (std::exchange(gone_, true)) return;
        host_.left(this);
        deleteLater();
    }

    MainLanHost& host_;
    QSslSocket* socket_;
    std::string peer_;
    LanRequestFlow flow_;
    LanRequestFlow::Turn turn_ = LanRequestFlow::Turn::terminalIdle;
    bool watched_ = false;  // a turn's deadline has replaced the handshake's
    bool gone_ = false;
    bool pairing_ = false;
    bool placed_ = false;
    bool answered_ = false;
    bool refused_ = false;
    bool handshakeAsked_ = false;
    std::optional<std::string> session_;
    std::unique_ptr<QPromise<void>> bodyArrived_;
    std::unique_ptr<ScheduledTimer> deadline_;
};

MainLanHost::MainLanHost(Parts parts, QObject* parent)
    : QObject(parent),
      parts_(std::move(parts)),
      standings_(std::make_unique<LanSessionStandings>(parts_.sessions)),
      parsing_(std::make_unique<QThreadPool>()) {
    parsing_->setMaxThreadCount(2);
}

MainLanHost::~MainLanHost() { close(); }

void MainLanHost::start(const QHostAddress& address, quint16 port, const QSslConfiguration& securityContext) {
    if (server_) throw StateError("Host already started");
    auto* server = new Listener(*this);
    connect(server, &QTcpServer::acceptError, this,
            [this](QAbstractSocket::SocketError error) { acceptFailed(static_cast<int>(error)); });
    if (!server->listen(address, port)) {
        const std::string reason = server->errorString().toStdString();
        delete server;
        throw StateError("LAN service could not listen: " + reason);
    }
    securityContext_ = securityContext;
    server_ = server;
    paceWindow_ = parts_.scheduler.every(std::chrono::seconds(1), [this] {
        strangersThisSecond_ = 0;
        strangerAddressesThisSecond_.clear();
    });
}

void MainLanHost::left(const Connection* connection) {
    std::erase(open_, connection);
    std::erase(handshakes_, connection);
    if (connectionsFrom(connection->peer()) == 0) lastHandshake_.erase(connection->peer());
}

void MainLanHost::handshakeFailed(const QString& reason) {
    // At most once a minute: a device failing every handshake must not fill the log.
    if (handshakeToldAt_.isValid() && handshakeToldAt_.elapsed() < 60'000) return;
    handshakeToldAt_.start();
    // Only the host's own words: the library's text may name the device.
    const bool noCommonTerms = reason.contains(QStringLiteral("key share"), Qt::CaseInsensitive) ||
                               reason.contains(QStringLiteral("shared group"), Qt::CaseInsensitive) ||
                               reason.contains(QStringLiteral("no shared cipher"), Qt::CaseInsensitive) ||
                               reason.contains(QStringLiteral("unsupported protocol"), Qt::CaseInsensitive);
    logNote("lan_host", noCommonTerms ? "A terminal's TLS handshake was refused: it offers no key exchange or "
                                        "version this Main takes"
                                      : "A terminal's TLS handshake failed");
}

void MainLanHost::wantsHandshake(Connection& connection) {
    handshakes_.push_back(&connection);
    if (std::exchange(handshakeTurnPosted_, true)) return;
    QMetaObject::invokeMethod(this, [this] { startHandshakes(); }, Qt::QueuedConnection);
}

void MainLanHost::startHandshakes() {
    handshakeTurnPosted_ = false;
    for (std::size_t started = 0; started < parts_.limits.handshakesPerTurn && !handshakes_.empty(); ++started) {
        // A till's known address first, then the address whose last handshake is the oldest; among equals the
        // earliest asked. One address's crowd so waits its turn behind each other address.
        const auto order = [&](const Connection* connection) {
            const auto last = lastHandshake_.find(connection->peer());
            return std::pair(!standings_->known(connection->peer()), last == lastHandshake_.end() ? 0 : last->second);
        };
        auto next = handshakes_.begin();
        auto best = order(*next);
        for (auto candidate = std::next(next); candidate != handshakes_.end(); ++candidate) {
            const auto rank = order(*candidate);
            if (rank < best) {
                best = rank;
                next = candidate;
            }
        }
        Connection* connection = *next;
        handshakes_.erase(next);
        lastHandshake_[connection->peer()] = ++handshakesStarted_;
        connection->startHandshake();
    }
    if (!handshakes_.empty() && !std::exchange(handshakeTurnPosted_, true)) {
        // The next few after this turn's other events: the tills' requests come between.
        QMetaObject::invokeMethod(this, [this] { startHandshakes(); }, Qt::QueuedConnection);
    }
}

quint16 MainLanHost::port() const {
    if (!server_) throw StateError("Host not started");
    return server_->serverPort();
}

void MainLanHost::close() {
    resume_.reset();
    paceWindow_.reset();
    if (!server_) return;
    // Before the server closes: closing deletes the waiting sockets, which never took their descriptors.
    server_->refuseWaiting();
    server_->close();
    delete std::exchange(server_, nullptr);
    handshakes_.clear();
    lastHandshake_.clear();
    const std::vector<Connection*> owned = std::exchange(open_, {});
    for (Connection* connection : owned) delete connection;
}

MainLanHost::Held MainLanHost::held() const {
    Held held;
    for (const Connection* connection : open_) {
        ++held.connections;
        held.requestBytes += connection->requestBytes();
        held.answerBytes += connection->unsent();
    }
    return held;
}

void MainLanHost::admit(qintptr descriptor) {
    std::optional<std::string> peer = peerOf(descriptor);
    if (!peer || !paced(*peer) || !roomFor(*peer)) return refuse(descriptor);
    auto socket = std::make_unique<QSslSocket>();
    if (!socket->setSocketDescriptor(descriptor)) return refuse(descriptor);
    open_.push_back(new Connection(*this, socket.release(), std::move(*peer)));
}

std::size_t MainLanHost::connectionsFrom(const std::string& peer) const {
    return static_cast<std::size_t>(
        std::count_if(open_.begin(), open_.end(), [&](const Connection* open) { return open->peer() == peer; }));
}

bool MainLanHost::paced(const std::string& peer) {
    // A till's address, or one where a connection shows a till's live session, is no stranger's.
    const bool tills = std::any_of(open_.begin(), open_.end(), [&](const Connection* open) {
        return open->peer() == peer && open->session() && standings_->holds(*open->session());
    });
    if (tills || standings_->known(peer)) return true;
    const bool first = strangerAddressesThisSecond_[peer]++ == 0;
    if (!first && strangersThisSecond_ >= parts_.limits.strangersPerSecond) return false;
    ++strangersThisSecond_;
    return true;
}

bool MainLanHost::roomFor(const std::string& peer) {
    const Limits& limits = parts_.limits;
    if (connectionsFrom(peer) >= limits.perAddress) {
        return dropOldest([&](const Connection& open) { return open.peer() == peer; });
    }
    if (open_.size() < limits.connections) return true;
    // A till's address keeps its first few against newcomers from elsewhere:
    // a till coming back there gets in whatever a crowd of strangers does.
    std::map<std::string, std::size_t> reserved;
    std::set<const Connection*> kept;
    for (const Connection* open : open_) {
        if (open->peer() == peer || keepsPlace(*open) || !standings_->known(open->peer())) continue;
        if (reserved[open->peer()]++ < limits.knownAddressReserve) kept.insert(open);
    }
    // Room comes from the address holding the most, and only for a newcomer
    // whose own holds fewer: one that opens many connections never pushes
    // out one that opens a few, and its own newcomers cost no work.
    std::map<std::string, std::size_t> held;
    for (const Connection* open : open_) {
        if (!keepsPlace(*open)) ++held[open->peer()];
    }
    std::size_t most = 0;
    for (const Connection* open : open_) {
        if (!keepsPlace(*open) && !kept.contains(open)) most = std::max(most, held[open->peer()]);
    }
    // Only a swap that evens the addresses out, or a device's first connection: churn between equals costs no handshakes.
    if (held[peer] + 1 < most || (held[peer] == 0 && most > 0)) {
        const auto heaviest = [&](const Connection& open) {
            return held[open.peer()] == most && !kept.contains(&open);
        };
        // Among them, one refused goes first, then one never answered: a device that has been served is never
        // the cheapest to drop, and a crowd sending wrong proofs pushes out its own before a device pairing.
        return dropOldest([&](const Connection& open) { return heaviest(open) && open.refused(); }) ||
               dropOldest([&](const Connection& open) { return heaviest(open) && !open.answered(); }) ||
               dropOldest(heaviest);
    }
    // A till coming back to its own address takes the room of that address's oldest.
    return standings_->known(peer) && dropOldest([&](const Connection& open) { return open.peer() == peer; });
}

bool MainLanHost::dropOldest(const std::function<bool(const Connection&)>& among) {
    // The oldest first: it is the nearest its own deadline.
    for (Connection* open : open_) {
        if (among(*open) && !keepsPlace(*open)) {
            open->drop();
            return true;
        }
    }
    return false;
}

bool MainLanHost::keepsPlace(const Connection& connection) const {
    return connection.pairing() ||
           (connection.placed() && connection.session() && standings_->holds(*connection.session()));
}

void MainLanHost::showed(Connection& connection, std::optional<std::string> token) {
    if (!token || connection.placedWith(*token)) {
        const bool place = token.has_value();
        return connection.carry(std::move(token), place);
    }
    std::vector<Connection*> placed;
    for (Connection* open : open_) {
        if (open->placedWith(*token)) placed.push_back(open);
    }
    // Copies of a token beyond its first few connections take no place, so a stolen one holds little; at the
    // address the session is known at, a copy elsewhere gives its place up.
    bool place = placed.size() < parts_.limits.placesPerSession;
    const std::optional<std::string> known = standings_->addressOf(*token);
    if (!place && known && connection.peer() == *known) {
        const auto elsewhere =
            std::find_if(placed.begin(), placed.end(), [&](const Connection* open) { return open->peer() != *known; });
        if (elsewhere != placed.end()) {
            (*elsewhere)->carry((*elsewhere)->session(), false);
            place = true;
        }
    }
    connection.carry(std::move(token), place);
}

bool MainLanHost::movesKnownAddress(const Connection& connection, const std::string& token) const {
    if (!connection.placed()) return false;
    const std::optional<std::string> known = standings_->addressOf(token);
    // A copy elsewhere cannot take the address of a till still connected there.
    return !known || *known == connection.peer() || connectionsFrom(*known) == 0;
}

template <typename Result>
QCoro::Task<Result> MainLanHost::judged(std::string token, std::optional<std::string> address,
                                        QCoro::Task<Result> work) {
    const QPointer<MainLanHost> alive(this);
    bool admitted = true;
    std::exception_ptr failure;
    Result done{};
    try {
        Result answer = co_await std::move(work);
        done = std::move(answer);
    } catch (const LanProblem& refused) {
        admitted = refused.code() != MainLanCounterService::kNotAdmitted;
        failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive) standings_->judged(token, address, admitted);
    if (failure) std::rethrow_exception(failure);
    co_return done;
}

void MainLanHost::acceptFailed(int error) {
    if (!server_) return;
    const auto kind = static_cast<QAbstractSocket::SocketError>(error);
    // A terminal that reset before it was taken: a churn does that all the
    // time, and must not keep the next terminal waiting.
    if (kind == QAbstractSocket::NetworkError) {
        server_->resumeAccepting();
        return;
    }
    // Out of descriptors or memory: the server paused itself, and accepting goes on shortly.
    if (kind == QAbstractSocket::SocketResourceError || kind == QAbstractSocket::TemporaryError) {
        resume_ = parts_.scheduler.once(kAcceptPause, [this] {
            if (server_) server_->resumeAccepting();
        });
        return;
    }
    // The listening socket itself failed: no terminal can connect any more.
    const std::string reason = server_->errorString().toStdString();
    server_->refuseWaiting();
    server_->close();
    if (parts_.stopped) parts_.stopped(std::make_exception_ptr(StateError("LAN service stopped: " + reason)));
}

class MainLanHost::LargeBodyTurn {
public:
    LargeBodyTurn(QPointer<MainLanHost> host, std::string token) : host_(std::move(host)), token_(std::move(token)) {}
    LargeBodyTurn(const LargeBodyTurn&) = delete;
    LargeBodyTurn& operator=(const LargeBodyTurn&) = delete;
    ~LargeBodyTurn() {
        if (host_) host_->largeBodyDone(token_);
    }

private:
    QPointer<MainLanHost> host_;
    std::string token_;
};

QFuture<void> MainLanHost::largeBodyTurn(const std::string& token) {
    auto turn = std::make_shared<QPromise<void>>();
    turn->start();
    std::deque<std::shared_ptr<QPromise<void>>>& waiting = largeBodies_[token];
    waiting.push_back(turn);
    if (waiting.size() == 1) turn->finish();
    return turn->future();
}

void MainLanHost::largeBodyDone(const std::string& token) {
    const auto found = largeBodies_.find(token);
    if (found == largeBodies_.end()) return;
    found->second.pop_front();
    if (found->second.empty()) {
        largeBodies_.erase(found);
    } else {
        found->second.front()->finish();
    }
}

QCoro::Task<void> MainLanHost::serve(QPointer<Connection> connection, LanRequestHead head) {
    const bool keepAlive = head.keepAlive;
    QCoro::Task<Answer> answering = answer(connection, std::move(head));
    const Answer done = co_await std::move(answering);
    if (connection) connection->write(done.status, done.body.text, keepAlive);
}

MainLanHost::Body::Body(const Json& json) : text(WireJson::javascript(json)) {}

MainLanHost::Body MainLanHost::Body::written(std::string text) {
    Body body;
    body.text = std::move(text);
    return body;
}

QCoro::Task<MainLanHost::Answer> MainLanHost::answer(QPointer<Connection> connection, LanRequestHead head) {
    Answer answer;
    try {
        QCoro::Task<Body> routing = route(connection, std::move(head));
        Body body = co_await std::move(routing);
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

QCoro::Task<Json> MainLanHost::body(QPointer<Connection> connection, LanRequestHead head, std::size_t limit) {
    if (!isJsonContentType(head.header("content-type"))) {
        throw LanProblem(415, "JSON_REQUIRED", "application/json required");
    }
    if (head.contentLength > limit) throw LanProblem(413, "TOO_LARGE", "Request body too large");
    if (!connection) throw TerminalGone("Terminal went away");
    QFuture<void> arrived = connection->awaitBody();
    co_await arrived;
    if (!connection || !arrived.isFinished() || arrived.isCanceled()) throw TerminalGone("Terminal went away");
    std::string bytes = connection->takeBody();
    if (bytes.size() <= kInlineBodyBytes) co_return jsonObjectBody(bytes);
    // A large body would hold every terminal's requests for as long as it takes to parse.
    QFuture<std::pair<Json, std::exception_ptr>> parsing =
        QtConcurrent::run(parsing_.get(), [bytes = std::move(bytes)]() -> std::pair<Json, std::exception_ptr> {
            try {
                return {jsonObjectBody(bytes), nullptr};
            } catch (...) {
                return {Json(), std::current_exception()};
            }
        });
    std::pair<Json, std::exception_ptr> parsed = co_await parsing;
    // A host closed meanwhile took its connections with it: nothing of it may be touched now.
    if (!connection) throw TerminalGone("Terminal went away");
    if (parsed.second) std::rethrow_exception(parsed.second);
    co_return std::move(parsed.first);
}

QCoro::Task<MainLanHost::Body> MainLanHost::route(QPointer<Connection> connection, LanRequestHead head) {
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
        QCoro::Task<Json> reading = body(connection, head, kMaxPairingBodyBytes);
        Json request = co_await std::move(reading);
        const std::optional<std::string> address = connection ? connection->remoteAddress() : std::nullopt;
        // Its answer is the session: the terminal keeps its connection until it is written.
        if (connection) connection->awaitPairing();
        QCoro::Task<Json> checking = pairing->pair(std::move(request), address);
        Json paired = co_await std::move(checking);
        const auto terminal = paired.find("terminal_id");
        if (alive && terminal != paired.end() && terminal->is_string()) {
            sessions.noteDevice(terminal->get<std::string>(), LanDevice::fromHeaders(head.headers));
            if (connection) {
                const std::string token = paired.at("token").get<std::string>();
                showed(*connection, token);
                standings_->judged(token, connection->peer(), true);
            }
        }
        co_return paired;
    }

    const std::optional<std::string> authorization = head.header("authorization");
    if (!authorization || authorization->rfind("Bearer ", 0) != 0) {
        throw LanProblem(401, "SESSION_REQUIRED", "Child session required");
    }
    const std::string token = authorization->substr(7);
    const std::optional<LanChild> found = sessions.authenticate(token);
    if (connection) showed(*connection, found ? std::optional<std::string>(token) : std::nullopt);
    if (!found) throw LanProblem(401, "SESSION_INVALID", "Unknown or revoked session");
    // Read, parsed and worked on one at a time for each session: a device sending large bodies on many
    // connections holds the host's thread no longer than one of them does.
    std::optional<LargeBodyTurn> turn;
    if (head.contentLength > kInlineBodyBytes) {
        QFuture<void> waited = largeBodyTurn(token);
        co_await waited;
        turn.emplace(alive, token);
        if (!alive || !connection) throw TerminalGone("Terminal went away");
    }
    const LanChild child = *found;
    sessions.noteDevice(child.terminalId, LanDevice::fromHeaders(head.headers));
    // Only a connection holding one of the session's places, and no copy elsewhere while the till is still
    // connected at its address, moves the address the session is known at.
    const std::optional<std::string> peer = connection && movesKnownAddress(*connection, token)
                                                ? std::optional<std::string>(connection->peer())
                                                : std::nullopt;

    if (method == "GET" && segmentsAre(route, {"view"})) {
        const std::optional<std::string> orderId = target.parameter("order_id");
        if (orderId && !isLowerUuidText(*orderId)) throw LanProblem(400, "INVALID_ID", "Order id must be a UUID");
        QCoro::Task<std::string> viewing =
            judged(token, peer, counter->view(child, orderId, target.parameter(lan_view_choices::kVersion)));
        std::string view = co_await std::move(viewing);
        co_return Body::written(std::move(view));
    }
    if (method == "GET" && segmentsAre(route, {"catalogue"})) {
        const std::optional<std::string> text = target.parameter("q");
        const std::size_t length = text ? utf16Length(*text) : 0;
        if (length < 2 || length > 100) {
            throw LanProblem(400, "INVALID_QUERY", "Search text must be 2 to 100 characters");
        }
        QCoro::Task<Json> searching = judged(token, peer, counter->catalogue(child, *text));
        Json hits = co_await std::move(searching);
        co_return hits;
    }
    if (method == "GET" && (segmentsAre(route, {"alternatives"}) || segmentsAre(route, {"product-medical"}))) {
        const std::string productId = lowerAscii(target.parameter("product_id").value_or(""));
        if (!isLowerUuidText(productId)) throw LanProblem(400, "INVALID_ID", "Product id must be a UUID");
        QCoro::Task<Json> asking = judged(token, peer,
                                          route[0] == "alternatives" ? counter->alternatives(child, productId)
                                                                     : counter->productMedical(child, productId));
        Json card = co_await std::move(asking);
        co_return card;
    }
    if (route.size() == 2 && route[0] == "customers" && (method == "GET" || method == "PATCH")) {
        if (method == "GET") {
            QCoro::Task<Json> reading = judged(token, peer, counter->readCustomer(child, route[1]));
            Json customer = co_await std::move(reading);
            co_return customer;
        }
        QCoro::Task<Json> reading = body(connection, head);
        Json change = co_await std::move(reading);
        QCoro::Task<Json> changing = judged(token, peer, counter->changeCustomer(child, route[1], std::move(change)));
        Json changed = co_await std::move(changing);
        co_return changed;
    }
    if (method == "POST" && (segmentsAre(route, {"customers"}) || segmentsAre(route, {"actions"}))) {
        QCoro::Task<Json> reading = body(connection, head);
        Json request = co_await std::move(reading);
        QCoro::Task<Json> working = judged(token, peer,
                                           route[0] == "customers" ? counter->addCustomer(child, std::move(request))
                                                                   : counter->prepare(child, std::move(request)));
        Json done = co_await std::move(working);
        co_return done;
    }
    if ((route.size() == 2 || route.size() == 3) && route[0] == "actions" && isLowerUuidText(route[1])) {
        std::optional<QCoro::Task<Json>> working;
        if (method == "GET" && route.size() == 2) working.emplace(counter->action(child, route[1]));
        if (method == "POST" && route.size() == 3 && route[2] == "execute") working.emplace(counter->execute(child, route[1]));
        if (method == "POST" && route.size() == 3 && route[2] == "cancel") working.emplace(counter->cancel(child, route[1]));
        if (working) {
            QCoro::Task<Json> judging = judged(token, peer, std::move(*working));
            Json done = co_await std::move(judging);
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
