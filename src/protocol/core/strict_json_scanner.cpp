/*
 * Reads JSON text from left to right through one cursor, which the caller drives token by token:
 * take and next for punctuation, string and scalar for values, atEnd to close. The cursor moves
 * forward and is never set back, so after a refusal the scanner may stand anywhere and the scan
 * should be given up. Strings come back as views where possible and are decoded into the caller's
 * buffer once an escape appears.
 */
#include "protocol/core/strict_json_scanner.h"

#include <array>
#include "protocol/core/plain_ascii.h"
#include "protocol/core/text.h"

namespace tovera {

bool StrictJsonScanner::take(char expected) {
    // Stored texts are written without white space: the character is looked at before any is skipped.
    if (at_ == text_.size() || text_[at_] != expected) {
        // White space skipped here stays skipped even when the character then differs, which does
        // no harm to a later take or next.
        space();
        if (at_ == text_.size() || text_[at_] != expected) return false;
    }
    ++at_;
    return true;
}

bool StrictJsonScanner::next(char expected) {
    if (at_ < text_.size() && text_[at_] == expected) return true;
    space();
    return at_ < text_.size() && text_[at_] == expected;
}

bool StrictJsonScanner::atEnd() {
    space();
    return at_ == text_.size();
}

void StrictJsonScanner::space() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
        ++at_;
    }
}

bool StrictJsonScanner::digits() {
    const std::size_t first = at_;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
    return at_ > first;
}

namespace {

// The bytes a string holds as they are: every one but a quote, a backslash and a control character.
constexpr std::array<bool, 256> kPlainBytes = [] {
    std::array<bool, 256> plain{};
    for (std::size_t byte = 0x20; byte < plain.size(); ++byte) plain[byte] = byte != '"' && byte != '\\';
    return plain;
}();

}  // namespace

bool StrictJsonScanner::string(std::string& text) {
    std::string_view read;
    if (!string(read, text)) return false;
    // After an escape the view already points into text itself, which served as the decode buffer,
    // so there is nothing to copy.
    if (read.data() != text.data()) text.assign(read);
    return true;
}

bool StrictJsonScanner::string(std::string_view& text, std::string& decoded) {
    if (!take('"')) return false;
    // Gathers the bits of the bytes walked one by one below; its top bit tells whether any was
    // above ASCII.
    unsigned char seen = 0;
    const char* const end = text_.data() + text_.size();
    bool escaped = false;
    while (at_ < text_.size()) {
        const char* const first = text_.data() + at_;
        // Whole words of plain ASCII go first, then the table handles the bytes left over and
        // those above ASCII.
        const char* plain = pastPlainAsciiWords(first, end);
        while (plain != end && kPlainBytes[static_cast<unsigned char>(*plain)]) {
            seen |= static_cast<unsigned char>(*plain);
            ++plain;
        }
        const std::size_t length = static_cast<std::size_t>(plain - first);
        at_ += length;
        if (at_ == text_.size() || static_cast<unsigned char>(text_[at_]) < 0x20) return false;
        if (!escaped) {
            text = std::string_view(first, length);
        } else {
            decoded.append(first, length);
        }
        // The run stopped at a byte outside the table and control characters were refused above,
        // so this is a quote or a backslash. The cursor moves past it either way.
        if (text_[at_++] == '"') {
            if (escaped) text = decoded;
            // Only a text with a byte above ASCII can be malformed UTF-8.
            return (seen & 0x80) == 0 || isValidUtf8(text);
        }
        // The first escape moves the text read so far into decoded, replacing old contents; later
        // runs are appended. For a\nb, decoded grows from "a" to "a" with a newline, then takes
        // "b".
        if (!escaped) decoded.assign(text);
        escaped = true;
        if (at_ == text_.size()) return false;
        switch (text_[at_++]) {
            case '"': decoded += '"'; break;
            case '\\': decoded += '\\'; break;
            case '/': decoded += '/'; break;
            case 'b': decoded += '\b'; break;
            case 'f': decoded += '\f'; break;
            case 'n': decoded += '\n'; break;
            case 'r': decoded += '\r'; break;
            case 't': decoded += '\t'; break;
            default: return false;
        }
    }
    return false;
}

StrictJsonScanner::Scalar StrictJsonScanner::scalar() {
    space();
    const std::string_view rest = text_.substr(at_);
    for (const auto& [literal, kind] : {std::pair{std::string_view("null"), Scalar::null},
                                        std::pair{std::string_view("true"), Scalar::yes},
                                        std::pair{std::string_view("false"), Scalar::no}}) {
        // What follows the literal is not looked at: "nullx" gives null and leaves the x for the
        // caller's next take or atEnd to refuse.
        if (!rest.starts_with(literal)) continue;
        at_ += literal.size();
        return kind;
    }
    const std::size_t first = at_;
    if (at_ < text_.size() && text_[at_] == '-') ++at_;
    // A leading zero stands alone, so "01" reads as the number 0 and leaves the 1 behind.
    if (at_ < text_.size() && text_[at_] == '0') {
        ++at_;
    } else if (!digits()) {
        return Scalar::none;
    }
    if (at_ < text_.size() && text_[at_] == '.') {
        ++at_;
        if (!digits()) return Scalar::none;
    }
    constexpr std::size_t kLongestNumber = 40;
    if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) return Scalar::none;
    // The length counts the sign and the point as well as the digits.
    return at_ - first <= kLongestNumber ? Scalar::number : Scalar::none;
}

}  // namespace tovera
