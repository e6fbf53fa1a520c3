#pragma once

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>

#include <optional>

namespace tovera::test {

// The TLS setting of a child that trusts its parent's fake cloud by the
// authority file the parent wrote; none when the file cannot be read.
inline std::optional<QSslConfiguration> trustingParent(const char* authorityFile) {
    QFile authority(QString::fromLocal8Bit(authorityFile));
    if (!authority.open(QIODevice::ReadOnly)) return std::nullopt;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(QSslCertificate::fromData(authority.readAll()));
    return tls;
}

}  // namespace tovera::test
