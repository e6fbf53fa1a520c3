#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tovera {

// A strict reader of plain JSON text, for fast paths over stored texts. It
// accepts only text that decodes without failure to exactly what it reads;
// whatever it refuses, the caller decodes in full instead, which also gives
// that text's failures.
class StrictJsonScanner {
public:
    enum class Scalar { null, yes, no, number, none };

    explicit StrictJsonScanner(std::string_view text) : text_(text) {}

    // Takes the character after any white space; false when another comes.
    bool take(char expected);
    // Whether the character after any white space is this one, without taking it.
    bool next(char expected);
    bool atEnd();
    // A string's text. Refused: \u escapes (lone surrogates decode apart),
    // control characters and malformed UTF-8, which decoding refuses too.
    bool string(std::string& text);
    // The same text without a copy while the string holds no escape: a view into
    // the scanned text, else into `decoded`, which it is decoded into.
    bool string(std::string_view& text, std::string& decoded);
    // A literal, or a number without an exponent (whose range decoding would check).
    Scalar scalar();

private:
    void space();
    bool digits();

    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace tovera
