/*
 * Speaks HTTP over one TLS socket that stays open from call to call. Bytes read past one answer
 * wait in received_ for the next, so answers have to be taken in the order their requests were
 * sent.
 */
#pragma once

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QSslSocket>

#include <chrono>
#include <string>
#include <string_view>

#include "support/event_loop_wait.h"

namespace tovera::test {

// A till's own kept-alive connection from a source address of its own. Each
// wait gives up after `bound`, counting as a dropped connection.
class TillConnection {
public:
    TillConnection(const QString& source, quint16 port, std::chrono::milliseconds bound = kHangBound)
        : bound_(bound) {
        // Binding has to come before connecting, or the system picks the source address itself.
        socket_.bind(QHostAddress(source));
        socket_.setPeerVerifyMode(QSslSocket::VerifyNone);
        socket_.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
        // A refused connection ends this wait too, so a test that expects to be let in asks
        // connected() next.
        EXPECT_TRUE(waitUntil([&] { return socket_.isEncrypted() || !connected(); }, bound_));
    }

    bool connected() const { return socket_.state() != QAbstractSocket::UnconnectedState; }
    void send(const std::string& request) { socket_.write(request.data(), static_cast<qint64>(request.size())); }
    // "<status> <body>" of the next answer; empty once the host dropped the connection.
    std::string answer() {
        std::size_t end = std::string::npos;
        std::size_t length = 0;
        const bool whole = waitUntil(
            [&] {
                received_ += socket_.readAll().toStdString();
                end = received_.find("\r\n\r\n");
                if (end == std::string::npos) return !connected();
                const std::size_t field = received_.find("content-length: ");
                // A field found past the head belongs to a body or a later answer, and npos is
                // never below end; both give length 0. The 16 skips "content-length: ", matched in
                // lower case.
                length = field < end ? std::stoul(received_.substr(field + 16)) : 0;
                return received_.size() >= end + 4 + length || !connected();
            },
            bound_);
        // An answer that arrived whole is returned even if the host closed right after it.
        if (!whole || end == std::string::npos || received_.size() < end + 4 + length) return {};
        const std::string status = received_.substr(std::string_view("HTTP/1.1 ").size(), 3);
        const std::string body = received_.substr(end + 4, length);
        received_.erase(0, end + 4 + length);
        return status + " " + body;
    }
    std::string ask(const std::string& verb, const std::string& path, const std::string& bearer = {}) {
        send(verb + " " + path + " HTTP/1.1\r\n" + (bearer.empty() ? "" : "authorization: Bearer " + bearer + "\r\n") +
             "\r\n");
        return answer();
    }

private:
    std::chrono::milliseconds bound_;
    QSslSocket socket_;
    std::string received_;
};

}  // namespace tovera::test
