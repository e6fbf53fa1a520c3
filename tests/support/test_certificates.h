#pragma once

#include <QSslCertificate>
#include <QSslKey>

namespace tovera::test {

// A certificate authority made for one test run and a server certificate for
// 127.0.0.1 that it signed, both P-256, made with OpenSSL.
struct TestTlsIdentity {
    QSslCertificate authority;
    QSslCertificate leaf;
    QSslKey leafKey;
};

TestTlsIdentity makeLocalTlsIdentity();

// A certificate for 127.0.0.1 that signs itself, as a Main makes its own.
struct SelfSignedTls {
    QSslCertificate certificate;
    QSslKey key;
};

SelfSignedTls makeSelfSignedTls();

}  // namespace tovera::test
