/*
 * Sends one request to the Main through Qt and turns its reply into a status and body, or into a
 * MainLanDisconnected that says what went wrong. exchange() builds the request and gives the reply
 * to a watch in its own coroutine frame; the reply's signals move the watch's waits along, judge
 * the certificate and collect the body. Time outs and refused certificates set a flag and abort
 * the reply, so they too come through end(), which resumes the coroutine to read answer().
 */
#include "transport/lan_http_client.h"

#include <QCoreApplication>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>

#include <coroutine>
#include <utility>

#include "protocol/core/failures.h"
#include "protocol/core/sha256.h"
#include "transport/answer_limit.h"
#include "transport/lan_failures.h"

namespace tovera {
namespace {

constexpr char kCertificateRefused[] = "Main certificate does not match";
constexpr char kTermsRefused[] = "no secure connection could be agreed";

// Follows one reply through its three waits and resumes its coroutine once,
// from the application's queue, when the reply ends or disappears.
class LanReplyWatch final : public QObject {
public:
    LanReplyWatch(QNetworkReply* reply, TransportClock& clock, std::chrono::milliseconds timeout,
                  std::shared_ptr<CertificatePin> pin)
        : reply_(reply), clock_(clock), timeout_(timeout), pin_(std::move(pin)) {
        // The first wait starts here and the other two at requestSent and metaDataChanged, so with
        // a timeout of 10 s an exchange can last up to 30 s.
        arm();
        connect(reply, &QNetworkReply::sslErrors, this, [this](const QList<QSslError>& errors) { vet(errors); });
        connect(reply, &QNetworkReply::encrypted, this, [this] { recheck(); });
        connect(reply, &QNetworkReply::requestSent, this, [this] { nextWait(opened_); });
        connect(reply, &QNetworkReply::metaDataChanged, this, [this] { nextWait(headRead_); });
        connect(reply, &QNetworkReply::readyRead, this, [this] { readBody(); });
        connect(reply, &QNetworkReply::finished, this, [this] { end(); });
        connect(reply, &QObject::destroyed, this, [this] { end(); });
    }

    ~LanReplyWatch() override {
        timeOut_.reset();
        if (reply_) {
            // Disconnected before the abort, because abort() emits finished and would call end()
            // on a watch being destroyed.
            reply_->disconnect(this);
            if (!finished_) reply_->abort();
            reply_->deleteLater();
        }
    }

    struct Step {
        LanReplyWatch* watch;
        // A reply that ended before the co_await needs no suspension: end() found no waiter and
        // queued nothing.
        bool await_ready() const noexcept { return watch->finished_; }
        void await_suspend(std::coroutine_handle<> waiter) noexcept { watch->waiter_ = waiter; }
        void await_resume() const noexcept {}
    };
    Step done() { return Step{this}; }

    // The answer, or the failure that stands for it.
    LanAnswer answer() {
        readBody();
        // The watch's own reasons are asked before the reply's error, because its aborts would
        // otherwise show up as a cancelled operation.
        if (bodyLimit_.exceeded()) throw MainLanDisconnected("response too large");
        // A Main that proved itself or took the request is there, only slow to answer.
        if (timedOut_) throw MainLanDisconnected("timed out", proven_ || opened_);
        using Handshake = MainLanDisconnected::Handshake;
        if (certificateRefused_) throw MainLanDisconnected(kCertificateRefused, false, Handshake::certificateRefused);
        if (!reply_) throw MainLanDisconnected("connection closed");
        const QNetworkReply::NetworkError error = reply_->error();
        // The certificate was never judged: the two sides agreed on no terms to show it under.
        if (error == QNetworkReply::SslHandshakeFailedError) {
            throw MainLanDisconnected(kTermsRefused, false, Handshake::termsRefused);
        }
        const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Content and server errors are statuses with a whole answer, and so is a 400
        // (which Qt files under protocol errors); the rest broke the exchange.
        const bool answered = error == QNetworkReply::NoError ||
                              (error >= QNetworkReply::ContentAccessDenied && error < QNetworkReply::ProtocolUnknownError) ||
                              error == QNetworkReply::ProtocolInvalidOperationError ||
                              error >= QNetworkReply::InternalServerError;
        // A 404 or a 500 goes back as a LanAnswer for the caller to judge, and so does a redirect,
        // which is not followed; a lost connection or a missing status throws.
        if (!answered || !status.isValid()) throw MainLanDisconnected(reply_->errorString().toStdString());
        return LanAnswer{status.toInt(), std::move(body_)};
    }

private:
    // The body is taken as it comes, so the reply never buffers more than the limit.
    void readBody() {
        if (!reply_) return;
        const QByteArray bytes = reply_->readAll();
        if (bytes.isEmpty() || !bodyLimit_.admit(*reply_, static_cast<std::size_t>(bytes.size()))) return;
        body_.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }

    // Falls back on the certificate an error names when the configuration holds none; null when
    // neither has one, which both callers refuse.
    QSslCertificate peer(const QList<QSslError>& errors = {}) const {
        const QSslCertificate certificate = reply_->sslConfiguration().peerCertificate();
        if (!certificate.isNull()) return certificate;
        for (const QSslError& error : errors) {
            if (!error.certificate().isNull()) return error.certificate();
        }
        return QSslCertificate();
    }

    // The pin alone decides: with no authorities set, verification errors are expected, and a
    // pinned certificate passes whatever errors are listed. Without a pin the connection is
    // refused.
    void vet(const QList<QSslError>& errors) {
        const QSslCertificate certificate = peer(errors);
        if (pin_ && !certificate.isNull() && pin_->accepts(certificate)) {
            reply_->ignoreSslErrors();
        } else {
            refuse();
        }
    }

    // Once encrypted and before the request is written: the pin again.
    void recheck() {
        const QSslCertificate certificate = peer();
        if (!pin_ || certificate.isNull() || !pin_->accepts(certificate)) {
            refuse();
        } else {
            proven_ = true;
        }
    }

    void refuse() {
        certificateRefused_ = true;
        if (reply_) reply_->abort();
    }

    // Each flag turns once, so repeated signals can't stretch a wait. With a timeout of 10 s and
    // the request sent at 4 s, the deadline moves from 10 s to 14 s.
    void nextWait(bool& passed) {
        if (passed) return;
        passed = true;
        arm();
    }

    void arm() {
        timeOut_ = clock_.schedule(timeout_, [this] {
            timedOut_ = true;
            if (reply_) reply_->abort();
        });
    }

    void end() {
        if (finished_) return;
        finished_ = true;
        timeOut_.reset();
        if (!waiter_) return;
        // Queued, because this runs inside the reply's own signal: resuming here would destroy the
        // watch while it is still handling it. The QPointer covers a coroutine destroyed before
        // the queue gets to it, and emptying waiter_ keeps it from being resumed twice.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [watch = QPointer<LanReplyWatch>(this)] {
                if (!watch) return;
                if (const std::coroutine_handle<> waiter = std::exchange(watch->waiter_, {})) waiter.resume();
            },
            Qt::QueuedConnection);
    }

    // Becomes null when the client closes and its manager deletes the reply.
    QPointer<QNetworkReply> reply_;
    TransportClock& clock_;
    std::chrono::milliseconds timeout_;
    std::shared_ptr<CertificatePin> pin_;
    std::unique_ptr<ScheduledTimeOut> timeOut_;
    AnswerLimit bodyLimit_{LanHttpClient::kAnswerLimit};
    std::string body_;
    bool opened_ = false;
    // The pinned Main completed the encrypted connection.
    bool proven_ = false;
    bool headRead_ = false;
    bool finished_ = false;
    bool timedOut_ = false;
    bool certificateRefused_ = false;
    std::coroutine_handle<> waiter_;
};

QNetworkRequest networkRequest(const LanRequest& request) {
    QNetworkRequest built(request.url);
    built.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    built.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    if (request.url.scheme() == QLatin1String("https")) {
        // No authority is trusted, so every certificate reaches the pin; no
        // resumed session may skip presenting it.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates({});
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        tls.setSslOption(QSsl::SslOptionDisableSessionTickets, true);
        tls.setSslOption(QSsl::SslOptionDisableSessionSharing, true);
        tls.setSslOption(QSsl::SslOptionDisableSessionPersistence, true);
        built.setSslConfiguration(tls);
    }
    for (const auto& [name, value] : request.headers) {
        built.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
    }
    built.setHeader(QNetworkRequest::ContentLengthHeader,
                    static_cast<qlonglong>(request.body ? request.body->size() : 0));
    // Set after the caller's headers, so it replaces one of theirs; with it set, Qt does not
    // decompress the body.
    built.setRawHeader("Accept-Encoding", "identity");
    return built;
}

}  // namespace

std::string certificateFingerprint(const QSslCertificate& certificate) {
    return sha256Hex(certificate.toDer().toStdString());
}

CertificatePin CertificatePin::exact(std::string fingerprint) { return CertificatePin(std::move(fingerprint), false); }

CertificatePin CertificatePin::firstSeen() { return CertificatePin(std::nullopt, true); }

// Under firstSeen() the first call records and accepts, and later calls compare: after "ab" is
// recorded, "cd" is refused. The comparison is on exact text, so a given fingerprint must be in
// lower case.
bool CertificatePin::accepts(const QSslCertificate& certificate) {
    const std::string seen = certificateFingerprint(certificate);
    if (!fingerprint_ && recordFirst_) fingerprint_ = seen;
    return fingerprint_ && *fingerprint_ == seen;
}

LanHttpClient::LanHttpClient(std::shared_ptr<TransportClock> clock)
    : clock_(clock ? std::move(clock) : std::make_shared<SystemTransportClock>()),
      manager_(std::make_unique<QNetworkAccessManager>()) {
    manager_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

// manager_ is declared last and so goes first: its replies end their watches while clock_, which
// those watches refer to, still exists.
LanHttpClient::~LanHttpClient() = default;

QCoro::Task<LanAnswer> LanHttpClient::exchange(LanRequest request, std::chrono::milliseconds timeout) {
    if (!manager_) throw StateError("LAN client closed");
    const QNetworkRequest built = networkRequest(request);
    QNetworkReply* reply = manager_->sendCustomRequest(built, QByteArray::fromStdString(request.verb),
                                                       QByteArray::fromStdString(request.body.value_or("")));
    // Destroying the coroutine destroys the watch and so aborts an unfinished reply. The pin is
    // handed over here; a later setPin() does not reach this exchange.
    LanReplyWatch watch(reply, *clock_, timeout, pin_);
    co_await watch.done();
    co_return watch.answer();
}

// Deleting the manager deletes its replies, so calls in flight end with "connection closed"; a
// later exchange() throws StateError instead.
void LanHttpClient::closeNow() { manager_.reset(); }

}  // namespace tovera
