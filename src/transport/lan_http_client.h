#pragma once

#include <QNetworkAccessManager>
#include <QSslCertificate>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "transport/http_exchange.h"
#include "transport/transport_clock.h"

namespace tovera {

// Lower-case hexadecimal SHA-256 of the certificate's DER bytes.
std::string certificateFingerprint(const QSslCertificate& certificate);

// Which certificate the Main must present. No authority is trusted: the
// certificate itself is the Main's identity.
class CertificatePin {
public:
    // Only the certificate with this fingerprint.
    static CertificatePin exact(std::string fingerprint);
    // The first certificate seen is recorded; later ones must equal it.
    static CertificatePin firstSeen();

    bool accepts(const QSslCertificate& certificate);
    const std::optional<std::string>& fingerprint() const noexcept { return fingerprint_; }

private:
    CertificatePin(std::optional<std::string> fingerprint, bool recordFirst)
        : fingerprint_(std::move(fingerprint)), recordFirst_(recordFirst) {}

    std::optional<std::string> fingerprint_;
    bool recordFirst_;
};

struct LanRequest {
    std::string verb;
    QUrl url;
    HttpHeaders headers;
    std::optional<std::string> body;
};

struct LanAnswer {
    int status = 0;
    std::string body;
};

// The connection pool of a terminal's calls to its Main. Each exchange has
// three waits of `timeout` each: opening (connection and TLS), the answer's
// head, and its whole body. Under a pin the certificate is checked when the
// platform's verification refuses it and again once encrypted, before any
// request byte leaves. An answer's body is read up to the answer limit.
// Every failure is a MainLanDisconnected.
class LanHttpClient {
public:
    // The largest answer is the counter view, which carries every sellable
    // unit of the catalogue as a choice of about 416 bytes (bench/lan_view_bench):
    // room for 50,000 products sold by box and strip at 640 bytes a choice,
    // for longer names in both languages and more codes, and for the view's
    // customers and orders.
    static constexpr std::size_t kLargestViewChoices = 100'000;
    static constexpr std::size_t kChoiceBytes = 640;
    static constexpr std::size_t kAnswerLimit = kLargestViewChoices * kChoiceBytes + 16u * 1024u * 1024u;

    explicit LanHttpClient(std::shared_ptr<TransportClock> clock = {});
    ~LanHttpClient();

    void setPin(std::shared_ptr<CertificatePin> pin) { pin_ = std::move(pin); }
    const std::shared_ptr<CertificatePin>& pin() const noexcept { return pin_; }

    QCoro::Task<LanAnswer> exchange(LanRequest request, std::chrono::milliseconds timeout);
    // Drops every open connection and every call in flight.
    void closeNow();

private:
    std::shared_ptr<TransportClock> clock_;
    std::shared_ptr<CertificatePin> pin_;
    std::unique_ptr<QNetworkAccessManager> manager_;
};

}  // namespace tovera
