#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/core/json.h"
#include "protocol/identity/lan_device.h"

// The HTTP/1.1 request side of the LAN service, as plain functions over bytes,
// so the service and the fuzz target read requests the same way.
namespace tovera {

// One request line and its header fields, names in lower case.
struct LanRequestHead {
    std::string method;
    std::string target;
    LanHeaders headers;
    std::size_t contentLength = 0;
    bool keepAlive = true;

    // The first field of that lower-case name.
    std::optional<std::string> header(std::string_view name) const;
};

// Collects a connection's bytes and cuts them into request heads and bodies.
// A head is bounded; chunked bodies are not taken (every terminal sends a length).
class LanRequestReader {
public:
    static constexpr std::size_t kMaxHeadBytes = 16 * 1024;
    static constexpr std::size_t kMaxHeaderFields = 64;

    void append(std::string_view bytes) { buffer_.append(bytes); }
    // The next head once its blank line has come; FormatException "Invalid
    // request head" for a malformed head or one over the bounds.
    std::optional<LanRequestHead> nextHead();
    std::size_t buffered() const noexcept { return buffer_.size(); }
    // Up to `count` bytes from the front.
    std::string take(std::size_t count);

private:
    std::string buffer_;
};

// A request target's path split into percent-decoded segments (the leading
// "/" gives none of its own) and its query parameters, "+" read as a space;
// FormatException "Invalid request target" for a malformed escape or UTF-8.
struct LanTarget {
    std::vector<std::string> segments;
    std::map<std::string, std::string> query;

    static LanTarget parse(std::string_view target);
    std::optional<std::string> parameter(const std::string& name) const;
};

// Whether the content type's MIME type is "application/json", parameters aside.
bool isJsonContentType(const std::optional<std::string>& contentType);

// Strict UTF-8 JSON whose value is an object; else FormatException "JSON object required".
Json jsonObjectBody(std::string_view bytes);

}  // namespace tovera
