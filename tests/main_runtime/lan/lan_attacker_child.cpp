// A hostile device on the shop's network, for the LAN host's promises suite.
// Each process attacks from the loopback source addresses it is given until
// its standard input closes, so the suite decides how long an attack lasts,
// and prints one line when it has started and one when it is done:
//
//   tovera_lan_attacker <port> churn <plain|tls> <per second> <address>...
//       opens connections at that rate, each closed 250 ms later; "tls" sends
//       a ClientHello and never finishes the handshake. "churning", then
//       "churned <opened>".
//   tovera_lan_attacker <port> silent <count> <address>...
//       holds that many connections that never start TLS. "holding", then
//       "done".
//   tovera_lan_attacker <port> copies <count> <token> <address>...
//       holds that many TLS connections, each showing the token on a view
//       every 100 ms, opening a new one when the host drops it. "holding"
//       once each has shown it once, then "done".
//   tovera_lan_attacker <port> proofs <address>...
//       sends wrong pairing proofs, 16 at a time, each on a connection of its
//       own from the next address. "proving", then "proved <answers>".
//   tovera_lan_attacker <port> crowd <tls|answered> <per second> <address>...
//       one connection per address, opened again when the host drops it, at
//       most that many openings a second: "tls" sends a ClientHello and never
//       finishes, "answered" asks the status once and holds the connection.
//       "crowding", then "crowded <opened>".
//   tovera_lan_attacker <port> fresh <per second> <address>...
//       the status on a fresh connection each time, closed once answered,
//       from each address in turn. "asking", then "asked <answers>".
//   tovera_lan_attacker <port> bodies <count> <token> <address>
//       that many connections, each posting a 1 MB action body with the
//       token again as soon as it is answered. "posting", then "posted <answers>".

#include <QCoreApplication>
#include <QHostAddress>
#include <QSocketNotifier>
#include <QSslSocket>
#include <QTimer>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <functional>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

void tell(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

std::string randomHex(std::size_t bytes) {
    std::vector<unsigned char> random(bytes);
    RAND_bytes(random.data(), static_cast<int>(bytes));
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char byte : random) {
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

// The suite ends an attack by closing the attacker's standard input.
bool inputClosed() {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (::poll(&input, 1, 0) <= 0) return false;
    char byte = 0;
    return ::read(STDIN_FILENO, &byte, 1) <= 0;
}

// A raw connection to the host from `source`, under way: a process can open thousands a second this way.
int connectFrom(const std::string& source, quint16 port, int flags = SOCK_NONBLOCK) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | flags, 0);
    if (fd < 0) return fd;
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, source.c_str(), &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from);
    ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
    return fd;
}

// A raw connection that may greet the host with a ClientHello and never finish the handshake.
struct RawConnection {
    int fd = -1;
    SSL* ssl = nullptr;
    bool greeted = false;

    // Sends the ClientHello once the connection is up, and never goes on.
    void greet() {
        if (!ssl || greeted) return;
        const int done = SSL_connect(ssl);
        if (done == 1 || SSL_get_error(ssl, done) != SSL_ERROR_WANT_WRITE) greeted = true;
    }
    void close() {
        if (ssl) SSL_free(ssl);
        if (fd >= 0) ::close(fd);
        *this = RawConnection{};
    }
};

// Raw connections of one attack, with or without the start of TLS, checking nothing of the host.
class RawConnections {
public:
    RawConnections(quint16 port, bool tls) : port_(port), tls_(tls) {
        context_ = SSL_CTX_new(TLS_client_method());
        SSL_CTX_set_verify(context_, SSL_VERIFY_NONE, nullptr);
    }
    ~RawConnections() { SSL_CTX_free(context_); }
    RawConnections(const RawConnections&) = delete;
    RawConnections& operator=(const RawConnections&) = delete;

    RawConnection open(const std::string& source) const {
        RawConnection opened{connectFrom(source, port_)};
        if (opened.fd >= 0 && tls_) {
            opened.ssl = SSL_new(context_);
            SSL_set_fd(opened.ssl, opened.fd);
        }
        return opened;
    }

private:
    quint16 port_;
    bool tls_;
    SSL_CTX* context_;
};

// Runs `turn` every millisecond, with the openings the rate allows so far, until standard input closes.
void paceUntilInputCloses(double perSecond, const std::function<void(double allowed)>& turn) {
    const Clock::time_point start = Clock::now();
    while (!inputClosed()) {
        turn(perSecond * std::chrono::duration<double>(Clock::now() - start).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Connections opened at a steady rate and left after a moment.
class Churn {
public:
    Churn(quint16 port, bool tls, double perSecond, std::vector<std::string> sources)
        : connections_(port, tls), perSecond_(perSecond), sources_(std::move(sources)) {}
    ~Churn() {
        for (Open& open : open_) open.connection.close();
    }

    std::size_t run() {
        std::size_t opened = 0;
        paceUntilInputCloses(perSecond_, [&](double allowed) {
            while (static_cast<double>(opened) < allowed && open_.size() < kMostOpen) {
                open_.push_back({connections_.open(sources_[opened % sources_.size()]), Clock::now()});
                ++opened;
            }
            const Clock::time_point now = Clock::now();
            for (Open& open : open_) open.connection.greet();
            while (!open_.empty() && now - open_.front().opened > kHold) {
                open_.front().connection.close();
                open_.pop_front();
            }
        });
        return opened;
    }

private:
    static constexpr std::size_t kMostOpen = 600;
    static constexpr std::chrono::milliseconds kHold{250};

    struct Open {
        RawConnection connection;
        Clock::time_point opened;
    };

    RawConnections connections_;
    double perSecond_;
    std::vector<std::string> sources_;
    std::deque<Open> open_;
};

// One connection per address, each opened again once the host dropped it.
class RawCrowd {
public:
    RawCrowd(quint16 port, double perSecond, std::vector<std::string> sources)
        : connections_(port, true), perSecond_(perSecond), sources_(std::move(sources)), slots_(sources_.size()) {}
    ~RawCrowd() {
        for (RawConnection& slot : slots_) slot.close();
    }

    std::size_t run() {
        std::size_t opened = 0;
        paceUntilInputCloses(perSecond_, [&](double allowed) {
            for (std::size_t n = 0; n < slots_.size(); ++n) {
                RawConnection& slot = slots_[n];
                if (slot.fd >= 0 && gone(slot)) slot.close();
                if (slot.fd < 0 && static_cast<double>(opened) < allowed) {
                    slot = connections_.open(sources_[n]);
                    ++opened;
                }
                slot.greet();
            }
        });
        return opened;
    }

private:
    // The host closed it: what it sent is drained, and the end of the stream follows.
    static bool gone(const RawConnection& slot) {
        char bytes[4096];
        while (true) {
            const ssize_t got = ::recv(slot.fd, bytes, sizeof bytes, MSG_DONTWAIT);
            if (got > 0) continue;
            return got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINPROGRESS && errno != ENOTCONN);
        }
    }

    RawConnections connections_;
    double perSecond_;
    std::vector<std::string> sources_;
    std::vector<RawConnection> slots_;
};

// One TLS connection of the Qt-driven attacks, from a source address.
QSslSocket* encrypted(QObject* owner, const std::string& source, quint16 port) {
    auto* socket = new QSslSocket(owner);
    socket->bind(QHostAddress(QString::fromStdString(source)));
    socket->setPeerVerifyMode(QSslSocket::VerifyNone);
    socket->connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    return socket;
}

// Calls `gone` once the socket is disconnected or failed, whichever comes first, and deletes it later.
void whenGone(QSslSocket* socket, QObject* context, std::function<void()> gone) {
    const auto once = [socket, gone = std::move(gone), done = std::make_shared<bool>(false)] {
        if (std::exchange(*done, true)) return;
        socket->deleteLater();
        gone();
    };
    QObject::connect(socket, &QSslSocket::disconnected, context, once);
    QObject::connect(socket, &QSslSocket::errorOccurred, context, once);
}

// Shows a stolen token on many connections, as a till keeping its own would.
class Copies final : public QObject {
public:
    Copies(quint16 port, int count, std::string token, std::vector<std::string> sources)
        : port_(port), token_(std::move(token)), sources_(std::move(sources)), total_(count) {
        for (int n = 0; n < count; ++n) hold(sources_[static_cast<std::size_t>(n) % sources_.size()]);
    }

private:
    void hold(const std::string& source) {
        QSslSocket* socket = encrypted(this, source, port_);
        const auto show = [this, socket] {
            const std::string request = "GET /local/v1/view HTTP/1.1\r\nauthorization: Bearer " + token_ + "\r\n\r\n";
            socket->write(request.data(), static_cast<qint64>(request.size()));
        };
        // Once answered or dropped, it has had its try.
        const auto settled = [this, tried = std::make_shared<bool>(false)] {
            if (!std::exchange(*tried, true) && ++settled_ == total_) tell("holding");
        };
        connect(socket, &QSslSocket::encrypted, this, show);
        connect(socket, &QSslSocket::readyRead, this, [socket, show, settled] {
            socket->readAll();
            settled();
            QTimer::singleShot(100, socket, show);
        });
        whenGone(socket, this, [this, source, settled] {
            settled();
            QTimer::singleShot(50, this, [this, source] { hold(source); });
        });
    }

    quint16 port_;
    std::string token_;
    std::vector<std::string> sources_;
    int total_;
    int settled_ = 0;
};

// Wrong pairing proofs, as fast as the host answers them.
class Proofs final : public QObject {
public:
    Proofs(quint16 port, std::vector<std::string> sources) : port_(port), sources_(std::move(sources)) {
        for (int n = 0; n < kAtOnce; ++n) prove();
    }
    int answers() const noexcept { return answers_; }

private:
    static constexpr int kAtOnce = 16;

    void prove() {
        QSslSocket* socket = encrypted(this, sources_[next_++ % sources_.size()], port_);
        connect(socket, &QSslSocket::encrypted, this, [socket] {
            const std::string body = "{\"role\":\"SECONDARY\",\"nonce\":\"" + randomHex(16) + "\",\"proof\":\"" +
                                     randomHex(32) + "\"}";
            const std::string request = "POST /local/v1/pair HTTP/1.1\r\ncontent-type: application/json\r\n"
                                        "connection: close\r\ncontent-length: " +
                                        std::to_string(body.size()) + "\r\n\r\n" + body;
            socket->write(request.data(), static_cast<qint64>(request.size()));
        });
        connect(socket, &QSslSocket::readyRead, this, [this, socket] {
            if (socket->readAll().startsWith("HTTP/1.1 ")) ++answers_;
        });
        whenGone(socket, this, [this] { QTimer::singleShot(0, this, [this] { prove(); }); });
    }

    quint16 port_;
    std::vector<std::string> sources_;
    std::size_t next_ = 0;
    int answers_ = 0;
};

// Opens at most `perSecond` a second of what is asked, in the order asked.
class Paced final : public QObject {
public:
    Paced(double perSecond, std::function<void(std::size_t)> open) : perSecond_(perSecond), open_(std::move(open)) {
        started_ = Clock::now();
        connect(&ticks_, &QTimer::timeout, this, [this] { tick(); });
        ticks_.start(1);
    }
    void ask(std::size_t which) { waiting_.push_back(which); }
    std::size_t opened() const noexcept { return opened_; }

private:
    void tick() {
        const double allowed = perSecond_ * std::chrono::duration<double>(Clock::now() - started_).count();
        while (!waiting_.empty() && static_cast<double>(opened_) < allowed) {
            const std::size_t which = waiting_.front();
            waiting_.pop_front();
            ++opened_;
            open_(which);
        }
    }

    double perSecond_;
    std::function<void(std::size_t)> open_;
    Clock::time_point started_;
    QTimer ticks_;
    std::deque<std::size_t> waiting_;
    std::size_t opened_ = 0;
};

// Asks on a TLS connection from `source` and calls `done` once it is gone, answered or not.
void askOn(QObject* owner, const std::string& source, quint16 port, std::string request, bool close,
           std::function<void()> answered, std::function<void()> done) {
    QSslSocket* socket = encrypted(owner, source, port);
    QObject::connect(socket, &QSslSocket::encrypted, socket,
                     [socket, request] { socket->write(request.data(), static_cast<qint64>(request.size())); });
    QObject::connect(socket, &QSslSocket::readyRead, socket, [socket, answered, close] {
        if (!socket->readAll().startsWith("HTTP/1.1 ")) return;
        answered();
        if (close) socket->disconnectFromHost();
    });
    whenGone(socket, socket, std::move(done));
}

// Each address's one connection asks the status once and is held; a dropped one comes back.
class AnsweredCrowd final : public QObject {
public:
    AnsweredCrowd(quint16 port, double perSecond, std::vector<std::string> sources)
        : port_(port), sources_(std::move(sources)), paced_(perSecond, [this](std::size_t which) { open(which); }) {
        for (std::size_t n = 0; n < sources_.size(); ++n) paced_.ask(n);
    }
    std::size_t opened() const noexcept { return paced_.opened(); }

private:
    void open(std::size_t which) {
        askOn(this, sources_[which], port_, "GET /local/v1/status HTTP/1.1\r\n\r\n", false, [] {},
              [this, which] { paced_.ask(which); });
    }

    quint16 port_;
    std::vector<std::string> sources_;
    Paced paced_;
};

// The status on fresh connections, each closed once answered, from each address in turn.
class Fresh final : public QObject {
public:
    Fresh(quint16 port, double perSecond, std::vector<std::string> sources)
        : port_(port), sources_(std::move(sources)), paced_(perSecond, [this](std::size_t which) { open(which); }) {
        connect(&more_, &QTimer::timeout, this, [this] {
            while (inFlight_ + waiting_ < kMostInFlight) {
                paced_.ask(next_++ % sources_.size());
                ++waiting_;
            }
        });
        more_.start(1);
    }
    int answers() const noexcept { return answers_; }

private:
    static constexpr std::size_t kMostInFlight = 600;

    void open(std::size_t which) {
        --waiting_;
        ++inFlight_;
        askOn(this, sources_[which], port_, "GET /local/v1/status HTTP/1.1\r\nconnection: close\r\n\r\n", true,
              [this] { ++answers_; }, [this] { --inFlight_; });
    }

    quint16 port_;
    std::vector<std::string> sources_;
    Paced paced_;
    QTimer more_;
    std::size_t next_ = 0;
    std::size_t waiting_ = 0;
    std::size_t inFlight_ = 0;
    int answers_ = 0;
};

// A paired device posting 1 MB bodies on many connections, each again once answered.
class Bodies final : public QObject {
public:
    Bodies(quint16 port, int count, const std::string& token, std::string source)
        : port_(port), source_(std::move(source)) {
        // Many small objects in one list: parsing it is real work, and no object holds many members.
        std::string lines;
        while (lines.size() < 1'000'000) lines += R"({"product_id":"x","quantity":"1.000000"},)";
        lines.pop_back();
        const std::string body = R"({"kind":"EDIT","lines":[)" + lines + "]}";
        request_ = "POST /local/v1/actions HTTP/1.1\r\nauthorization: Bearer " + token +
                   "\r\ncontent-type: application/json\r\ncontent-length: " + std::to_string(body.size()) +
                   "\r\n\r\n" + body;
        for (int n = 0; n < count; ++n) hold();
    }
    int answers() const noexcept { return answers_; }

private:
    void hold() {
        QSslSocket* socket = encrypted(this, source_, port_);
        const auto post = [this, socket] { socket->write(request_.data(), static_cast<qint64>(request_.size())); };
        connect(socket, &QSslSocket::encrypted, this, post);
        connect(socket, &QSslSocket::readyRead, this, [this, socket, post] {
            if (!socket->readAll().startsWith("HTTP/1.1 ")) return;
            ++answers_;
            post();
        });
        whenGone(socket, this, [this] { QTimer::singleShot(50, this, [this] { hold(); }); });
    }

    quint16 port_;
    std::string source_;
    std::string request_;
    int answers_ = 0;
};

// Holds plain connections that never start TLS.
std::vector<int> silent(quint16 port, int count, const std::vector<std::string>& sources) {
    std::vector<int> held;
    for (int n = 0; n < count; ++n) held.push_back(connectFrom(sources[static_cast<std::size_t>(n) % sources.size()], port, 0));
    return held;
}

}  // namespace

int main(int argc, char** argv) {
    // Writing to a connection the host has already dropped must not end the attack.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication application(argc, argv);
    if (argc < 4) return 64;
    const auto port = static_cast<quint16>(std::stoi(argv[1]));
    const std::string mode = argv[2];
    const auto after = [&](int first) { return std::vector<std::string>(argv + first, argv + argc); };

    // The raw-socket attacks run their own loop.
    if (mode == "churn" && argc >= 6) {
        Churn churn(port, std::string(argv[3]) == "tls", std::stod(argv[4]), after(5));
        tell("churning");
        tell("churned " + std::to_string(churn.run()));
        return 0;
    }
    if (mode == "crowd" && argc >= 6 && std::string(argv[3]) == "tls") {
        RawCrowd crowd(port, std::stod(argv[4]), after(5));
        tell("crowding");
        tell("crowded " + std::to_string(crowd.run()));
        return 0;
    }
    // The Qt-driven attacks: the line they start with (none: they tell it themselves), then the event loop
    // until standard input closes, and the line they end with.
    const auto untilInputCloses = [&](const std::string& started, const std::function<std::string()>& ended) {
        if (!started.empty()) tell(started);
        QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(&input, &QSocketNotifier::activated, &application, [&] {
            if (!inputClosed()) return;
            input.setEnabled(false);
            tell(ended());
            application.quit();
        });
        return application.exec();
    };
    if (mode == "crowd" && argc >= 6) {
        AnsweredCrowd crowd(port, std::stod(argv[4]), after(5));
        return untilInputCloses("crowding", [&] { return "crowded " + std::to_string(crowd.opened()); });
    }
    if (mode == "fresh" && argc >= 5) {
        Fresh fresh(port, std::stod(argv[3]), after(4));
        return untilInputCloses("asking", [&] { return "asked " + std::to_string(fresh.answers()); });
    }
    if (mode == "bodies" && argc >= 6) {
        Bodies bodies(port, std::stoi(argv[3]), argv[4], argv[5]);
        return untilInputCloses("posting", [&] { return "posted " + std::to_string(bodies.answers()); });
    }
    if (mode == "proofs") {
        Proofs proofs(port, after(3));
        return untilInputCloses("proving", [&] { return "proved " + std::to_string(proofs.answers()); });
    }
    if (mode == "copies" && argc >= 6) {
        Copies copies(port, std::stoi(argv[3]), argv[4], after(5));
        return untilInputCloses("", [] { return std::string("done"); });
    }
    if (mode == "silent" && argc >= 5) {
        const std::vector<int> held = silent(port, std::stoi(argv[3]), after(4));
        return untilInputCloses("holding", [&] {
            for (const int fd : held) ::close(fd);
            return std::string("done");
        });
    }
    return 64;
}
