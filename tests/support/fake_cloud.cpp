/*
 * Runs a small HTTP/1.1 server over TLS inside the test's Qt event loop. Bytes from each socket
 * gather in that connection's buffer; read() cuts whole requests out of it, records them, picks an
 * answer from the handler, the script or the 599 fallback, and respond() writes it as its delivery
 * says. Held and streamed answers outlive that call: the test finishes them later through the
 * release, push, end and drop methods. Those keep sockets as QPointer, so a client that has gone
 * turns them into no-ops.
 */
#include "support/fake_cloud.h"

#include <QHostAddress>
#include <QUrlQuery>

#include <zlib.h>

#include <charconv>
#include <stdexcept>

#include "protocol/core/json.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"
#include "support/signed_token.h"
#include "support/test_certificates.h"

namespace tovera::test {

// A key that is present without a value gives an empty string, which callers can tell from none.
// The value is percent-decoded, but QUrlQuery leaves a plus sign as a plus.
std::optional<std::string> queryValue(const RecordedRequest& request, const std::string& key) {
    const std::size_t at = request.target.find('?');
    if (at == std::string::npos) return std::nullopt;
    const QUrlQuery query(QString::fromStdString(request.target.substr(at + 1)));
    if (!query.hasQueryItem(QString::fromStdString(key))) return std::nullopt;
    return query.queryItemValue(QString::fromStdString(key), QUrl::FullyDecoded).toStdString();
}

namespace {

const char* reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 201: return "Created";
        case 204: return "No Content";
        case 304: return "Not Modified";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 409: return "Conflict";
        case 422: return "Unprocessable Entity";
        case 500: return "Internal Server Error";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        // Gives scripted codes outside the list a phrase too, so the fallback answer starts
        // "HTTP/1.1 599 Status".
        default: return "Status";
    }
}

// Statuses whose answers carry no body by definition.
bool bodiless(int status) { return status == 204 || status == 304 || (status >= 100 && status < 200); }

// Chunk sizes are hexadecimal without a prefix: 26 becomes "1a". A 64-bit size needs at most 16
// digits, so the buffer suffices.
std::string hexLength(std::size_t size) {
    char digits[20];
    const auto end = std::to_chars(digits, digits + sizeof digits, size, 16).ptr;
    return std::string(digits, end);
}

}  // namespace

FakeAnswer FakeAnswer::json(int status, std::string body) {
    return text(status, "application/json", std::move(body));
}

FakeAnswer FakeAnswer::text(int status, std::string contentType, std::string body) {
    FakeAnswer answer;
    answer.status = status;
    answer.headers.emplace_back("Content-Type", std::move(contentType));
    answer.body = std::move(body);
    return answer;
}

FakeAnswer FakeAnswer::empty(int status) {
    FakeAnswer answer;
    answer.status = status;
    return answer;
}

FakeAnswer FakeAnswer::eventStream(std::string contentType) {
    FakeAnswer answer = text(200, std::move(contentType), "");
    answer.delivery = Delivery::stream;
    return answer;
}

FakeAnswer FakeAnswer::problem(int status, const std::string& code, const std::string& detail) {
    return json(status, WireJson::javascript(Json{{"status", status}, {"code", code}, {"detail", detail}}));
}

std::optional<FakeAnswer> FakeAnswer::refusedBearer(const RecordedRequest& request, const std::string& token) {
    // A missing header becomes an empty string, which fails both tests below and ends in the 401.
    const std::string bearer = request.header("Authorization").value_or("");
    if (bearer == "Bearer " + token) return std::nullopt;
    // Seven is the length of "Bearer " with its space, so signedWith gets the bare token.
    if (bearer.starts_with("Bearer ") && signedWith(bearer.substr(7), token)) return std::nullopt;
    return problem(401, "UNAUTHENTICATED", "Bearer token required");
}

FakeAnswer& FakeAnswer::with(std::string name, std::string value) {
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
}

FakeAnswer& FakeAnswer::delivered(Delivery how) {
    delivery = how;
    return *this;
}

// Only the body changes: no Content-Encoding header is added, so a test that wants the client's
// HTTP layer to unpack it must add one with with().
FakeAnswer& FakeAnswer::gzipped() {
    z_stream stream{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own
    // format.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    // Sized from deflateBound so that the single Z_FINISH call below can take the whole input; the
    // string is then cut to the bytes written.
    std::string packed(deflateBound(&stream, body.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(body.data());
    stream.avail_in = static_cast<uInt>(body.size());
    stream.next_out = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_out = static_cast<uInt>(packed.size());
    deflate(&stream, Z_FINISH);
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    body = std::move(packed);
    return *this;
}

FakeCloud::FakeCloud(quint16 port) {
    const TestTlsIdentity identity = makeLocalTlsIdentity();
    QSslConfiguration serverTls = QSslConfiguration::defaultConfiguration();
    serverTls.setLocalCertificate(identity.leaf);
    serverTls.setPrivateKey(identity.leafKey);
    serverTls.setPeerVerifyMode(QSslSocket::VerifyNone);
    server_.setSslConfiguration(serverTls);
    clientTls_ = QSslConfiguration::defaultConfiguration();
    // Replaces the default authorities rather than adding to them, so a client with this
    // configuration accepts only certificates under the one made here.
    clientTls_.setCaCertificates({identity.authority});
    connect(&server_, &QTcpServer::pendingConnectionAvailable, this, &FakeCloud::accept);
    if (!server_.listen(QHostAddress::LocalHost, port)) throw std::runtime_error("fake cloud cannot listen");
}

FakeCloud::~FakeCloud() {
    for (auto& [socket, connection] : connections_) {
        // Comes before abort(), which emits disconnected: the lambda set in accept() would erase
        // from connections_ while this loop walks it.
        socket->disconnect(this);
        socket->abort();
    }
}

std::string FakeCloud::origin() const { return "https://127.0.0.1:" + std::to_string(server_.serverPort()); }

void FakeCloud::accept() {
    while (server_.hasPendingConnections()) {
        auto* socket = qobject_cast<QSslSocket*>(server_.nextPendingConnection());
        if (socket == nullptr) continue;
        socket->setParent(this);
        // Creates the empty buffer entry; read() ignores a socket that has none.
        connections_[socket];
        connect(socket, &QSslSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QSslSocket::disconnected, this, [this, socket] {
            connections_.erase(socket);
            // Deferred because the socket is still emitting the signal that runs this lambda.
            socket->deleteLater();
        });
    }
}

void FakeCloud::read(QSslSocket* socket) {
    const auto found = connections_.find(socket);
    if (found == connections_.end()) return;
    found->second.buffer += socket->readAll().toStdString();
    // One readyRead may bring part of a request or several at once, so the loop runs until
    // takeRequest() finds no complete one and leaves the rest buffered.
    while (std::optional<RecordedRequest> request = takeRequest(found->second.buffer)) {
        requests_.push_back(std::move(*request));
        FakeAnswer answer = FakeAnswer::text(599, "text/plain", "no scripted answer");
        std::optional<FakeAnswer> handled = handler_ ? handler_(requests_.back()) : std::nullopt;
        if (handled) {
            // A handled request leaves the script untouched, so scripted answers go only to
            // requests the handler declined.
            answer = std::move(*handled);
        } else if (!script_.empty()) {
            answer = std::move(script_.front());
            script_.pop_front();
        }
        respond(socket, answer);
    }
}

// Returns none without touching the buffer until head and body have both arrived, so the next read
// parses again from the start. On success it removes exactly one request.
std::optional<RecordedRequest> FakeCloud::takeRequest(std::string& buffer) {
    const std::size_t headEnd = buffer.find("\r\n\r\n");
    if (headEnd == std::string::npos) return std::nullopt;
    RecordedRequest request;
    std::size_t lineEnd = buffer.find("\r\n");
    const std::string requestLine = buffer.substr(0, lineEnd);
    const std::size_t firstSpace = requestLine.find(' ');
    const std::size_t lastSpace = requestLine.rfind(' ');
    request.method = requestLine.substr(0, firstSpace);
    request.target = requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1);
    std::size_t contentLength = 0;
    // Each line end is searched from the previous one and the loop stops at the blank line. For
    // "GET / HTTP/1.1", then "A: b", lineEnd goes from 14 to 20, which equals headEnd. A request
    // without headers starts there and skips the loop.
    while (lineEnd < headEnd) {
        const std::size_t start = lineEnd + 2;
        lineEnd = buffer.find("\r\n", start);
        const std::string line = buffer.substr(start, lineEnd - start);
        const std::size_t colon = line.find(':');
        std::string name = line.substr(0, colon);
        std::string value(trimWhiteSpace(line.substr(colon + 1)));
        if (lowerAscii(name) == "content-length") contentLength = std::stoul(value);
        request.headers.emplace_back(std::move(name), std::move(value));
    }
    const std::size_t bodyStart = headEnd + 4;
    if (buffer.size() < bodyStart + contentLength) return std::nullopt;
    request.body = buffer.substr(bodyStart, contentLength);
    buffer.erase(0, bodyStart + contentLength);
    return request;
}

std::string FakeCloud::head(const FakeAnswer& answer, std::optional<std::size_t> contentLength) {
    std::string text = "HTTP/1.1 " + std::to_string(answer.status) + " " + reason(answer.status) + "\r\n";
    for (const auto& [name, value] : answer.headers) text += name + ": " + value + "\r\n";
    if (contentLength) {
        text += "Content-Length: " + std::to_string(*contentLength) + "\r\n";
    } else {
        text += "Transfer-Encoding: chunked\r\n";
    }
    return text + "\r\n";
}

void FakeCloud::respond(QSslSocket* socket, const FakeAnswer& answer) {
    using Delivery = FakeAnswer::Delivery;
    switch (answer.delivery) {
        case Delivery::whole:
            // These statuses get neither a length nor a chunked header, since a client must not
            // expect a body after them.
            if (bodiless(answer.status)) {
                std::string text = "HTTP/1.1 " + std::to_string(answer.status) + " " + reason(answer.status) + "\r\n";
                for (const auto& [name, value] : answer.headers) text += name + ": " + value + "\r\n";
                socket->write(QByteArray::fromStdString(text + "\r\n"));
            } else {
                socket->write(QByteArray::fromStdString(head(answer, answer.body.size()) + answer.body));
            }
            return;
        case Delivery::stall:
            return;
        case Delivery::closeAfterRequest:
            socket->disconnectFromHost();
            return;
        case Delivery::closeMidBody:
            // The head announces the full length: an 11-byte body is declared as 11 and sent as 5
            // before the close, so the client can notice the cut.
            socket->write(QByteArray::fromStdString(head(answer, answer.body.size()) +
                                                    answer.body.substr(0, answer.body.size() / 2)));
            socket->disconnectFromHost();
            return;
        case Delivery::held:
            held_.emplace_back(QPointer<QSslSocket>(socket), answer);
            // Without this reset, releasing the answer would send it through respond() straight
            // back into the held queue.
            held_.back().second.delivery = Delivery::whole;
            return;
        case Delivery::stream:
            socket->write(QByteArray::fromStdString(head(answer, std::nullopt)));
            // There is one current stream; a newer one takes its place as the target of push(),
            // endStream() and dropStream().
            stream_ = socket;
            if (!answer.body.empty()) push(answer.body);
            return;
    }
}

void FakeCloud::push(std::string_view bytes) {
    // A chunk of size zero would mark the end of the body, so empty input writes nothing. "hello"
    // goes out as "5", the text and the line ends.
    if (!stream_ || bytes.empty()) return;
    stream_->write(QByteArray::fromStdString(hexLength(bytes.size()) + "\r\n" + std::string(bytes) + "\r\n"));
}

void FakeCloud::endStream() {
    if (!stream_) return;
    stream_->write("0\r\n\r\n");
    stream_.clear();
}

void FakeCloud::dropStream() {
    if (!stream_) return;
    stream_->disconnectFromHost();
    stream_.clear();
}

void FakeCloud::releaseHeld() {
    if (held_.empty()) return;
    // Taken off the queue before responding; if the client has already gone, the answer is dropped
    // and the next held one becomes the oldest.
    auto [socket, answer] = std::move(held_.front());
    held_.pop_front();
    if (socket) respond(socket, answer);
}

void FakeCloud::releaseHeld(std::string body) {
    if (!held_.empty()) held_.front().second.body = std::move(body);
    releaseHeld();
}

void FakeCloud::dropHeld() {
    if (held_.empty()) return;
    held_.front().second.delivery = FakeAnswer::Delivery::closeAfterRequest;
    releaseHeld();
}

void FakeCloud::serveCertificate(const QSslCertificate& certificate, const QSslKey& key) {
    QSslConfiguration tls = server_.sslConfiguration();
    tls.setLocalCertificate(certificate);
    tls.setPrivateKey(key);
    server_.setSslConfiguration(tls);
    std::vector<QSslSocket*> open;
    // The sockets are copied out first because abort() runs the disconnected lambda, which erases
    // from connections_. Here that lambda stays connected, as it has to clean up the entries.
    for (const auto& [socket, connection] : connections_) open.push_back(socket);
    for (QSslSocket* socket : open) socket->abort();
}

}  // namespace tovera::test
