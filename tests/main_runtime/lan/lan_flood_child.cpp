// A second process that treats the Main's LAN host as a hostile computer on
// the shop's network would, for the host's connection-rules test. It takes
// one command per line on standard input and answers on standard output:
//
//   tovera_lan_flood_child <port> <source address>
//       prints "open", then for each command:
//   silent <n>   opens n connections that never start TLS; "silent <n>" once
//                each has connected or been refused
//   pipeline <n> ends those, opens a TLS connection and sends n status
//                requests on it without ever reading an answer; "pipelining"
//   trickle      ends that, opens a TLS connection and sends the first byte
//                of a request; "trickling"
//   byte         sends the trickling request's next byte; "sent"
// and "dropped" once the host ends the trickling connection.

#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QSocketNotifier>
#include <QSslSocket>
#include <QTcpSocket>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

void tell(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

const std::string kStatus = "GET /local/v1/status HTTP/1.1\r\nhost: main\r\n\r\n";

class Flood final : public QObject {
public:
    Flood(quint16 port, QHostAddress source) : port_(port), source_(std::move(source)) {}

    void run(const QByteArray& line) {
        const QList<QByteArray> words = line.trimmed().split(' ');
        const int count = words.size() > 1 ? words[1].toInt() : 0;
        if (words[0] == "silent") silent(count);
        if (words[0] == "pipeline") pipeline(count);
        if (words[0] == "trickle") trickle();
        if (words[0] == "byte") nextByte();
    }

private:
    template <typename Socket>
    Socket* bound() {
        auto* socket = new Socket(this);
        socket->bind(source_);
        return socket;
    }

    QSslSocket* encrypted(qint64 readBuffer = 0) {
        auto* socket = bound<QSslSocket>();
        if (readBuffer > 0) {
            socket->setReadBufferSize(readBuffer);
            socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, QVariant(readBuffer));
        }
        socket->setPeerVerifyMode(QSslSocket::VerifyNone);
        socket->connectToHostEncrypted(QStringLiteral("127.0.0.1"), port_);
        return socket;
    }

    void silent(int count) {
        for (int n = 0; n < count; ++n) {
            QTcpSocket* socket = bound<QTcpSocket>();
            // A refused connection connects first and is then closed: it counts once.
            auto counted = std::make_shared<bool>(false);
            const auto settle = [this, count, counted] {
                if (!std::exchange(*counted, true)) settled(count);
            };
            connect(socket, &QTcpSocket::connected, this, settle);
            connect(socket, &QTcpSocket::errorOccurred, this, settle);
            socket->connectToHost(QHostAddress(QHostAddress::LocalHost), port_);
            silent_.push_back(socket);
        }
    }

    void settled(int count) {
        if (++settled_ == count) tell("silent " + std::to_string(count));
    }

    void pipeline(int count) {
        for (QTcpSocket* socket : silent_) socket->abort();
        // Reads no answer: neither this process nor its network buffers take more than a few bytes of them.
        pipelining_ = encrypted(4096);
        connect(pipelining_, &QSslSocket::encrypted, this, [this, count] {
            std::string requests;
            requests.reserve(kStatus.size() * static_cast<std::size_t>(count));
            for (int n = 0; n < count; ++n) requests += kStatus;
            pipelining_->write(requests.data(), static_cast<qint64>(requests.size()));
            tell("pipelining");
        });
    }

    void trickle() {
        if (pipelining_) pipelining_->abort();
        trickling_ = encrypted();
        connect(trickling_, &QSslSocket::encrypted, this, [this] {
            nextByte();
            tell("trickling");
        });
        connect(trickling_, &QSslSocket::disconnected, this, [] { tell("dropped"); });
    }

    void nextByte() {
        trickling_->write(kStatus.data() + sent_++, 1);
        if (sent_ > 1) tell("sent");
    }

    quint16 port_;
    QHostAddress source_;
    std::vector<QTcpSocket*> silent_;
    int settled_ = 0;
    QSslSocket* pipelining_ = nullptr;
    QSslSocket* trickling_ = nullptr;
    std::size_t sent_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 3) return 64;
    Flood flood(static_cast<quint16>(QByteArray(argv[1]).toUInt()), QHostAddress(QString::fromLatin1(argv[2])));
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly | QIODevice::Unbuffered)) return 1;
    QSocketNotifier commands(0, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, [&] {
        const QByteArray line = input.readLine();
        if (line.isEmpty()) {
            application.quit();
            return;
        }
        flood.run(line);
    });
    tell("open");
    return application.exec();
}
