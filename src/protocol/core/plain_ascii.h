#pragma once

#include <cstdint>
#include <cstring>

namespace tovera {

// Past the run of bytes from `at` that a JSON string holds as they are and that are ASCII (every one
// but a quote, a backslash, a control character or a byte above ASCII), eight at a time. It stops at
// the first word holding any other byte, or fewer than eight bytes before `end`: the caller reads on
// byte by byte from there. Stored and written texts are mostly such runs.
inline const char* pastPlainAsciiWords(const char* at, const char* end) {
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    constexpr std::uint64_t kHighs = 0x8080808080808080;
    // Whether a byte of the word is below `limit` (at most 0x80); exact for the word as a whole.
    const auto anyBelow = [](std::uint64_t word, std::uint64_t limit) { return (word - kOnes * limit) & ~word & kHighs; };
    while (end - at >= 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, at, sizeof word);
        const std::uint64_t special = anyBelow(word, 0x20) | anyBelow(word ^ (kOnes * '"'), 1) |
                                      anyBelow(word ^ (kOnes * '\\'), 1) | (word & kHighs);
        if (special != 0) break;
        at += 8;
    }
    return at;
}

}  // namespace tovera
