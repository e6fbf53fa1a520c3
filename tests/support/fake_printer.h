#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QTcpServer>

#include <vector>

class QTcpSocket;

namespace tovera::test {

// A network receipt printer on 127.0.0.1: it takes every byte of each
// connection and keeps them as one job once the sender has closed it.
class FakePrinter : public QObject {
    Q_OBJECT
public:
    // On `port`, or on a free one for 0. With `stalled`, nothing is read, so
    // a sender's writes back up until it gives up.
    explicit FakePrinter(quint16 port = 0, bool stalled = false, QObject* parent = nullptr);

    quint16 port() const { return server_.serverPort(); }
    // "127.0.0.1:<port>".
    QString address() const;
    const std::vector<QByteArray>& jobs() const noexcept { return jobs_; }
    int connections() const noexcept { return connections_; }

    // The page an ESC/POS stream of ESC @, GS v 0 bands, ESC d 4 and GS V 66 0
    // prints, black dots as 1; a null image when the stream is not that.
    static QImage printedPage(const QByteArray& stream);

signals:
    void jobReceived();

private:
    void take(QTcpSocket* socket);

    QTcpServer server_;
    bool stalled_;
    std::vector<QByteArray> jobs_;
    int connections_ = 0;
};

}  // namespace tovera::test
