/*
 * Decodes UTF-8 one code point at a time and builds the counting, comparing, trimming and cutting
 * of text on that one decoder. A malformed byte is read as a replacement character of length one,
 * so every loop moves on and ends. Surrogates in three-byte form pass the decoder, and the strict
 * check refuses them separately. Loops over mostly ASCII text step past single bytes without
 * decoding.
 */
#include "protocol/core/text.h"

#include <utility>

namespace tovera {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Continuation bytes have the form 10xxxxxx, so the top two bits decide.
bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

std::size_t codePointStart(std::string_view text, std::size_t at) {
    // Reads text[at], so at must lie below the size. In malformed text this can step back over
    // more than three bytes, and the caller must check what it finds.
    while (at > 0 && isContinuation(static_cast<unsigned char>(text[at]))) {
        --at;
    }
    return at;
}

// The UTF-16 code units of generalized UTF-8 text from byte `at` on, one at a time.
class Utf16Units {
public:
    Utf16Units(std::string_view text, std::size_t at) : text_(text), at_(at) {}

    // Zero can mean "no trail pending" because a real trail unit is at least 0xDC00. Callers test
    // this before next, which reads at the cursor without a check of its own.
    bool atEnd() const { return trail_ == 0 && at_ >= text_.size(); }

    char32_t next() {
        if (trail_ != 0) {
            return std::exchange(trail_, 0);
        }
        const DecodedCodePoint point = decodeCodePoint(text_, at_);
        at_ += point.length;
        if (point.value < 0x10000) {
            return point.value;
        }
        // U+1F600 less 0x10000 is 0xF600: the low ten bits, 0x200, give the trail 0xDE00 kept for
        // the next call, and the upper bits, 0x3D, give the lead 0xD83D returned now.
        trail_ = 0xDC00 + ((point.value - 0x10000) & 0x3FF);
        return 0xD800 + ((point.value - 0x10000) >> 10);
    }

private:
    std::string_view text_;
    std::size_t at_;
    char32_t trail_ = 0;
};

}  // namespace

DecodedCodePoint decodeCodePoint(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return {lead, 1, true};
    }
    std::uint8_t length = 0;
    char32_t value = 0;
    char32_t smallest = 0;
    // C0 and C1 could start only overlong forms and leads above F4 only values past U+10FFFF, so
    // both fall to the malformed branch along with stray continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, smallest = 0x10000;
    } else {
        return {kReplacement, 1, false};
    }
    // A sequence cut off by the end of the text is malformed at its lead byte; this also keeps the
    // reads below in range.
    if (text.size() - at < length) {
        return {kReplacement, 1, false};
    }
    for (std::uint8_t i = 1; i < length; ++i) {
        if (!isContinuation(byte(i))) {
            return {kReplacement, 1, false};
        }
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        value = (value << 6) | (byte(i) & 0x3F);
    }
    // The smallest value refuses overlong forms: E0 80 80 decodes to 0, below 0x800. The upper
    // limit is still needed for lead F4, as F4 90 80 80 gives 0x110000.
    if (value < smallest || value > 0x10FFFF) {
        return {kReplacement, 1, false};
    }
    return {value, length, true};
}

bool isValidUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
            continue;
        }
        const DecodedCodePoint point = decodeCodePoint(text, at);
        // The decoder counts surrogates as well formed, so strict UTF-8 has to refuse them here.
        if (!point.wellFormed || (point.value >= 0xD800 && point.value <= 0xDFFF)) {
            return false;
        }
        at += point.length;
    }
    return true;
}

std::size_t utf16Length(std::string_view utf8) {
    std::size_t units = 0;
    for (std::size_t at = 0; at < utf8.size();) {
        if (static_cast<unsigned char>(utf8[at]) < 0x80) {
            ++units, ++at;
            continue;
        }
        const DecodedCodePoint point = decodeCodePoint(utf8, at);
        units += point.value >= 0x10000 ? 2 : 1;
        at += point.length;
    }
    return units;
}

int compareUtf16(std::string_view left, std::string_view right) {
    const std::size_t shorter = left.size() < right.size() ? left.size() : right.size();
    std::size_t differ = 0;
    while (differ < shorter && left[differ] == right[differ]) {
        ++differ;
    }
    // One text is a start of the other, or they are equal, so length alone decides.
    if (differ == shorter) {
        return left.size() < right.size() ? -1 : (left.size() > right.size() ? 1 : 0);
    }
    // Two ASCII bytes are whole code points, each one code unit: they decide alone.
    const auto byteA = static_cast<unsigned char>(left[differ]);
    const auto byteB = static_cast<unsigned char>(right[differ]);
    if (byteA < 0x80 && byteB < 0x80) return byteA < byteB ? -1 : 1;
    // Byte order is code point order, which differs from code unit order where
    // a supplementary code point meets U+E000..U+FFFF or a lone surrogate, so
    // the code units from the first differing code point on decide.
    const std::size_t start = codePointStart(left, differ);
    // In well-formed text both sides share the lead byte of a code point that differs in a later
    // byte, so the start found in left serves right too.
    Utf16Units a(left, start);
    Utf16Units b(right, start);
    while (!a.atEnd() && !b.atEnd()) {
        const char32_t unitA = a.next();
        const char32_t unitB = b.next();
        // U+FFFF against U+10000 shows the difference: its bytes sort first, EF before F0, but its
        // unit 0xFFFF sorts after the lead 0xD800.
        if (unitA != unitB) {
            return unitA < unitB ? -1 : 1;
        }
    }
    if (a.atEnd() != b.atEnd()) {
        return a.atEnd() ? -1 : 1;
    }
    // Only malformed bytes, or a pair written as two surrogates, read as the
    // same code units and still differ.
    return static_cast<unsigned char>(left[differ]) < static_cast<unsigned char>(right[differ]) ? -1 : 1;
}

bool isWhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

std::string_view trimWhiteSpace(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const DecodedCodePoint point = decodeCodePoint(text, begin);
        // A malformed byte counts as text, so trimming stops at it.
        if (!point.wellFormed || !isWhiteSpace(point.value)) {
            break;
        }
        begin += point.length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        const std::size_t start = codePointStart(text, end - 1);
        const DecodedCodePoint point = decodeCodePoint(text, start);
        // The code point found by stepping back must end exactly at end; otherwise stray
        // continuation bytes follow it and nothing more is trimmed.
        if (!point.wellFormed || start + point.length != end || !isWhiteSpace(point.value)) {
            break;
        }
        end = start;
    }
    return text.substr(begin, end - begin);
}

bool isBlank(std::string_view text) { return trimWhiteSpace(text).empty(); }

std::string lowerAscii(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) {
        // Bytes of multi-byte sequences lie outside A to Z, so UTF-8 text stays intact.
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lowered;
}

std::string_view firstUtf16Units(std::string_view text, std::size_t limit) {
    std::size_t units = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const DecodedCodePoint point = decodeCodePoint(text, at);
        const std::size_t width = point.value > 0xFFFF ? 2 : 1;
        // A pair is never split: with a limit of 1, text starting with U+1F600 gives an empty
        // view.
        if (units + width > limit) break;
        units += width;
        at += point.length;
    }
    return text.substr(0, at);
}

}  // namespace tovera
