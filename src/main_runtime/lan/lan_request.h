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

// One connection's requests in turn, over plain bytes: how much may still be
// read from the terminal, the next head to serve and whose turn it is. What a
// connection holds stays bounded however a terminal pipelines requests or
// leaves its answers unread: past the bounds nothing more is read or served
// until the terminal takes its answers.
class LanRequestFlow {
public:
    // Request bytes held beyond the body of the request being served.
    static constexpr std::size_t kMaxWaitingBytes = 64 * 1024;
    // Answer bytes the terminal has not taken, past which no request is read or served.
    static constexpr std::size_t kMaxUnsentBytes = 64 * 1024;

    enum class Turn {
        terminalIdle,     // nothing of a next request has come
        terminalSending,  // part of a request has come: its head or its body is still missing
        main,             // the Main works on the served request
        terminalReading,  // the terminal has answers to take first, or the connection is closing
    };

    // How many bytes may be read from the terminal now.
    std::size_t room() const noexcept;
    // At most room() bytes.
    void received(std::string_view bytes);
    // The next head, once nothing is served, the answers are taken down to
    // their bound and a whole head is here; FormatException as the reader's.
    std::optional<LanRequestHead> nextHead();
    // The served request's body will be read: room is made for it.
    void expectBody() noexcept { bodyExpected_ = true; }
    bool bodyHere() const noexcept;
    std::string takeBody();
    // The served request is answered. Whether the connection stays: a body
    // left unread cannot be told from the next request, so it ends.
    bool answered(bool keepAlive);
    void setUnsent(std::size_t bytes) noexcept { unsent_ = bytes; }
    Turn turn() const noexcept;
    std::size_t held() const noexcept { return reader_.buffered(); }

private:
    bool overUnsent() const noexcept { return closing_ || unsent_ > kMaxUnsentBytes; }

    LanRequestReader reader_;
    std::optional<LanRequestHead> served_;
    bool bodyExpected_ = false;
    bool bodyTaken_ = false;
    bool closing_ = false;
    std::size_t unsent_ = 0;
};

// A request target's path split into percent-decoded segments (the leading
// "/" gives none of its own) and its query parameters, "+" read as a space;
// FormatException "Invalid request target" for a malformed escape or UTF-8,
// or a control character, written or escaped.
struct LanTarget {
    std::vector<std::string> segments;
    std::map<std::string, std::string> query;

    static LanTarget parse(std::string_view target);
    std::optional<std::string> parameter(const std::string& name) const;
};

// Whether the content type's MIME type is "application/json", parameters aside.
bool isJsonContentType(const std::optional<std::string>& contentType);

// The most members any object of a body may hold: a terminal's largest sends a few dozen.
inline constexpr std::size_t kMaxJsonBodyMembers = 1000;

// Strict UTF-8 JSON whose value is an object; else FormatException "JSON object required",
// or "JSON object has too many members" past the bound, told before the document is built.
Json jsonObjectBody(std::string_view bytes);

}  // namespace tovera
