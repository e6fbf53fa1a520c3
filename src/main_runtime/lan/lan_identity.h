#pragma once

#include <QSslConfiguration>

#include <string>

#include "platform/clock.h"
#include "protocol/core/json.h"

namespace tovera {

// The Main's TLS identity on the branch network: a self-signed P-256
// certificate valid for ten years and its key, both PEM. Terminals pin the
// fingerprint, so no authority is involved. The stored form holds the key in
// the clear: its keeper puts it in secure storage.
class LanIdentity {
public:
    static constexpr const char* kCommonName = "Tovera Main";

    // A new key pair from the system's secure random source and a certificate
    // from `clock`'s moment to midnight UTC of the same day ten years on.
    static LanIdentity generate(const Clock& clock);
    // The stored form, checked: FormatException "Stored Main certificate is
    // incomplete", "... differs", "Stored Main key is unreadable" or "... does not match".
    static LanIdentity restore(const Json& json);

    const std::string& certificate() const noexcept { return certificate_; }
    const std::string& privateKey() const noexcept { return privateKey_; }
    // Lower-case hex SHA-256 of the certificate's DER bytes.
    const std::string& fingerprint() const noexcept { return fingerprint_; }

    // {"certificate", "private_key", "fingerprint"}.
    Json toJson() const;
    // The server side of the LAN service: this certificate and key, no trusted roots, no client certificate,
    // and key exchange only on curves whose handshakes cost the Main little, so a crowd's cannot hold it.
    QSslConfiguration securityContext() const;

private:
    LanIdentity(std::string certificate, std::string privateKey, std::string fingerprint)
        : certificate_(std::move(certificate)), privateKey_(std::move(privateKey)), fingerprint_(std::move(fingerprint)) {}

    std::string certificate_;
    std::string privateKey_;
    std::string fingerprint_;
};

}  // namespace tovera
