#pragma once

#include <QNetworkReply>
#include <QObject>
#include <QPointer>

#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "transport/http_exchange.h"
#include "transport/transport_clock.h"

namespace tovera {

// Follows one QNetworkReply: its head, the body chunks not yet taken, the end
// or the transport failure, and the two time-outs. Emits changed() on each step.
class ReplyWatch final : public QObject {
    Q_OBJECT

public:
    using HeadObserver = std::function<void(const HttpAnswerHead&)>;

    ReplyWatch(QNetworkReply* reply, TransportClock& clock, bool receiveTimeOut, WallTime sentAt,
               HeadObserver observer);
    ~ReplyWatch() override;

    bool hasHead() const noexcept { return head_.has_value(); }
    const HttpAnswerHead& head() const { return *head_; }
    bool finished() const noexcept { return finished_; }
    const std::optional<TransportFailure::Kind>& failure() const noexcept { return failure_; }
    bool hasChunk() const noexcept { return !chunks_.empty(); }
    std::string takeChunk();
    std::string takeAll();
    void cancel();
    bool cancelled() const noexcept { return cancelled_; }

signals:
    void changed();

private:
    void readHead();
    void readBody();
    void finish();
    void connected();
    void armReceive();
    void expire();

    QPointer<QNetworkReply> reply_;
    TransportClock& clock_;
    bool receiveTimeOut_;
    WallTime sentAt_;
    HeadObserver observer_;
    std::optional<HttpAnswerHead> head_;
    std::deque<std::string> chunks_;
    std::unique_ptr<ScheduledTimeOut> timeOut_;
    std::optional<TransportFailure::Kind> failure_;
    bool connected_ = false;
    bool finished_ = false;
    bool timedOut_ = false;
    bool cancelled_ = false;
};

}  // namespace tovera
