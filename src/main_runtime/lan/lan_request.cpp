/*
 * Cuts a connection's raw bytes into request heads and bodies, paces how much is read and served,
 * and decodes targets and JSON bodies. Bytes enter through LanRequestFlow, which hands them to its
 * LanRequestReader and holds one served request at a time. The order is room(), received(),
 * nextHead(), then expectBody() and takeBody() when the body is wanted, and answered() before
 * another head can come. Malformed input surfaces as a FormatException.
 */
#include "main_runtime/lan/lan_request.h"

#include <algorithm>

#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/text.h"

namespace tovera {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
// A target holding white space, a NUL or a lone line end is no target: each would
// pass on to the router and the logs as something else.
constexpr std::string_view kNotInTarget{" \t\r\n\0", 5};

[[noreturn]] void invalidHead() { throw FormatException("Invalid request head"); }
[[noreturn]] void invalidTarget() { throw FormatException("Invalid request target"); }

bool isTokenChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool isToken(std::string_view text) { return !text.empty() && std::all_of(text.begin(), text.end(), isTokenChar); }

// Changes ASCII letters only, so the locale has no say and bytes of other characters pass through
// unaltered.
std::string lowerAsciiText(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

std::string_view trimmedField(std::string_view value) {
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    return value;
}

// Digits only, so a sign or a space is refused; at most 18 of them stay below 2^64, so stoull
// cannot overflow.
std::size_t contentLengthOf(std::string_view value) {
    if (value.empty() || value.size() > 18 || !std::all_of(value.begin(), value.end(), [](char c) {
            return c >= '0' && c <= '9';
        })) {
        invalidHead();
    }
    return static_cast<std::size_t>(std::stoull(std::string(value)));
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes one piece already cut at its separators: "%41" gives 4 * 16 + 1 = 65, "A". An escape cut
// short by the end of the text counts as malformed. Only a literal "+" can become a space; "%2B"
// stays a plus.
std::string decoded(std::string_view text, bool plusIsSpace) {
    std::string bytes;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '%') {
            const int high = at + 1 < text.size() ? hexValue(text[at + 1]) : -1;
            const int low = at + 2 < text.size() ? hexValue(text[at + 2]) : -1;
            if (high < 0 || low < 0) invalidTarget();
            bytes += static_cast<char>(high * 16 + low);
            at += 2;
        } else {
            bytes += plusIsSpace && c == '+' ? ' ' : c;
        }
    }
    // A control character, written or escaped (%00, %0d%0a, DEL, ESC), would reach
    // the router and the logs as something else than the text it stands in.
    const auto control = [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; };
    // Checked on the whole result, since one UTF-8 character may be spread over several escapes,
    // such as "%C3%A9".
    if (!isValidUtf8(bytes) || std::any_of(bytes.begin(), bytes.end(), control)) invalidTarget();
    return bytes;
}

}  // namespace

std::optional<std::string> LanRequestHead::header(std::string_view name) const {
    for (const auto& [field, value] : headers) {
        if (field == name) return value;
    }
    return std::nullopt;
}

// The buffer is searched from its front at each call, and bytes are removed only after the whole
// head has been accepted.
std::optional<LanRequestHead> LanRequestReader::nextHead() {
    const std::size_t end = buffer_.find("\r\n\r\n");
    if (end == std::string::npos) {
        // Without this a terminal that never sends the blank line would make the buffer grow on.
        if (buffer_.size() > kMaxHeadBytes) invalidHead();
        return std::nullopt;
    }
    if (end + 4 > kMaxHeadBytes) invalidHead();
    // Keeps the last field's own line end, so each line of the view ends in one and the search in
    // the loop below finds it. Without header fields the loop does not run.
    const std::string_view head = std::string_view(buffer_).substr(0, end + 2);

    LanRequestHead request;
    std::size_t at = head.find(kLineEnd);
    const std::string_view line = head.substr(0, at);
    const std::size_t firstSpace = line.find(' ');
    // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the target is the 2 characters from 4.
    // The version is all that follows the second space, so a further space fails the comparison
    // below.
    const std::size_t secondSpace = firstSpace == std::string_view::npos ? firstSpace : line.find(' ', firstSpace + 1);
    if (secondSpace == std::string_view::npos) invalidHead();
    request.method = std::string(line.substr(0, firstSpace));
    request.target = std::string(line.substr(firstSpace + 1, secondSpace - firstSpace - 1));
    const std::string_view version = line.substr(secondSpace + 1);
    if (!isToken(request.method) || request.target.empty() || request.target.front() != '/' ||
        request.target.find_first_of(kNotInTarget) != std::string::npos || (version != "HTTP/1.1" && version != "HTTP/1.0")) {
        invalidHead();
    }
    // The version sets the default: 1.1 stays open and 1.0 closes, unless a Connection field below
    // says otherwise.
    request.keepAlive = version == "HTTP/1.1";

    std::optional<std::size_t> length;
    for (at += kLineEnd.size(); at < head.size();) {
        const std::size_t next = head.find(kLineEnd, at);
        const std::string_view field = head.substr(at, next - at);
        at = next + kLineEnd.size();
        const std::size_t colon = field.find(':');
        // The token test also refuses a space before the colon and a folded line, which begins
        // with white space.
        if (colon == std::string_view::npos || !isToken(field.substr(0, colon))) invalidHead();
        // Tested before the field is added: the 64th is still taken, the 65th refused.
        if (request.headers.size() == kMaxHeaderFields) invalidHead();
        const std::string value(trimmedField(field.substr(colon + 1)));
        // The line ends proper are cut off already, so a CR or LF found here stands alone.
        if (value.find_first_of("\r\n") != std::string::npos || value.find('\0') != std::string::npos) invalidHead();
        std::string name = lowerAsciiText(field.substr(0, colon));
        // Bodies are measured by Content-Length alone; with another framing the end of this body,
        // and so the start of the next request, would be misplaced.
        if (name == "transfer-encoding") invalidHead();
        if (name == "content-length") {
            const std::size_t given = contentLengthOf(value);
            // A repeated length is accepted when the numbers agree ("5" and "05" do); two
            // different ones would leave the body's end ambiguous.
            if (length && *length != given) invalidHead();
            length = given;
        }
        if (name == "connection") {
            const std::string option = lowerAsciiText(value);
            if (option == "close") request.keepAlive = false;
            if (option == "keep-alive") request.keepAlive = true;
        }
        request.headers.emplace_back(std::move(name), value);
    }
    request.contentLength = length.value_or(0);
    // The string views above point into buffer_ and end here; the request holds its own copies.
    // What follows the blank line stays as the body or the next head.
    buffer_.erase(0, end + 4);
    return request;
}

// substr() stops at the buffer's end, so fewer bytes come back when fewer are held.
std::string LanRequestReader::take(std::size_t count) {
    std::string bytes = buffer_.substr(0, count);
    buffer_.erase(0, bytes.size());
    return bytes;
}

std::size_t LanRequestFlow::room() const noexcept {
    if (overUnsent()) return 0;
    std::size_t allowed = kMaxWaitingBytes;
    // The body's size is added only while it is awaited. With 100000 bytes expected and 20000
    // held, 65536 + 100000 - 20000 = 145536 may be read.
    if (served_ && bodyExpected_ && !bodyTaken_) allowed += served_->contentLength;
    // The comparison comes first because the unsigned subtraction would wrap to a huge number once
    // more is held than allowed.
    return allowed > reader_.buffered() ? allowed - reader_.buffered() : 0;
}

void LanRequestFlow::received(std::string_view bytes) { reader_.append(bytes); }

std::optional<LanRequestHead> LanRequestFlow::nextHead() {
    if (served_ || overUnsent()) return std::nullopt;
    std::optional<LanRequestHead> head = reader_.nextHead();
    if (head) {
        // A copy stays here until answered(), since room(), bodyHere() and takeBody() need its
        // length; both flags start afresh for each request.
        served_ = *head;
        bodyExpected_ = false;
        bodyTaken_ = false;
    }
    return head;
}

// True at once for a body of length 0, and still true after takeBody() has emptied the buffer of
// it.
bool LanRequestFlow::bodyHere() const noexcept {
    return served_ && (bodyTaken_ || reader_.buffered() >= served_->contentLength);
}

// Call it once bodyHere() is true: it marks the body as taken even if the reader holds less. A
// second call gives an empty string.
std::string LanRequestFlow::takeBody() {
    if (!served_ || bodyTaken_) return {};
    bodyTaken_ = true;
    return reader_.take(served_->contentLength);
}

bool LanRequestFlow::answered(bool keepAlive) {
    // Worked out before the reset, because it reads the served request.
    const bool keep = keepAlive && served_ && (served_->contentLength == 0 || bodyTaken_);
    served_.reset();
    // Once set, closing_ stays set: room() is then 0, nextHead() gives none and turn() reports
    // terminalReading.
    closing_ = closing_ || !keep;
    return keep;
}

LanRequestFlow::Turn LanRequestFlow::turn() const noexcept {
    // Comes first, so unread answers outrank a request that is still being served.
    if (overUnsent()) return Turn::terminalReading;
    if (served_) return bodyHere() ? Turn::main : Turn::terminalSending;
    return reader_.buffered() == 0 ? Turn::terminalIdle : Turn::terminalSending;
}

// Splits before decoding, so an escaped separator stays inside its piece: "/a/b%2Fc?x=1&x=3" gives
// the segments "a" and "b/c" and x as "3". The path "/" gives one empty segment, as does a slash
// at the end.
LanTarget LanTarget::parse(std::string_view target) {
    LanTarget parsed;
    const std::size_t mark = target.find('?');
    std::string_view path = target.substr(0, mark);
    if (path.empty() || path.front() != '/') invalidTarget();
    path.remove_prefix(1);
    while (true) {
        const std::size_t slash = path.find('/');
        parsed.segments.push_back(decoded(path.substr(0, slash), false));
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    if (mark == std::string_view::npos) return parsed;
    std::string_view query = target.substr(mark + 1);
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        if (!pair.empty()) {
            const std::size_t equals = pair.find('=');
            std::string name = decoded(pair.substr(0, equals), true);
            // A name without "=" is present with an empty value, which parameter() tells apart
            // from a missing one.
            std::string value = equals == std::string_view::npos ? "" : decoded(pair.substr(equals + 1), true);
            // Of repeated names the last value wins.
            parsed.query.insert_or_assign(std::move(name), std::move(value));
        }
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return parsed;
}

std::optional<std::string> LanTarget::parameter(const std::string& name) const {
    const auto found = query.find(name);
    if (found == query.end()) return std::nullopt;
    return found->second;
}

bool isJsonContentType(const std::optional<std::string>& contentType) {
    if (!contentType) return false;
    // Without a ";" find() gives npos and the whole value is taken; "Application/JSON ;
    // charset=utf-8" passes too.
    const std::string_view type = trimmedField(std::string_view(*contentType).substr(0, contentType->find(';')));
    return lowerAsciiText(type) == "application/json";
}

namespace {

// Stops at the first object holding more members than the bound: the document
// reader checks each new member against every earlier one of its object.
class MemberBound final : public JsonEvents {
public:
    bool over() const noexcept { return over_; }

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    // One count for each object still open, so a nested object does not add its members to its
    // parent's.
    bool start_object(std::size_t) override {
        members_.push_back(0);
        return true;
    }
    bool key(string_t&) override {
        // The 1000th member passes; the 1001st sets over_, and returning false stops the reading
        // there.
        over_ = ++members_.back() > kMaxJsonBodyMembers;
        return !over_;
    }
    bool end_object() override {
        members_.pop_back();
        return true;
    }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    // Leaves over_ false, so malformed text is not mistaken for an object with too many members.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    std::vector<std::size_t> members_;
    bool over_ = false;
};

}  // namespace

// Goes over the bytes twice: first only counting members, then building the document once the
// bound is known to hold.
Json jsonObjectBody(std::string_view bytes) {
    MemberBound bound;
    readJsonEvents(bytes, bound);
    if (bound.over()) throw FormatException("JSON object has too many members");
    Json value = parseJsonText(bytes);
    if (!value.is_object()) throw FormatException("JSON object required");
    return value;
}

}  // namespace tovera
