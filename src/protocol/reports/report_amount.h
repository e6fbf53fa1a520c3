#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/core/json.h"

namespace tovera {

// Report money in whole hundredths of the currency unit (1234 is 12.34).
class ReportAmount {
public:
    constexpr explicit ReportAmount(std::int64_t hundredths) noexcept : hundredths_(hundredths) {}
    static constexpr ReportAmount zero() noexcept { return ReportAmount(0); }

    // An optional minus, 1 to 17 whole digits, optionally a point and 1 to 4
    // decimals, rounded to the hundredth half away from zero; else (and for a
    // value beyond the 64-bit range) "Expected an amount, got <text>".
    static ReportAmount parse(std::string_view text);

    std::int64_t hundredths() const noexcept { return hundredths_; }

    // "-12.30", "0.05": the minus, whole units, a point and two digits.
    std::string toWire() const;
    std::string toString() const { return toWire(); }
    // toWire with the whole units grouped by threes: "1,234,567.89".
    std::string show() const;

    // A sum or difference beyond the 64-bit range is an ArgumentError, never a wrapped value.
    ReportAmount operator+(ReportAmount other) const;
    ReportAmount operator-(ReportAmount other) const;

    int compareTo(ReportAmount other) const noexcept;
    friend bool operator==(ReportAmount, ReportAmount) = default;
    friend std::strong_ordering operator<=>(ReportAmount, ReportAmount) = default;

private:
    std::int64_t hundredths_;
};

// Readers of the members of report answers; the messages name the key.

// A text in ReportAmount::parse form: "Expected string <key>", then the parse's message.
ReportAmount reportAmountField(const Json& object, std::string_view key);

// A text of an optional minus, digits and optionally a point and digits, kept
// unchanged: "Expected string <key>", "Expected quantity <key>".
std::string reportQuantityField(const Json& object, std::string_view key);

// A text in quantity form, read as a floating-point number; the quantity's messages.
double reportPercentField(const Json& object, std::string_view key);

// A JSON integer: "Expected integer <key>".
std::int64_t reportIntegerField(const Json& object, std::string_view key);

// Lenient readers of the accounting reports: they never fail.

// An object unchanged; anything else an empty object.
Json lenientObject(const Json& value);
// The elements of an array that are objects, in order; anything but an array gives none.
std::vector<Json> lenientObjects(const Json& value);
// The elements of an array that are texts, in order; anything but an array gives none.
std::vector<std::string> lenientTexts(const Json& value);

}  // namespace tovera
