#pragma once

#include <QUrl>

#include <string>

#include "support/fake_cloud.h"
#include "support/test_certificates.h"

namespace tovera::test {

// A Main's LAN service as a terminal meets it: HTTPS on 127.0.0.1 with a
// self-signed certificate of its own, scripted like the fake cloud, whose
// HTTP plumbing it shares. The certificate can be swapped for a new one.
class FakeMain {
public:
    FakeMain();

    QUrl origin() const { return QUrl(QString::fromStdString(server_.origin())); }
    // Lower-case hex SHA-256 of the served certificate's DER bytes.
    std::string fingerprint() const;
    // A new certificate from the next connection on; open connections drop.
    void swapCertificate();

    FakeCloud& server() { return server_; }
    const RecordedRequest& request(std::size_t index) const { return server_.request(index); }
    std::size_t requestCount() const { return server_.requests().size(); }
    void answer(FakeAnswer answer) { server_.answer(std::move(answer)); }
    // The Main's refusal object {"status", "code", "detail"}.
    void refuse(int status, const std::string& code, const std::string& detail);

private:
    FakeCloud server_;
    SelfSignedTls identity_;
};

}  // namespace tovera::test
