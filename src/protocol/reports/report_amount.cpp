/*
 * Does exact money arithmetic on a signed 64-bit count of hundredths and reads report members from
 * JSON. Amount text goes through parse, which rounds once on the magnitude and applies the sign
 * last; toWire goes the other way, and show groups its result. The strict field readers throw when
 * a member does not fit, whereas the lenient ones replace or drop what they cannot use.
 * Percentages are the one place where a value becomes floating point.
 */
#include "protocol/reports/report_amount.h"

#include <charconv>
#include <limits>
#include <system_error>

#include "protocol/core/decimal_text.h"
#include "protocol/core/members.h"
#include "protocol/core/failures.h"
#include "protocol/core/shapes.h"

namespace tovera {

namespace {

constexpr DecimalForm kAmountForm{.minus = true, .integerDigits = 17, .fractionDigits = 4};
constexpr std::uint64_t kLargestMagnitude = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

// Subtracting in unsigned arithmetic also works for the smallest 64-bit value, whose positive
// counterpart does not fit the signed type; negating it directly would be undefined.
std::uint64_t magnitude(std::int64_t value) {
    return value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
}

[[noreturn]] void refuseSum() { throw ArgumentError("Report amount beyond the 64-bit range"); }

}  // namespace

ReportAmount ReportAmount::parse(std::string_view text) {
    const auto refuse = [&] { return FormatException("Expected an amount, got " + std::string(text)); };
    const auto parts = matchDecimal(text, kAmountForm);
    if (!parts) {
        throw refuse();
    }
    // At most 21 digits are exact in 128 bits: reports parse amounts by the
    // hundred thousand, and big integers would be most of their time.
    unsigned __int128 cents = 0;
    // Whole and fraction digits run together into one integer, so "12.345" becomes 12345 with
    // scale 3. The point survives only in scale, which the steps below use to get back to
    // hundredths.
    for (const std::string_view digits : {parts->integerDigits, parts->fractionDigits}) {
        for (const char digit : digits) cents = cents * 10 + static_cast<unsigned>(digit - '0');
    }
    const std::size_t scale = parts->fractionDigits.size();
    if (scale < 2) {
        cents *= scale == 0 ? 100 : 10;
    } else if (scale > 2) {
        // Half away from zero, on the magnitude.
        const unsigned __int128 step = scale == 3 ? 10 : 100;
        // Adding half a step before the truncating division rounds half up: 12345 gives (12345 +
        // 5) / 10 = 1235, or 12.35, while "12.3449" gives (123449 + 50) / 100 = 1234. The sign is
        // not applied yet, so "-12.345" becomes -12.35.
        cents = (cents + step / 2) / step;
    }
    // Seventeen whole digits and two decimals can exceed the 64-bit limit, so this check must come
    // before the narrowing cast. It also keeps the negation below from overflowing.
    if (cents > kLargestMagnitude) {
        throw refuse();
    }
    const auto value = static_cast<std::int64_t>(cents);
    return ReportAmount(parts->negative ? -value : value);
}

std::string ReportAmount::toWire() const {
    const std::uint64_t units = magnitude(hundredths_);
    const std::uint64_t cents = units % 100;
    // The sign comes from the stored value because the whole units can lose it: -5 has 0 whole
    // units and must still read "-0.05".
    std::string text = hundredths_ < 0 ? "-" : "";
    text += std::to_string(units / 100);
    text += '.';
    text += static_cast<char>('0' + cents / 10);
    text += static_cast<char>('0' + cents % 10);
    return text;
}

std::string ReportAmount::show() const { return readableDecimalText(toWire(), 2); }

ReportAmount ReportAmount::operator+(ReportAmount other) const {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(hundredths_, other.hundredths_, &sum)) {
        refuseSum();
    }
    return ReportAmount(sum);
}

ReportAmount ReportAmount::operator-(ReportAmount other) const {
    std::int64_t difference = 0;
    if (__builtin_sub_overflow(hundredths_, other.hundredths_, &difference)) {
        refuseSum();
    }
    return ReportAmount(difference);
}

int ReportAmount::compareTo(ReportAmount other) const noexcept {
    return hundredths_ < other.hundredths_ ? -1 : (hundredths_ > other.hundredths_ ? 1 : 0);
}

ReportAmount reportAmountField(const Json& object, std::string_view key) {
    return ReportAmount::parse(stringField(object, key));
}

// Only the form is checked. The text is returned as received, so trailing zeros and digits beyond
// double precision survive.
std::string reportQuantityField(const Json& object, std::string_view key) {
    std::string text = stringField(object, key);
    if (!matchDecimal(text, {.minus = true})) {
        throw FormatException("Expected quantity " + std::string(key));
    }
    return text;
}

double reportPercentField(const Json& object, std::string_view key) {
    const std::string text = reportQuantityField(object, key);
    double value = 0;
    // from_chars, unlike strtod, ignores the process locale's decimal point.
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc::result_out_of_range) {
        // from_chars leaves the value untouched: a whole part other than zeros
        // overflows to infinity, anything smaller underflows to zero.
        const bool negative = text.front() == '-';
        // Without a point, find gives npos and substr takes the whole text.
        const std::string_view whole = std::string_view(text).substr(0, text.find('.'));
        // Any digit from 1 to 9 before the point means the value was too large; "0.000...1" has
        // none and was too small.
        const bool overflow = whole.find_first_not_of("-0") != std::string_view::npos;
        value = overflow ? std::numeric_limits<double>::infinity() : 0.0;
        // Negating 0.0 gives negative zero, so the sign is kept on underflow too.
        value = negative ? -value : value;
    }
    return value;
}

std::int64_t reportIntegerField(const Json& object, std::string_view key) {
    const auto integer = jsonInt64Member(object, key);
    if (!integer) {
        throw FormatException("Expected integer " + std::string(key));
    }
    return *integer;
}

Json lenientObject(const Json& value) { return value.is_object() ? value : Json::object(); }

// Dropped elements leave no gap, so positions can shift: in [1, {}, "a"] the object at index 1
// ends up at index 0.
std::vector<Json> lenientObjects(const Json& value) {
    std::vector<Json> objects;
    if (value.is_array()) {
        for (const Json& element : value) {
            if (element.is_object()) {
                objects.push_back(element);
            }
        }
    }
    return objects;
}

std::vector<std::string> lenientTexts(const Json& value) {
    std::vector<std::string> texts;
    if (value.is_array()) {
        for (const Json& element : value) {
            if (element.is_string()) {
                texts.push_back(element.get<std::string>());
            }
        }
    }
    return texts;
}

}  // namespace tovera
