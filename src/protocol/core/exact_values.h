#pragma once

#include <boost/multiprecision/cpp_int.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovera {

using BigInteger = boost::multiprecision::cpp_int;

// The integer written by ASCII digits (leading zeros allowed), built digit by
// digit: cpp_int's own string constructor would read "012" as octal.
BigInteger integerFromDigits(std::string_view digits);

// A decimal value as units at a fixed scale: value = units / 10^scale. Only the
// two kinds below exist; neither defines equality or order: compare the units.
class ExactDecimal {
public:
    // Units of decimal text at `scale`, refused beyond `digits` digits in all.
    static BigInteger parseUnits(std::string_view text, int scale, int digits);

    const BigInteger& units() const noexcept { return units_; }
    int scale() const noexcept { return scale_; }

    // Plain decimal text with exactly `scale` fraction digits: 12.5000, -0.0005.
    std::string toWire() const;

protected:
    ExactDecimal(BigInteger units, int scale) : units_(std::move(units)), scale_(scale) {}

private:
    BigInteger units_;
    int scale_;
};

class Quantity final : public ExactDecimal {
public:
    static constexpr int kScale = 6;
    static constexpr int kDigits = 20;

    explicit Quantity(std::string_view text);
    static Quantity fromUnits(BigInteger units);

private:
    explicit Quantity(BigInteger units) : ExactDecimal(std::move(units), kScale) {}
};

class Money final : public ExactDecimal {
public:
    static constexpr int kScale = 4;
    static constexpr int kDigits = 19;

    explicit Money(std::string_view text);
    static Money fromUnits(BigInteger units);

private:
    explicit Money(BigInteger units) : ExactDecimal(std::move(units), kScale) {}
};

// The wire text of money with these units.
std::string moneyText(const BigInteger& units);

// Numeric order of two decimal texts of any scale (white space around them ignored).
int compareDecimals(std::string_view left, std::string_view right);

// The rounding rules of the protocol; every rounding goes through roundQuotient.
enum class Rounding {
    halfUp,            // ties toward positive infinity
    halfAwayFromZero,  // ties away from zero, the same for a value and its negation
    floor,             // toward negative infinity
};

// numerator / denominator (denominator above zero) to a whole number by the rule.
BigInteger roundQuotient(const BigInteger& numerator, const BigInteger& denominator, Rounding rule);

// Units at `fromScale` as units at `toScale`: exact when the scale grows, else by the rule.
BigInteger roundUnits(const BigInteger& units, int fromScale, int toScale, Rounding rule);

// Sum of the products of each (decimal, decimal) pair in whole hundredths,
// half away from zero.
BigInteger sumProductsCents(const std::vector<std::pair<std::string, std::string>>& pairs);

// A sequence, revision or row version: 0 ..= 2^63 - 1, travelling as canonical text.
class ProtocolInt64 {
public:
    static constexpr std::int64_t maximum = INT64_MAX;

    static ProtocolInt64 parse(std::string_view text, bool positive = false);
    // A value computed here (the next sequence); negative values are an ArgumentError.
    static ProtocolInt64 fromValue(std::int64_t value);

    std::int64_t value() const noexcept { return value_; }
    std::string toWire() const;
    int compareTo(const ProtocolInt64& other) const noexcept;
    friend bool operator==(const ProtocolInt64&, const ProtocolInt64&) = default;

private:
    explicit ProtocolInt64(std::int64_t value) : value_(value) {}
    std::int64_t value_;
};

// A zoned ISO-8601 instant: kept as the text it came in, ordered by its UTC
// microseconds. No equality: the same moment may be written in many texts.
class ProtocolInstant {
public:
    // YYYY-MM-DDTHH:MM:SS[.f{1,6}](Z|+HH:MM|-HH:MM)
    static ProtocolInstant parse(std::string_view text);
    // Also the service database's form: YYYY-MM-DD HH:MM:SS[.f{1,6}](+|-)HH[:MM]
    static ProtocolInstant parseResponse(std::string_view text);

    const std::string& text() const noexcept { return text_; }
    std::int64_t microseconds() const noexcept { return microseconds_; }
    int compareTo(const ProtocolInstant& other) const noexcept;

private:
    ProtocolInstant(std::string text, std::int64_t microseconds)
        : text_(std::move(text)), microseconds_(microseconds) {}
    std::string text_;
    std::int64_t microseconds_;
};

}  // namespace tovera
