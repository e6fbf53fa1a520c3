#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Text in the protocol is UTF-8 held in std::string; the wire rules count and
// order UTF-16 code units, so these helpers work in code units, never bytes.
//
// A lone UTF-16 surrogate can only live in a std::string as its three-byte
// generalized UTF-8 form (WTF-8: ED A0 80 .. ED BF BF). The helpers here read
// that form as the surrogate code unit itself; strict UTF-8 refuses it.
namespace tovera {

struct DecodedCodePoint {
    char32_t value = 0;
    std::uint8_t length = 1;  // bytes read; 1 for a malformed byte
    bool wellFormed = false;  // false: a malformed byte, value is U+FFFD
};

// Reads one code point of generalized UTF-8 starting at byte `at` (< size).
DecodedCodePoint decodeCodePoint(std::string_view text, std::size_t at);

// True when every byte sequence is well-formed UTF-8 (no surrogates, no overlongs).
bool isValidUtf8(std::string_view text);

// Number of UTF-16 code units of the text; a malformed byte counts as one.
std::size_t utf16Length(std::string_view utf8);

// The longest start of the text of at most `limit` UTF-16 code units.
std::string_view firstUtf16Units(std::string_view text, std::size_t limit);

// Negative, zero or positive, as the texts compare by UTF-16 code units.
int compareUtf16(std::string_view left, std::string_view right);

struct Utf16Less {
    bool operator()(std::string_view left, std::string_view right) const {
        return compareUtf16(left, right) < 0;
    }
};

// Unicode White_Space plus U+FEFF: the one white-space rule of trims and blank tests.
bool isWhiteSpace(char32_t codePoint);

// The text without white space at either end.
std::string_view trimWhiteSpace(std::string_view text);

// True when nothing but white space is left after trimming.
bool isBlank(std::string_view text);

// ASCII letters lowered, everything else unchanged: the lower-case form of UUID text.
std::string lowerAscii(std::string_view text);

}  // namespace tovera
