#pragma once

#include <QNetworkReply>
#include <QObject>
#include <QPointer>

#include <coroutine>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "transport/answer_limit.h"
#include "transport/http_exchange.h"
#include "transport/transport_clock.h"

namespace tovera {

// Follows one QNetworkReply: its head, the body chunks not yet taken, the end
// or the transport failure, the two time-outs and the body limit, past which
// the reply is aborted. One coroutine at a time awaits its next step.
class ReplyWatch final : public QObject {
public:
    struct Step {
        ReplyWatch* watch;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiter) noexcept { watch->waiter_ = waiter; }
        void await_resume() const noexcept {}
    };

    using HeadObserver = std::function<void(const HttpAnswerHead&)>;

    ReplyWatch(QNetworkReply* reply, TransportClock& clock, bool receiveTimeOut, WallTime sentAt,
               HeadObserver observer, std::size_t bodyLimit);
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
    // Ends the exchange now as cancelled and resumes its coroutine at once, for
    // a transport that goes while it waits: the reply's manager deletes the
    // reply without finishing it. The coroutine may drop the watch meanwhile.
    void end();
    // TLS is up or the request is out.
    bool isConnected() const noexcept { return connected_; }

    // Resumes the awaiting coroutine after the reply's next step.
    Step nextStep() { return Step{this}; }

private:
    void changed();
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
    AnswerLimit bodyLimit_;
    std::optional<HttpAnswerHead> head_;
    std::deque<std::string> chunks_;
    std::unique_ptr<ScheduledTimeOut> timeOut_;
    std::optional<TransportFailure::Kind> failure_;
    bool connected_ = false;
    bool finished_ = false;
    bool timedOut_ = false;
    bool cancelled_ = false;
    std::coroutine_handle<> waiter_;
    bool resumePosted_ = false;
};

}  // namespace tovera
