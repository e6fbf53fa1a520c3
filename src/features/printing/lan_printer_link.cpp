/*
 * Sends print jobs to a network printer over a plain TCP connection, without blocking the event
 * loop. send parses the address, then goes through connecting, writing, flushing and closing in
 * that order, and each waiting stage awaits a SocketWait with its own time limit. A SocketWait
 * turns a socket signal, a socket error or a timer into one result, true or false, and send turns
 * false into the NETWORK_FAILED failure.
 */
#include "features/printing/lan_printer_link.h"

#include <QRegularExpression>
#include <QTcpSocket>

#include <coroutine>
#include <functional>
#include <memory>

#include "platform/scheduler.h"

namespace tovera {
namespace {

// Waits until `done` holds, checked at each `signal` of the socket, or until
// the socket fails or `limit` passes. Resumes its coroutine from the event
// loop, never from inside the socket's or the timer's own call. Copies share
// one wait.
class SocketWait {
public:
    template <typename Signal>
    SocketWait(QTcpSocket& socket, Signal signal, std::function<bool()> done, Scheduler& scheduler,
               std::chrono::microseconds limit)
        : state_(std::make_shared<State>(socket, std::move(done))) {
        // Nothing is connected until the coroutine suspends. The state is passed in rather than
        // captured, and the callbacks hold it weakly; a strong reference stored inside the state
        // would keep it alive forever.
        state_->start = [&socket, signal, &scheduler, limit](const std::shared_ptr<State>& state) {
            const std::weak_ptr<State> weak = state;
            state->connections.push_back(QObject::connect(&socket, signal, &socket, [weak] {
                if (const auto live = weak.lock(); live && live->done()) live->settle(true);
            }));
            state->connections.push_back(QObject::connect(&socket, &QAbstractSocket::errorOccurred, &socket,
                                                          [weak](QAbstractSocket::SocketError) {
                                                              // An error that arrives when the condition already
                                                              // holds still counts as reached.
                                                              if (const auto live = weak.lock()) live->settle(live->done());
                                                          }));
            state->timer = scheduler.once(limit, [weak] {
                if (const auto live = weak.lock()) live->settle(false);
            });
        };
    }

    // A condition that already holds skips the suspension, and with it the signals and the timer.
    bool await_ready() const { return state_->done(); }
    void await_suspend(std::coroutine_handle<> waiting) {
        // The handle must be stored before the callbacks are set up, since settle copies it to
        // resume the coroutine.
        state_->waiting = waiting;
        state_->start(state_);
    }
    // The resumption is queued, so the socket may have changed since settle ran; the condition is
    // therefore checked again. The failed flag keeps a timeout a failure even if the condition
    // came true in the meantime.
    bool await_resume() const { return state_->done() && !state_->failed; }

private:
    struct State {
        State(QTcpSocket& socket, std::function<bool()> done) : socket(socket), done(std::move(done)) {}
        // Removes the signal connections when the last copy goes, also when the wait never
        // settled.
        ~State() { disconnect(); }

        void disconnect() {
            for (const QMetaObject::Connection& connection : connections) QObject::disconnect(connection);
            connections.clear();
        }
        // The first caller decides the result. Later calls, such as the timer firing after
        // success, return at once, so the coroutine is resumed only once. The resume is queued on
        // the socket, which must therefore outlive the wait.
        void settle(bool reached) {
            if (settled) return;
            settled = true;
            failed = !reached;
            disconnect();
            QMetaObject::invokeMethod(&socket, [resume = waiting] { resume.resume(); }, Qt::QueuedConnection);
        }

        QTcpSocket& socket;
        std::function<bool()> done;
        std::function<void(const std::shared_ptr<State>&)> start;
        std::vector<QMetaObject::Connection> connections;
        std::unique_ptr<ScheduledTimer> timer;
        std::coroutine_handle<> waiting;
        bool settled = false;
        bool failed = false;
    };

    std::shared_ptr<State> state_;
};

PrinterFailure networkFailed() { return PrinterFailure(QStringLiteral("NETWORK_FAILED")); }

}  // namespace

// Splits "host" or "host:port" and uses port 9100 when none is given. The pattern admits up to
// five digits, so "printer:70000" matches and is turned down by the range check, as is port 0.
std::optional<std::pair<QString, quint16>> LanPrinterLink::parse(const QString& text) {
    static const QRegularExpression address(
        QRegularExpression::anchoredPattern(QStringLiteral("([A-Za-z0-9][A-Za-z0-9.\\-]*)(?::(\\d{1,5}))?")));
    const QRegularExpressionMatch match = address.match(text.trimmed());
    if (!match.hasMatch()) return std::nullopt;
    const int port = match.capturedLength(2) > 0 ? match.captured(2).toInt() : 9100;
    if (port < 1 || port > 65535) return std::nullopt;
    return std::pair{match.captured(1), static_cast<quint16>(port)};
}

// Network printers are not searched for: the list is empty and no failure is raised, so a merged
// search gets nothing from this link.
QCoro::Task<std::vector<PrinterChoice>> LanPrinterLink::paired() { co_return std::vector<PrinterChoice>{}; }

QCoro::Task<void> LanPrinterLink::send(PrinterChoice choice, QByteArray bytes) {
    const auto target = parse(choice.address);
    if (!target) throw PrinterFailure(QStringLiteral("BAD_ADDRESS"));
    const auto socket = std::make_unique<QTcpSocket>();
    // Declared after the socket and so destroyed before it, this guard aborts the connection on
    // every way out, including the throws below.
    struct AbortAtEnd {
        QTcpSocket& socket;
        ~AbortAtEnd() { socket.abort(); }
    } const abortAtEnd{*socket};

    QTcpSocket& connection = *socket;
    connection.connectToHost(target->first, target->second);
    {
        SocketWait connecting(connection, &QAbstractSocket::connected,
                              [&connection] { return connection.state() == QAbstractSocket::ConnectedState; },
                              scheduler_, timeout_);
        if (!co_await connecting) throw networkFailed();
    }
    if (connection.write(bytes) != bytes.size()) throw networkFailed();
    {
        // bytesWritten can come several times for one job, so the wait ends only when the socket's
        // buffer is empty. This stage gets three times the normal limit.
        SocketWait flushing(connection, &QIODevice::bytesWritten, [&connection] { return connection.bytesToWrite() == 0; },
                            scheduler_, 3 * timeout_);
        if (!co_await flushing) throw networkFailed();
    }
    // Closing starts only after the flush, and send succeeds only once the socket is unconnected.
    // Success means the bytes left the socket, not that the page was printed.
    connection.disconnectFromHost();
    SocketWait closing(connection, &QAbstractSocket::disconnected,
                       [&connection] { return connection.state() == QAbstractSocket::UnconnectedState; }, scheduler_,
                       timeout_);
    if (!co_await closing) throw networkFailed();
}

}  // namespace tovera
