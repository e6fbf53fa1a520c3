#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "protocol/core/shapes.h"

namespace tovera {

// A left-to-right cursor for the hand-written date and time readers; every
// reader consumes only on success, and a copy saves a place to return to.
class DigitCursor {
public:
    explicit DigitCursor(std::string_view text) : text_(text) {}

    bool atEnd() const { return at_ == text_.size(); }

    bool take(char c) {
        if (!atEnd() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }

    // The next character when it is one of `choices`.
    std::optional<char> takeOneOf(std::string_view choices) {
        if (!atEnd() && choices.find(text_[at_]) != std::string_view::npos) {
            return text_[at_++];
        }
        return std::nullopt;
    }

    bool nextIsDigit() const { return !atEnd() && isAsciiDigit(text_[at_]); }

    // Exactly `count` digits as a number.
    std::optional<int> digits(std::size_t count) {
        if (!isAsciiDigitsAt(text_, at_, count)) {
            return std::nullopt;
        }
        const int value = asciiDigitsValue(text_.substr(at_, count));
        at_ += count;
        return value;
    }

    // One or more digits read as microseconds; digits beyond the sixth are dropped.
    std::optional<int> fractionMicroseconds() {
        if (!nextIsDigit()) {
            return std::nullopt;
        }
        int micros = 0;
        int place = 0;
        while (nextIsDigit()) {
            if (place < 6) {
                micros = micros * 10 + (text_[at_] - '0');
                ++place;
            }
            ++at_;
        }
        for (; place < 6; ++place) {
            micros *= 10;
        }
        return micros;
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace tovera
