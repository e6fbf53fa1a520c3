#include "transport/reply_watch.h"

#include <QCoreApplication>

#include <utility>

#include "transport/cloud_transport.h"

namespace tovera {
namespace {

bool isTlsError(QNetworkReply::NetworkError error) {
    return error == QNetworkReply::SslHandshakeFailedError;
}

// Errors of the network layer and of a broken HTTP exchange. The other
// errors Qt reports (4xx, 5xx, content errors) come with a whole answer.
bool breaksExchange(QNetworkReply::NetworkError error) {
    return error != QNetworkReply::NoError &&
           (error < QNetworkReply::ContentAccessDenied || error == QNetworkReply::ProtocolUnknownError ||
            error == QNetworkReply::ProtocolFailure || error == QNetworkReply::ContentReSendError);
}

}  // namespace

ReplyWatch::ReplyWatch(QNetworkReply* reply, TransportClock& clock, bool receiveTimeOut, WallTime sentAt,
                       HeadObserver observer, std::size_t bodyLimit)
    : reply_(reply),
      clock_(clock),
      receiveTimeOut_(receiveTimeOut),
      sentAt_(sentAt),
      observer_(std::move(observer)),
      bodyLimit_(bodyLimit) {
    timeOut_ = clock_.schedule(CloudTransport::kConnectTimeOut, [this] { expire(); });
    // Connected once TLS is up; a plain connection counts once its request is out.
    connect(reply, &QNetworkReply::encrypted, this, &ReplyWatch::connected);
    connect(reply, &QNetworkReply::requestSent, this, &ReplyWatch::connected);
    connect(reply, &QNetworkReply::metaDataChanged, this, &ReplyWatch::readHead);
    connect(reply, &QNetworkReply::readyRead, this, &ReplyWatch::readBody);
    connect(reply, &QNetworkReply::finished, this, &ReplyWatch::finish);
}

ReplyWatch::~ReplyWatch() {
    timeOut_.reset();
    if (reply_) {
        reply_->disconnect(this);
        if (!finished_) reply_->abort();
        reply_->deleteLater();
    }
}

std::string ReplyWatch::takeChunk() {
    std::string chunk = std::move(chunks_.front());
    chunks_.pop_front();
    return chunk;
}

std::string ReplyWatch::takeAll() {
    std::string all;
    while (!chunks_.empty()) all += takeChunk();
    return all;
}

void ReplyWatch::cancel() {
    cancelled_ = true;
    if (reply_ && !finished_) reply_->abort();
}

void ReplyWatch::end() {
    timeOut_.reset();
    if (!finished_) {
        cancelled_ = true;
        if (reply_) {
            reply_->disconnect(this);
            reply_->abort();
        }
        failure_ = TransportFailure::Kind::cancelled;
        chunks_.clear();
        finished_ = true;
    }
    // A resume already posted then finds no waiter. Nothing of the watch is touched after this.
    if (const std::coroutine_handle<> waiter = std::exchange(waiter_, {})) waiter.resume();
}

void ReplyWatch::readHead() {
    if (head_ || !reply_) return;
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) return;
    HttpAnswerHead head;
    head.status = status.toInt();
    head.sentAt = sentAt_;
    for (const auto& [name, value] : reply_->rawHeaderPairs()) {
        head.headers.emplace_back(name.toLower().toStdString(), value.toStdString());
    }
    head_ = std::move(head);
    if (receiveTimeOut_) armReceive();
    if (observer_) observer_(*head_);
    changed();
}

void ReplyWatch::readBody() {
    if (!reply_) return;
    readHead();
    const QByteArray bytes = reply_->readAll();
    if (bytes.isEmpty() || bodyLimit_.exceeded()) return;
    if (!bodyLimit_.admit(*reply_, static_cast<std::size_t>(bytes.size()))) {
        chunks_.clear();
        return;
    }
    chunks_.emplace_back(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (receiveTimeOut_) armReceive();
    changed();
}

void ReplyWatch::finish() {
    if (finished_ || !reply_) return;
    timeOut_.reset();
    const QNetworkReply::NetworkError error = reply_->error();
    // Qt asks to send again only a request it already wrote: the connection
    // closed before the answer, so the service may have applied it.
    if (error == QNetworkReply::ContentReSendError) connected_ = true;
    if (!breaksExchange(error)) readBody();
    if (bodyLimit_.exceeded()) {
        failure_ = TransportFailure::Kind::oversized;
    } else if (timedOut_) {
        failure_ = TransportFailure::Kind::timedOut;
    } else if (cancelled_) {
        failure_ = TransportFailure::Kind::cancelled;
    } else if (isTlsError(error)) {
        failure_ = TransportFailure::Kind::tls;
    } else if (breaksExchange(error) || !head_) {
        failure_ = head_ ? TransportFailure::Kind::interrupted : TransportFailure::Kind::unreachable;
    }
    if (failure_) chunks_.clear();
    finished_ = true;
    changed();
}

void ReplyWatch::connected() {
    if (connected_) return;
    connected_ = true;
    if (receiveTimeOut_) {
        armReceive();
    } else {
        timeOut_.reset();
    }
}

void ReplyWatch::changed() {
    if (!waiter_ || resumePosted_) return;
    resumePosted_ = true;
    // Resumed from the application's own queue, never inside the reply's
    // signal, so the coroutine may drop this watch; a watch gone by then is skipped.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [watch = QPointer<ReplyWatch>(this)] {
            if (!watch) return;
            watch->resumePosted_ = false;
            const std::coroutine_handle<> waiter = std::exchange(watch->waiter_, {});
            if (waiter) waiter.resume();
        },
        Qt::QueuedConnection);
}

void ReplyWatch::armReceive() {
    timeOut_ = clock_.schedule(CloudTransport::kReceiveTimeOut, [this] { expire(); });
}

void ReplyWatch::expire() {
    timedOut_ = true;
    if (reply_ && !finished_) reply_->abort();
}

}  // namespace tovera
