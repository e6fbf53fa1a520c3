/*
 * Reads decimal, integer and timestamp text into exact integers and writes them back, with no
 * floating point. A decimal becomes whole units and a scale, 12.50 being 1250 at scale 2; operands
 * are brought to a common scale before they are compared or added, and roundUnits and
 * roundQuotient narrow a scale again. Sums of products first try 128-bit arithmetic and fall back
 * to big integers, so both paths must give the same result. Instants become microseconds since
 * 1970 in UTC but keep the text they came from. Malformed text is refused with FormatException.
 */
#include "protocol/core/exact_values.h"

#include <charconv>
#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>

#include "protocol/core/failures.h"
#include "protocol/core/few_digits.h"
#include "protocol/core/shapes.h"
#include "protocol/core/text.h"

namespace tovera {

namespace {

BigInteger pow10(unsigned exponent) { return boost::multiprecision::pow(BigInteger(10), exponent); }

// Units and scale of decimal text of any length, as compareDecimals and
// sumProductsCents read their operands.
struct ScaledUnits {
    BigInteger units;
    unsigned scale;
};

// Trailing zeros stay in the scale: "1.50" gives 150 at scale 2, "1.5" gives 15 at scale 1.
// Callers even this out with atScale.
ScaledUnits readDecimal(std::string_view text) {
    const auto parts = matchDecimal(trimWhiteSpace(text), {.minus = true});
    if (!parts) {
        throw FormatException("Expected decimal text");
    }
    std::string digits(parts->integerDigits);
    digits += parts->fractionDigits;
    BigInteger units = integerFromFewDigits(digits);
    if (parts->negative) {
        units = -units;
    }
    return {std::move(units), static_cast<unsigned>(parts->fractionDigits.size())};
}

// The units of decimal text of at most 18 digits, as money and quantities
// are, with its scale in `scale`; none for other text.
std::optional<std::int64_t> smallUnits(std::string_view text, unsigned& scale) {
    // Eighteen nines are below the int64 maximum of about 9.22 × 10^18, so the loop below cannot
    // overflow. Leading zeros count towards the limit.
    constexpr std::size_t kDigits = 18;
    const auto parts = matchDecimal(trimWhiteSpace(text), {.minus = true});
    if (!parts || parts->integerDigits.size() + parts->fractionDigits.size() > kDigits) {
        return std::nullopt;
    }
    std::int64_t units = 0;
    for (const std::string_view digits : {parts->integerDigits, parts->fractionDigits}) {
        for (const char c : digits) units = units * 10 + (c - '0');
    }
    scale = static_cast<unsigned>(parts->fractionDigits.size());
    return parts->negative ? -units : units;
}

// Multiplies `units` by ten, `by` times. After a false return `units` no longer holds a usable
// value, so the caller has to give up on it.
bool scaledUp(__int128& units, unsigned by) {
    for (; by > 0; --by) {
        if (__builtin_mul_overflow(units, 10, &units)) return false;
    }
    return true;
}

// sumProductsCents in 128 bits, which is most of a long report's arithmetic;
// none when an operand is longer or a step would overflow, and big integers
// then do it.
std::optional<BigInteger> smallSumProductsCents(const std::vector<std::pair<std::string, std::string>>& pairs) {
    __int128 sum = 0;
    unsigned scale = 0;
    for (const auto& [left, right] : pairs) {
        unsigned leftScale = 0;
        unsigned rightScale = 0;
        const std::optional<std::int64_t> a = smallUnits(left, leftScale);
        const std::optional<std::int64_t> b = smallUnits(right, rightScale);
        if (!a || !b) return std::nullopt;
        // Two factors below 10^18 give a product below 10^36, well within 128 bits.
        __int128 product = static_cast<__int128>(*a) * *b;
        const unsigned productScale = leftScale + rightScale;
        // `sum` is held at the widest scale met so far, and whichever side is coarser is raised.
        // With 150 at scale 2 and a product of 5 at scale 3, the sum becomes 1500 and then 1505.
        if (productScale > scale) {
            if (!scaledUp(sum, productScale - scale)) return std::nullopt;
            scale = productScale;
        } else if (!scaledUp(product, scale - productScale)) {
            return std::nullopt;
        }
        if (__builtin_add_overflow(sum, product, &sum)) return std::nullopt;
    }
    // Nothing to round here: 15 at scale 1 becomes 150 cents, and an empty list gives 0.
    if (scale <= 2) {
        if (!scaledUp(sum, 2 - scale)) return std::nullopt;
        return BigInteger(sum);
    }
    // Half away from zero on the magnitude; scales of two 18-digit operands stay below 10^38.
    __int128 step = 1;
    if (!scaledUp(step, scale - 2)) return std::nullopt;
    const bool negative = sum < 0;
    // Negated as unsigned, since the lowest signed value has no positive counterpart.
    const unsigned __int128 magnitude = negative ? 0 - static_cast<unsigned __int128>(sum) : sum;
    const auto divisor = static_cast<unsigned __int128>(step);
    const unsigned __int128 rest = magnitude % divisor;
    // Comparing `rest` with `divisor - rest` asks whether twice the rest reaches the divisor
    // without doubling it. At scale 4, -12350 leaves a rest of 50 out of 100 and gives -124;
    // -12345 leaves 45 and gives -123.
    const auto cents = static_cast<__int128>(magnitude / divisor + (rest >= divisor - rest ? 1 : 0));
    return BigInteger(negative ? -cents : cents);
}

// `scale` must not be below the value's own: the unsigned difference would wrap to a huge
// exponent.
BigInteger atScale(const ScaledUnits& value, unsigned scale) {
    return scale == value.scale ? value.units : value.units * pow10(scale - value.scale);
}

// Text of nothing but zeros comes back empty, so zero has no significant digits, and
// integerFromDigits reads the empty text as 0.
std::string_view withoutLeadingZeros(std::string_view digits) {
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view() : digits.substr(first);
}

int twoDigits(std::string_view text, std::size_t at) { return asciiDigitsValue(text.substr(at, 2)); }

int fourDigits(std::string_view text, std::size_t at) { return asciiDigitsValue(text.substr(at, 4)); }

// "YYYY-MM-DD?HH:MM:SS" at the start of the text, with `separator` between date and time.
bool hasDateTimeShape(std::string_view text, char separator) {
    // The length is tested first, so the fixed positions after it exist. Digits are checked for
    // shape alone; hour, minute and second ranges are left to ProtocolInstant::parse.
    return text.size() >= 19 && isDateShape(text.substr(0, 10)) && text[10] == separator &&
           isAsciiDigitsAt(text, 11, 2) && text[13] == ':' && isAsciiDigitsAt(text, 14, 2) && text[16] == ':' &&
           isAsciiDigitsAt(text, 17, 2);
}

// Length of ".f{1,6}" at `at`, 0 when absent, npos when malformed.
std::size_t fractionLength(std::string_view text, std::size_t at) {
    if (at >= text.size() || text[at] != '.') {
        return 0;
    }
    std::size_t end = at + 1;
    while (end < text.size() && isAsciiDigit(text[end])) {
        ++end;
    }
    const std::size_t digits = end - at - 1;
    // The length includes the point, so ".123" gives 4, while a lone "." or a seventh digit is
    // malformed.
    return digits >= 1 && digits <= 6 ? end - at : std::string_view::npos;
}

}  // namespace

// Expects digits only and checks neither characters nor length. It takes 18 digits at a time
// because 10^18 still fits in 64 bits, which leaves one big-integer step per chunk: 20 digits are
// read as 18, then multiplied by 100 and the last two added.
BigInteger integerFromDigits(std::string_view digits) {
    BigInteger value;
    while (!digits.empty()) {
        const std::size_t take = digits.size() < 18 ? digits.size() : 18;
        std::uint64_t chunk = 0;
        std::uint64_t scale = 1;
        for (const char c : digits.substr(0, take)) {
            chunk = chunk * 10 + static_cast<std::uint64_t>(c - '0');
            scale *= 10;
        }
        value = value * scale + chunk;
        digits.remove_prefix(take);
    }
    return value;
}

BigInteger integerFromFewDigits(std::string_view digits) {
    // Bounds the work a long text can cause; leading zeros count as digits here.
    if (digits.size() > kMaxDecimalDigits) throw FormatException("Too many digits in a number");
    return integerFromDigits(digits);
}

// The result is `text` in units of 10^-scale: "1.5" at scale 3 becomes "15" padded to "1500".
// Extra fraction digits are refused even when they are zeros, so "1.500" does not fit scale 2.
BigInteger ExactDecimal::parseUnits(std::string_view text, int scale, int digits) {
    const auto parts = matchDecimal(text, {.minus = true});
    if (!parts) {
        throw FormatException("Expected decimal text");
    }
    if (parts->fractionDigits.size() > static_cast<std::size_t>(scale)) {
        throw FormatException("Excess decimal scale");
    }
    std::string unitDigits(parts->integerDigits);
    unitDigits += parts->fractionDigits;
    unitDigits.append(static_cast<std::size_t>(scale) - parts->fractionDigits.size(), '0');
    // Precision is counted without leading zeros but with the padding: "0.005" at scale 3 uses one
    // digit, "5" uses four.
    const std::string_view significant = withoutLeadingZeros(unitDigits);
    if (significant.size() > static_cast<std::size_t>(digits)) {
        throw FormatException("Excess decimal precision");
    }
    BigInteger units = integerFromDigits(significant);
    if (parts->negative) {
        units = -units;
    }
    return units;
}

namespace {

// The magnitude's decimal digits; written straight from a machine word where it fits, which
// every figure of a sale or a stock does, as the big integer's own writing costs far more.
std::string magnitudeDigits(const BigInteger& units) {
    static const BigInteger wordMax(std::numeric_limits<std::uint64_t>::max());
    // Points at `units` itself unless it is negative, so the common case makes no copy.
    const BigInteger* magnitude = &units;
    BigInteger negated;
    if (units.sign() < 0) {
        negated = -units;
        magnitude = &negated;
    }
    if (*magnitude > wordMax) return magnitude->str();
    // The largest 64-bit value has exactly 20 digits. to_chars writes no terminator, hence the
    // string is built from the end it returns.
    char buffer[20];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, magnitude->convert_to<std::uint64_t>());
    return std::string(buffer, written.ptr);
}

}  // namespace

std::string ExactDecimal::toWire() const {
    std::string digits = magnitudeDigits(units_);
    const auto scale = static_cast<std::size_t>(scale_);
    // Padding leaves at least one digit before the point: -5 at scale 2 goes from "5" to "005",
    // then "0.05", then "-0.05". The sign comes last so that the zeros and the point are placed
    // among digits alone.
    if (digits.size() < scale + 1) {
        digits.insert(0, scale + 1 - digits.size(), '0');
    }
    digits.insert(digits.size() - scale, 1, '.');
    if (units_.sign() < 0) {
        digits.insert(0, 1, '-');
    }
    return digits;
}

Quantity::Quantity(std::string_view text) : ExactDecimal(parseUnits(text, kScale, kDigits), kScale) {}

Quantity Quantity::fromUnits(BigInteger units) { return Quantity(std::move(units)); }

Money::Money(std::string_view text) : ExactDecimal(parseUnits(text, kScale, kDigits), kScale) {}

Money Money::fromUnits(BigInteger units) { return Money(std::move(units)); }

std::string moneyText(const BigInteger& units) { return Money::fromUnits(units).toWire(); }

int compareDecimals(std::string_view left, std::string_view right) {
    const ScaledUnits a = readDecimal(left);
    const ScaledUnits b = readDecimal(right);
    const unsigned scale = a.scale > b.scale ? a.scale : b.scale;
    // At the wider scale "1.5" and "1.50" are both 150 and compare equal.
    const int order = atScale(a, scale).compare(atScale(b, scale));
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

BigInteger sumProductsCents(const std::vector<std::pair<std::string, std::string>>& pairs) {
    // None also comes back for malformed text; the loop below then reads it again, and readDecimal
    // throws.
    if (std::optional<BigInteger> small = smallSumProductsCents(pairs)) return std::move(*small);
    std::vector<ScaledUnits> products;
    products.reserve(pairs.size());
    unsigned scale = 0;
    for (const auto& [left, right] : pairs) {
        ScaledUnits a = readDecimal(left);
        const ScaledUnits b = readDecimal(right);
        // Multiplying units adds the scales: 1.5 times 0.25 is 15 times 25, 375 at scale 3. The
        // products are kept until the widest scale is known.
        products.push_back({a.units * b.units, a.scale + b.scale});
        scale = products.back().scale > scale ? products.back().scale : scale;
    }
    BigInteger sum;
    for (const ScaledUnits& product : products) {
        sum += atScale(product, scale);
    }
    // Rounded once, on the whole sum: two products of 0.005 make 0.010, one cent, where rounding
    // them singly would make two.
    return roundUnits(sum, static_cast<int>(scale), 2, Rounding::halfAwayFromZero);
}

// `denominator` must be positive, as the remainder tests rely on it. For -7 over 2,
// halfAwayFromZero gives -4, halfUp gives -3, and a rule that is neither gets the floor, -4.
BigInteger roundQuotient(const BigInteger& numerator, const BigInteger& denominator, Rounding rule) {
    const bool negative = numerator.sign() < 0;
    BigInteger quotient;
    BigInteger remainder;
    if (rule == Rounding::halfAwayFromZero) {
        boost::multiprecision::divide_qr(BigInteger(abs(numerator)), denominator, quotient, remainder);
        if (remainder * 2 >= denominator) {
            ++quotient;
        }
        return negative ? BigInteger(-quotient) : quotient;
    }
    // The floor quotient; half up takes one more from half a denominator up.
    boost::multiprecision::divide_qr(numerator, denominator, quotient, remainder);
    // divide_qr cuts towards zero and gives the remainder the numerator's sign. -7 over 2 comes
    // out as -3 rest -1 and is turned into -4 rest 1, so the half test sees a nonnegative
    // remainder.
    if (remainder.sign() < 0) {
        --quotient;
        remainder += denominator;
    }
    if (rule == Rounding::halfUp && remainder * 2 >= denominator) {
        ++quotient;
    }
    return quotient;
}

BigInteger roundUnits(const BigInteger& units, int fromScale, int toScale, Rounding rule) {
    // Widening is exact, so `rule` plays no part in it.
    if (toScale >= fromScale) {
        return units * pow10(static_cast<unsigned>(toScale - fromScale));
    }
    return roundQuotient(units, pow10(static_cast<unsigned>(fromScale - toScale)), rule);
}

ProtocolInt64 ProtocolInt64::parse(std::string_view text, bool positive) {
    if (!isCanonicalNonNegativeInteger(text)) {
        throw FormatException("Expected canonical nonnegative int64 text");
    }
    constexpr std::string_view kMaximum = "9223372036854775807";
    // Digit texts of equal length order as their numbers do, so the range is settled before any
    // conversion, and from_chars below cannot overflow.
    if (text.size() > kMaximum.size() || (text.size() == kMaximum.size() && text > kMaximum) ||
        (positive && text == "0")) {
        throw FormatException("Protocol integer out of range");
    }
    std::int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return ProtocolInt64(value);
}

ProtocolInt64 ProtocolInt64::fromValue(std::int64_t value) {
    if (value < 0) {
        // A bad value from code is an ArgumentError, unlike the FormatException for bad text; zero
        // is accepted.
        throw ArgumentError("Protocol integer out of range");
    }
    return ProtocolInt64(value);
}

std::string ProtocolInt64::toWire() const { return std::to_string(value_); }

int ProtocolInt64::compareTo(const ProtocolInt64& other) const noexcept {
    return value_ < other.value_ ? -1 : (value_ > other.value_ ? 1 : 0);
}

ProtocolInstant ProtocolInstant::parse(std::string_view text) {
    // The zone is either "Z" or six characters such as "+02:00". Empty text takes the second
    // branch and is refused by the shape check.
    const std::size_t zoneLength = !text.empty() && text.back() == 'Z' ? 1 : 6;
    const bool shaped = [&] {
        if (!hasDateTimeShape(text, 'T') || text.size() < 19 + zoneLength) {
            return false;
        }
        const std::size_t zone = text.size() - zoneLength;
        if (zoneLength == 6 && !((text[zone] == '+' || text[zone] == '-') && isAsciiDigitsAt(text, zone + 1, 2) &&
                                 text[zone + 3] == ':' && isAsciiDigitsAt(text, zone + 4, 2))) {
            return false;
        }
        const std::size_t fraction = fractionLength(text, 19);
        // The fraction has to end exactly where the zone starts, so nothing can stand between
        // them.
        return fraction != std::string_view::npos && 19 + fraction == zone;
    }();
    if (!shaped) {
        throw FormatException("Expected zoned protocol instant");
    }
    const int year = fourDigits(text, 0);
    const int month = twoDigits(text, 5);
    const int day = twoDigits(text, 8);
    const int hour = twoDigits(text, 11);
    const int minute = twoDigits(text, 14);
    const int second = twoDigits(text, 17);
    // Day 31 passes here for every month; date.ok() below refuses days such as 02-30. Year 0 and
    // second 60 are refused.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59) {
        throw FormatException("Invalid calendar instant");
    }
    std::int64_t fraction = 0;
    const std::size_t zone = text.size() - zoneLength;
    // Position 20 is the first digit after the point. Places missing before the zone read as 0, so
    // ".5" gives 500000, and no fraction gives 0.
    for (std::size_t i = 20, place = 0; place < 6; ++place, ++i) {
        fraction = fraction * 10 + (i < zone ? text[i] - '0' : 0);
    }
    using namespace std::chrono;
    const year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                              std::chrono::day(static_cast<unsigned>(day))};
    if (!date.ok()) {
        throw FormatException("Invalid calendar date");
    }
    std::int64_t offsetMinutes = 0;
    if (zoneLength == 6) {
        const int offsetHours = twoDigits(text, zone + 1);
        const int offsetRest = twoDigits(text, zone + 4);
        if (offsetHours > 23 || offsetRest > 59) {
            throw FormatException("Invalid offset");
        }
        // The sign covers hours and minutes together: "-03:30" is -210.
        offsetMinutes = (offsetHours * 60 + offsetRest) * (text[zone] == '-' ? -1 : 1);
    }
    const std::int64_t days = sys_days(date).time_since_epoch().count();
    const std::int64_t secondOfDay = (hour * 60 + minute) * 60 + second;
    // The offset is subtracted to reach UTC: 1970-01-01T02:00:00+02:00 gives 0. Dates before 1970
    // give negative counts.
    const std::int64_t micros =
        (days * 86400 + secondOfDay) * 1'000'000 + fraction - offsetMinutes * 60 * 1'000'000;
    return ProtocolInstant(std::string(text), micros);
}

// Also takes a space between date and time and an offset of hours alone. Text of another shape
// goes to parse, which accepts its own form or throws its own error.
ProtocolInstant ProtocolInstant::parseResponse(std::string_view text) {
    if (!hasDateTimeShape(text, ' ')) {
        return parse(text);
    }
    const std::size_t fraction = fractionLength(text, 19);
    if (fraction == std::string_view::npos) {
        return parse(text);
    }
    const std::size_t zone = 19 + fraction;
    const bool hoursOnly = text.size() == zone + 3;
    const bool shaped = (hoursOnly || text.size() == zone + 6) && (text[zone] == '+' || text[zone] == '-') &&
                        isAsciiDigitsAt(text, zone + 1, 2) && (hoursOnly || (text[zone + 3] == ':' && isAsciiDigitsAt(text, zone + 4, 2)));
    if (!shaped) {
        return parse(text);
    }
    // "2024-05-01 10:00:00.5+00" is rewritten as "2024-05-01T10:00:00.5+00:00", so parse does the
    // range checks and the arithmetic. The instant still keeps the text as received.
    std::string strict(text.substr(0, zone + 3));
    strict[10] = 'T';
    strict += hoursOnly ? std::string_view(":00") : text.substr(zone + 3);
    return ProtocolInstant(std::string(text), parse(strict).microseconds());
}

// Orders by the moment and not by the text: 10:00Z and 12:00+02:00 on the same day compare as 0.
int ProtocolInstant::compareTo(const ProtocolInstant& other) const noexcept {
    return microseconds_ < other.microseconds_ ? -1 : (microseconds_ > other.microseconds_ ? 1 : 0);
}

}  // namespace tovera
