/*
 * Sends HTTP requests through Qt Network and returns their answers as coroutine results.
 * exchange() and openStream() both go through send(), which runs the hooks, starts the request and
 * wraps the reply in a ReplyWatch that the waiting coroutine then owns. open_ holds only weak
 * pointers to those watches, so endWaitingExchanges() can end them without keeping them alive.
 * Hooks are borrowed pointers and must stay valid for as long as requests are sent.
 */
#include "transport/cloud_transport.h"

#include <QNetworkRequest>
#include <QUrl>


#include <algorithm>
#include <cstdint>

#include "transport/cancel_signal.h"
#include "transport/one_shot_body.h"
#include "transport/reply_watch.h"

namespace tovera {
namespace {

QNetworkRequest networkRequest(const HttpRequest& request, const std::optional<QSslConfiguration>& tls) {
    QNetworkRequest built(QUrl::fromEncoded(QByteArray::fromStdString(request.url), QUrl::StrictMode));
    built.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    built.setAttribute(QNetworkRequest::ConnectionCacheExpiryTimeoutSecondsAttribute,
                       CloudTransport::kIdleConnectionSeconds);
    if (tls) built.setSslConfiguration(*tls);
    for (const auto& [name, value] : request.headers) {
        built.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
    }
    built.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    // With upload buffering off, Qt cannot measure a sequential body itself, so the length is
    // stated here; a request without a body states 0.
    built.setHeader(QNetworkRequest::ContentLengthHeader,
                    static_cast<qlonglong>(request.body ? request.body->size() : 0));
    // Qt would otherwise ask for gzip and inflate it without any bound.
    if (!request.hasHeader("Accept-Encoding")) built.setRawHeader("Accept-Encoding", "identity");
    return built;
}

}  // namespace

HttpStream::HttpStream(std::unique_ptr<ReplyWatch> watch) : watch_(std::move(watch)) {}

HttpStream::~HttpStream() = default;

const HttpAnswerHead& HttpStream::head() const { return watch_->head(); }

QCoro::Task<std::optional<std::string>> HttpStream::next() {
    // A step may bring neither a chunk nor the end, so both are tested again after each wake.
    while (!watch_->hasChunk() && !watch_->finished()) {
        co_await watch_->nextStep();
    }
    // Chunks already held are handed out before a failure is reported, so the reader gets what
    // arrived ahead of a lost connection.
    if (watch_->hasChunk()) co_return watch_->takeChunk();
    if (watch_->failure() && !watch_->cancelled()) throw TransportFailure(*watch_->failure(), watch_->isConnected());
    co_return std::nullopt;
}

void HttpStream::cancel() { watch_->cancel(); }

CloudTransport::CloudTransport(Settings settings)
    : clock_(settings.clock ? std::move(settings.clock) : std::make_shared<SystemTransportClock>()),
      tls_(std::move(settings.tls)),
      answerLimit_(settings.answerLimit.value_or(kAnswerLimit)) {
    exchanges_.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    streams_.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

CloudTransport::~CloudTransport() { endWaitingExchanges(); }

bool CloudTransport::hasRequestHook(const RequestHook* hook) const {
    return std::find(hooks_.begin(), hooks_.end(), hook) != hooks_.end();
}

std::unique_ptr<ReplyWatch> CloudTransport::send(HttpRequest request, QNetworkAccessManager& manager,
                                                 std::size_t bodyLimit) {
    if (ended_) throw TransportFailure(TransportFailure::Kind::cancelled);
    for (const RequestHook* hook : hooks_) hook->onRequest(request);
    const QNetworkRequest built = networkRequest(request, tls_);
    const QByteArray method = QByteArray::fromStdString(request.method);
    const WallTime sentAt = clock_->now();
    auto* body = new OneShotBody(request.body.value_or(""));
    QNetworkReply* reply = manager.sendCustomRequest(built, method, body);
    // The reply reads the body while it sends, so the body is tied to the reply's lifetime and
    // deleted with it.
    body->setParent(reply);
    auto watch = std::make_unique<ReplyWatch>(reply, *clock_, request.receiveTimeOut, sentAt, observer_, bodyLimit);
    // Entries whose watch is gone are dropped on each send, which keeps the list from growing with
    // finished exchanges.
    std::erase_if(open_, [](const Open& gone) { return gone.watch.isNull(); });
    open_.push_back({watch.get(), request.method + " " + request.url, &manager == &exchanges_});
    return watch;
}

void CloudTransport::endWaitingExchanges() {
    // A caller resumed here that sends again is refused at once, so nothing is added meanwhile.
    ended_ = true;
    // Ending a watch can resume a caller that destroys another one. The loop therefore runs over
    // its own list, and the QPointer test skips watches that died meanwhile.
    const std::vector<Open> waiting = std::exchange(open_, {});
    for (const Open& open : waiting) {
        if (open.watch) open.watch->end();
    }
}

std::vector<std::string> CloudTransport::openExchanges() const {
    std::vector<std::string> open;
    for (const Open& exchange : open_) {
        if (exchange.whole && exchange.watch) open.push_back(exchange.request);
    }
    return open;
}

QCoro::Task<HttpAnswer> CloudTransport::exchange(HttpRequest request) {
    std::unique_ptr<ReplyWatch> watch = send(std::move(request), exchanges_, answerLimit_);
    while (!watch->finished()) {
        co_await watch->nextStep();
    }
    // Tested before the body is taken, so a cut-off or oversized answer throws and never returns
    // as a short one.
    if (watch->failure()) throw TransportFailure(*watch->failure(), watch->isConnected());
    co_return HttpAnswer{watch->head(), watch->takeAll()};
}

QCoro::Task<std::unique_ptr<HttpStream>> CloudTransport::openStream(HttpRequest request,
                                                                    std::shared_ptr<CancelSignal> cancel) {
    // A stream's body is handed on chunk by chunk as it comes, never gathered whole here.
    std::unique_ptr<ReplyWatch> watch = send(std::move(request), streams_, SIZE_MAX);
    if (cancel) {
        // The signal may outlive the exchange, so it holds a QPointer, and a raise after the watch
        // is gone does nothing.
        cancel->onRaise([bound = QPointer<ReplyWatch>(watch.get())] {
            if (bound) bound->cancel();
        });
    }
    while (!watch->hasHead() && !watch->finished()) {
        co_await watch->nextStep();
    }
    // A stream that failed by now throws here even if its head arrived; later failures surface
    // through next().
    if (watch->failure()) throw TransportFailure(*watch->failure(), watch->isConnected());
    co_return std::make_unique<HttpStream>(std::move(watch));
}

}  // namespace tovera
