#pragma once

#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "transport/http_exchange.h"

namespace tovera::test {

// One request as the fake received it.
struct RecordedRequest {
    std::string method;
    std::string target;  // path and query exactly as sent
    HttpHeaders headers;  // names as sent, in order
    std::string body;

    std::optional<std::string> header(std::string_view name) const { return headerValue(headers, name); }
    // The target without its query.
    std::string path() const { return target.substr(0, target.find('?')); }
};

// A query value of the request's target, decoded; none when absent.
std::optional<std::string> queryValue(const RecordedRequest& request, const std::string& key);

// One scripted answer and how it is delivered.
struct FakeAnswer {
    enum class Delivery {
        whole,              // head and body
        stall,              // reads the request and never answers
        closeAfterRequest,  // reads the request and closes: applied, answer lost
        closeMidBody,       // head and half the body, then closes
        held,               // answered when the test calls releaseHeld()
        stream,             // a chunked head; the test pushes the body
    };

    int status = 200;
    HttpHeaders headers;
    std::string body;
    Delivery delivery = Delivery::whole;

    static FakeAnswer json(int status, std::string body);
    static FakeAnswer text(int status, std::string contentType, std::string body);
    static FakeAnswer empty(int status);
    static FakeAnswer eventStream(std::string contentType = "text/event-stream");
    // A JSON problem with this status, code and detail.
    static FakeAnswer problem(int status, const std::string& code, const std::string& detail);
    // The 401 a service answers a request whose bearer is neither `token` nor a
    // token signed with it, or none.
    static std::optional<FakeAnswer> refusedBearer(const RecordedRequest& request, const std::string& token);
    FakeAnswer& with(std::string name, std::string value);
    FakeAnswer& delivered(Delivery how);
    // The body replaced by its gzip form, as a stored gzip file is served.
    FakeAnswer& gzipped();
};

// The scripted cloud service: HTTP/1.1 over TLS on 127.0.0.1 with a
// certificate authority made at start, trusted only by the clients that use
// clientTls(). A handler, when one is set, answers first; the other requests
// get the script's answers in order, one per request; a request without a
// scripted answer gets a 599.
class FakeCloud final : public QObject {
    Q_OBJECT

public:
    // Answers a request, or leaves it to the script with none.
    using Handler = std::function<std::optional<FakeAnswer>(const RecordedRequest&)>;

    // On `port` of 127.0.0.1, or a free one for 0.
    explicit FakeCloud(quint16 port = 0);
    ~FakeCloud() override;

    // Replaces the handler; an empty one leaves every request to the script.
    void handleWith(Handler handler) { handler_ = std::move(handler); }
    // The handler set now, for one that answers some routes and hands on the rest.
    const Handler& handler() const { return handler_; }

    // "https://127.0.0.1:<port>"
    std::string origin() const;
    // Trusts this fake's authority and nothing else.
    QSslConfiguration clientTls() const { return clientTls_; }

    void answer(FakeAnswer answer) { script_.push_back(std::move(answer)); }
    const std::vector<RecordedRequest>& requests() const { return requests_; }
    const RecordedRequest& request(std::size_t index) const { return requests_.at(index); }
    std::size_t scriptLeft() const { return script_.size(); }

    // The open event stream: one body chunk, or its end.
    bool streamOpen() const { return !stream_.isNull(); }
    void push(std::string_view bytes);
    void endStream();
    // Cuts the open stream's connection without ending the body.
    void dropStream();
    // The oldest held answer.
    void releaseHeld();
    // The oldest held answer with its body written now, from what the request held.
    void releaseHeld(std::string body);
    // Closes the oldest held answer's connection unanswered: its reply is lost.
    void dropHeld();
    bool holding() const { return !held_.empty(); }
    std::size_t heldCount() const { return held_.size(); }

    // Serves this certificate from the next connection on and drops the open
    // ones, so that every later request meets it.
    void serveCertificate(const QSslCertificate& certificate, const QSslKey& key);

private:
    struct Connection {
        std::string buffer;
    };
    void accept();
    void read(QSslSocket* socket);
    std::optional<RecordedRequest> takeRequest(std::string& buffer);
    void respond(QSslSocket* socket, const FakeAnswer& answer);
    static std::string head(const FakeAnswer& answer, std::optional<std::size_t> contentLength);

    Handler handler_;
    QSslServer server_;
    QSslConfiguration clientTls_;
    std::deque<FakeAnswer> script_;
    std::vector<RecordedRequest> requests_;
    std::map<QSslSocket*, Connection> connections_;
    QPointer<QSslSocket> stream_;
    // Answered oldest first.
    std::deque<std::pair<QPointer<QSslSocket>, FakeAnswer>> held_;
};

}  // namespace tovera::test
