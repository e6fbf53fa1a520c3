/*
 * Listens on the loopback address, collects the bytes of each connection until it closes and turns
 * such a byte stream back into a picture. Received bytes gather in a buffer per connection and
 * move to the job list on disconnect, followed by the signal, so a listener already finds the job
 * there. Decoding is static and needs no printer object.
 */
#include "support/fake_printer.h"

#include <QTcpSocket>

#include <memory>

namespace tovera::test {

FakePrinter::FakePrinter(quint16 port, bool stalled, QObject* parent) : QObject(parent), stalled_(stalled) {
    server_.listen(QHostAddress::LocalHost, port);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) take(socket);
    });
}

QString FakePrinter::address() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }

void FakePrinter::take(QTcpSocket* socket) {
    ++connections_;
    socket->setParent(this);
    if (stalled_) {
        // Qt then buffers at most one byte, so the system's socket buffers fill up and the
        // sender's writes stop moving.
        socket->setReadBufferSize(1);
        return;
    }
    // Shared by both lambdas, so the buffer lives as long as the socket's connections do.
    auto received = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, socket, [socket, received] { received->append(socket->readAll()); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket, received] {
        received->append(socket->readAll());
        jobs_.push_back(*received);
        socket->deleteLater();
        emit jobReceived();
    });
}

QImage FakePrinter::printedPage(const QByteArray& stream) {
    const auto byte = [&stream](qsizetype at) { return static_cast<unsigned char>(stream.at(at)); };
    if (stream.size() < 9 || byte(0) != 27 || byte(1) != 64) return {};
    std::vector<QByteArray> bands;
    int rowBytes = -1;
    int height = 0;
    qsizetype at = 2;
    while (at + 8 <= stream.size() && byte(at) == 29 && byte(at + 1) == 118 && byte(at + 2) == 48 && byte(at + 3) == 0) {
        // Sizes are low byte first: 48 and 0 give 48 bytes, a row of 384 dots.
        const int size = byte(at + 4) | byte(at + 5) << 8;
        const int rows = byte(at + 6) | byte(at + 7) << 8;
        // Bands must share one width, and the data must fit before mid() could cut it short.
        if ((rowBytes != -1 && size != rowBytes) || at + 8 + qsizetype(size) * rows > stream.size()) return {};
        rowBytes = size;
        height += rows;
        bands.push_back(stream.mid(at + 8, qsizetype(size) * rows));
        at += 8 + qsizetype(size) * rows;
    }
    if (rowBytes <= 0 || stream.mid(at) != QByteArray("\x1b\x64\x04\x1d\x56\x42\x00", 7)) return {};
    QImage page(rowBytes * 8, height, QImage::Format_Mono);
    page.setColor(0, qRgb(255, 255, 255));
    page.setColor(1, qRgb(0, 0, 0));
    int y = 0;
    for (const QByteArray& band : bands) {
        for (int row = 0; row < band.size() / rowBytes; ++row, ++y) {
            for (int x = 0; x < rowBytes * 8; ++x) {
                const auto bits = static_cast<unsigned char>(band.at(qsizetype(row) * rowBytes + (x >> 3)));
                // The highest bit is the leftmost dot: x = 10 reads byte 1 with mask 32.
                page.setPixel(x, y, (bits & (128 >> (x & 7))) != 0 ? 1 : 0);
            }
        }
    }
    return page;
}

}  // namespace tovera::test
