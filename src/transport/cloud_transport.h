#pragma once

#include <QNetworkAccessManager>
#include <QPointer>
#include <QSslConfiguration>

#include <QCoro/QCoroTask>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "transport/http_exchange.h"
#include "transport/transport_clock.h"

namespace tovera {

class CancelSignal;
class ReplyWatch;

// Changes an outgoing request before it is sent (the request language).
class RequestHook {
public:
    virtual ~RequestHook() = default;
    virtual void onRequest(HttpRequest& request) const = 0;
};

// The body of a streamed answer, chunk by chunk as it arrives.
class HttpStream {
public:
    explicit HttpStream(std::unique_ptr<ReplyWatch> watch);
    ~HttpStream();
    HttpStream(const HttpStream&) = delete;
    HttpStream& operator=(const HttpStream&) = delete;

    const HttpAnswerHead& head() const;
    // The next chunk; none at the end of the body or once cancelled. A
    // connection lost mid-body is a TransportFailure.
    QCoro::Task<std::optional<std::string>> next();
    // Stops the exchange; next() then ends the stream.
    void cancel();

private:
    std::unique_ptr<ReplyWatch> watch_;
};

// The one HTTPS transport of a cloud client over Qt Network. Every status is
// an answer; only a missing or cut-off answer is a TransportFailure. Redirects
// are not followed, bodies go out byte for byte and answers come back
// undecoded. The connect time-out is 15 s, the receive time-out (no byte for)
// 30 s unless the request turns it off; the clock drives both. A whole answer
// is read up to the answer limit: a longer body fails the exchange, so no
// caller ever meets a part of one. Streams run on
// a manager of their own, so a long-lived stream never holds a connection
// that the other requests need.
class CloudTransport {
public:
    static constexpr std::chrono::seconds kConnectTimeOut{15};
    static constexpr std::chrono::seconds kReceiveTimeOut{30};
    static constexpr int kIdleConnectionSeconds = 90;
    // The bound an inflated medical part has too.
    static constexpr std::size_t kAnswerLimit = 64u * 1024u * 1024u;

    struct Settings {
        std::shared_ptr<TransportClock> clock;      // the system clock when none
        std::optional<QSslConfiguration> tls;       // the platform's trust when none
        std::optional<std::size_t> answerLimit;     // bytes of one whole answer's body; kAnswerLimit when none
    };
    // Sees the head of every answer, whatever its status, as it arrives.
    using AnswerObserver = std::function<void(const HttpAnswerHead& head)>;

    explicit CloudTransport(Settings settings = {});
    ~CloudTransport();

    TransportClock& clock() const { return *clock_; }
    void addRequestHook(const RequestHook* hook) { hooks_.push_back(hook); }
    bool hasRequestHook(const RequestHook* hook) const;
    void setAnswerObserver(AnswerObserver observer) { observer_ = std::move(observer); }

    // The whole answer of one request.
    QCoro::Task<HttpAnswer> exchange(HttpRequest request);
    // Ends every exchange and stream still waiting as cancelled, resuming its
    // caller at once, and fails every later one at once without sending it:
    // for an owner that goes while calls wait, since the managers delete their
    // replies unfinished and a caller left waiting would wait for ever. A
    // caller resumed here may send again or take an answer that had come; what
    // it sends then ends at once too. The transport's own end does the same.
    void endWaitingExchanges();
    // "<method> <url>" of each whole exchange whose caller still waits for
    // its answer, oldest first; streams are left out.
    std::vector<std::string> openExchanges() const;
    // The answer's head, with its body to read as it arrives. Raising `cancel`
    // aborts the exchange, whether its head has arrived or not.
    QCoro::Task<std::unique_ptr<HttpStream>> openStream(HttpRequest request,
                                                        std::shared_ptr<CancelSignal> cancel = nullptr);

private:
    struct Open {
        QPointer<ReplyWatch> watch;
        std::string request;
        bool whole;
    };

    std::unique_ptr<ReplyWatch> send(HttpRequest request, QNetworkAccessManager& manager, std::size_t bodyLimit);

    std::shared_ptr<TransportClock> clock_;
    std::optional<QSslConfiguration> tls_;
    std::size_t answerLimit_;
    std::vector<const RequestHook*> hooks_;
    AnswerObserver observer_;
    std::vector<Open> open_;
    bool ended_ = false;
    QNetworkAccessManager exchanges_;
    QNetworkAccessManager streams_;
};

}  // namespace tovera
