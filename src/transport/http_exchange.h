#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "protocol/core/failures.h"
#include "transport/transport_clock.h"

// The plain values of one HTTP exchange. They hold no Qt type, so the answer
// readers of the clients build and run without a network.
namespace tovera {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// The header's value (names compared ignoring ASCII case); the first one when repeated.
std::optional<std::string> headerValue(const HttpHeaders& headers, std::string_view name);

struct HttpRequest {
    std::string method;
    std::string url;
    HttpHeaders headers;  // sent in this order
    std::optional<std::string> body;  // sent byte for byte
    bool receiveTimeOut = true;

    bool hasHeader(std::string_view name) const { return headerValue(headers, name).has_value(); }
};

// The status line and headers of an answer; header names lower-cased.
struct HttpAnswerHead {
    int status = 0;
    HttpHeaders headers;
    WallTime sentAt{};  // when its request was handed to the network

    std::optional<std::string> header(std::string_view name) const { return headerValue(headers, name); }
};

// A whole answer: its head and every byte of its body.
struct HttpAnswer {
    HttpAnswerHead head;
    std::string body;

    int status() const noexcept { return head.status; }
    // Whether the content type names JSON ("application/json", "application/problem+json").
    bool declaresJson() const;
};

// No whole answer was read: no connection, a time-out, a TLS failure, a
// cancellation, an answer cut off after its head, or a body larger than the
// transport reads. The request may still have been applied by the service.
class TransportFailure final : public ToveraFailure {
public:
    enum class Kind { unreachable, timedOut, cancelled, tls, interrupted, oversized };
    explicit TransportFailure(Kind kind, bool connected = false);
    const char* typeName() const noexcept override { return "TransportFailure"; }
    Kind kind() const noexcept { return kind_; }
    // The connection was up (TLS done or the request out), so the request may
    // have reached the service; false when it never could have.
    bool connected() const noexcept { return connected_; }

private:
    Kind kind_;
    bool connected_;
};

}  // namespace tovera
