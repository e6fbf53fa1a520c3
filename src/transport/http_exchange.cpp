/*
 * Holds the rules for reading plain HTTP values: header lookup without regard to ASCII case, the
 * test for a JSON content type, and the fixed message each TransportFailure kind carries.
 */
#include "transport/http_exchange.h"

#include "protocol/core/text.h"

namespace tovera {
namespace {

const char* kindMessage(TransportFailure::Kind kind) {
    switch (kind) {
        case TransportFailure::Kind::unreachable: return "Cloud service unreachable";
        case TransportFailure::Kind::timedOut: return "Cloud exchange timed out";
        case TransportFailure::Kind::cancelled: return "Cloud exchange cancelled";
        case TransportFailure::Kind::tls: return "Cloud TLS failure";
        case TransportFailure::Kind::interrupted: return "Cloud answer interrupted";
        case TransportFailure::Kind::oversized: return "Cloud answer exceeds limit";
    }
    // Reached only by a value outside the enum; the switch has no default, so a compiler can warn
    // when a new kind lacks its message.
    return "Cloud service unreachable";
}

}  // namespace

std::optional<std::string> headerValue(const HttpHeaders& headers, std::string_view name) {
    const std::string wanted = lowerAscii(name);
    for (const auto& [key, value] : headers) {
        if (lowerAscii(key) == wanted) return value;
    }
    return std::nullopt;
}

bool HttpAnswer::declaresJson() const {
    const std::string type = lowerAscii(head.header("content-type").value_or(""));
    // Parameters are cut off first: "application/problem+json; charset=utf-8" leaves
    // "application/problem+json", which the suffix test accepts. Without a ';', find() gives npos
    // and the whole text stays.
    const std::string mediaType = type.substr(0, type.find(';'));
    return mediaType == "application/json" || (mediaType.starts_with("application/") && mediaType.ends_with("+json"));
}

TransportFailure::TransportFailure(Kind kind, bool connected)
    : ToveraFailure(kindMessage(kind)), kind_(kind), connected_(connected) {}

}  // namespace tovera
