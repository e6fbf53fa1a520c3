/*
 * Works out in whole numbers what would be withheld from a supplier payment, and the reason for
 * it. Amount and rate texts become integers through amountUnits and rateMillionths, which share
 * scaled. The WithholdingPreview constructor then finds each line's rate through rateOf, sums the
 * bases and the weighted bases, and compares the total with the floor. A text that is no figure
 * counts as 0 and does not stop the sum.
 */
#include "protocol/accounting/withholding.h"

#include <algorithm>

#include "protocol/core/few_digits.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"

namespace tovera {
namespace {

// True for an empty text as well, so callers test for emptiness themselves.
bool allDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Integer digits and `places` fraction digits (padded or cut) as one whole
// number. The readers here promise a value for any text, so a number past the
// digit bound is 0, as any other text that is no figure.
BigInteger scaled(std::string_view whole, std::string_view fraction, std::size_t places) {
    if (whole.size() + places > kMaxDecimalDigits) return 0;
    std::string digits(whole.empty() ? std::string_view("0") : whole);
    digits.append(fraction.substr(0, places));
    // With 4 places, "12" and "5" become "12", "5" and "000", which is 125000. The min keeps the
    // unsigned subtraction from wrapping when the fraction is longer than the places.
    digits.append(places - std::min(places, fraction.size()), '0');
    return integerFromFewDigits(digits);
}

// Units of 1/10,000 times millionths carry a scale of 10 to the 10th; dividing by this leaves
// hundredths.
const BigInteger kHundredMillion = 100000000;

}  // namespace

BigInteger amountUnits(std::string_view text) {
    text = trimWhiteSpace(text);
    // Only a minus is taken off, so "+5" is 0. One side of the point may be empty: ".5" is 5000
    // and "5." is 50000, but "." alone is 0.
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if (!allDigits(whole) || !allDigits(fraction) || (whole.empty() && fraction.empty())) {
        return 0;
    }
    const BigInteger units = scaled(whole, fraction, 4);
    return negative ? BigInteger(-units) : units;
}

// Stricter than amountUnits: a digit is needed before the point and one to six after it, and a
// sign is refused. "0.0125" is 12500, while ".01" and a seventh fraction digit give 0.
BigInteger rateMillionths(std::string_view rate) {
    rate = trimWhiteSpace(rate);
    const std::size_t point = rate.find('.');
    const std::string_view whole = rate.substr(0, point);
    const bool hasPoint = point != std::string_view::npos;
    const std::string_view fraction = hasPoint ? rate.substr(point + 1) : std::string_view();
    if (whole.empty() || !allDigits(whole) || !allDigits(fraction) ||
        (hasPoint && (fraction.empty() || fraction.size() > 6))) {
        return 0;
    }
    return scaled(whole, fraction, 6);
}

std::string ratePercent(std::string_view rate) {
    const BigInteger hundredths = rateMillionths(rate) / 100;
    const BigInteger percent = hundredths / 100;
    const int rest = static_cast<int>(hundredths % 100);
    // Both digits are written before trailing zeros go, so the zero in front is kept: "0.0105"
    // gives 105 hundredths, then 1 and "05", which reads "1.05".
    std::string decimals = {static_cast<char>('0' + rest / 10), static_cast<char>('0' + rest % 10)};
    while (!decimals.empty() && decimals.back() == '0') decimals.pop_back();
    return decimals.empty() ? percent.str() : percent.str() + "." + decimals;
}

BigInteger roundDiv(const BigInteger& a, const BigInteger& b) {
    if (b == 0 || a <= 0) return 0;
    const BigInteger quotient = a / b;
    // Doubling the remainder finds the half without a fraction: 5 / 2 leaves 1, and 2 * 1 >= 2
    // lifts the quotient 2 to 3.
    return 2 * (a % b) >= b ? BigInteger(quotient + 1) : quotient;
}

BigInteger shareBeforeVat(const BigInteger& amount, const BigInteger& net, const BigInteger& total) {
    // Multiplying first means a single rounding: 570000 * 1000000 / 1140000 is 500000.
    return total <= 0 ? BigInteger(0) : roundDiv(amount * net, total);
}

std::optional<std::string> WithholdingRates::rateOf(const std::optional<std::string>& type) const {
    if (type == "SUPPLIES") return withholdingSupplies;
    if (type == "SERVICES") return withholdingServices;
    if (type == "COMMISSIONS") return withholdingCommissions;
    return std::nullopt;
}

WithholdingRates WithholdingRates::of(const Json* settings) {
    if (settings == nullptr) return {};
    return {textOrNone(*settings, "withholdingSupplies"), textOrNone(*settings, "withholdingServices"),
            textOrNone(*settings, "withholdingCommissions"), textOrNone(*settings, "withholdingFloor")};
}

WithholdingPreview::WithholdingPreview(const std::vector<WithholdingPreviewLine>& lines, WithholdingRates rates,
                                       bool coveredByCredit)
    : rates(std::move(rates)) {
    BigInteger weighted = 0;
    bool typed = false;
    bool allZero = true;
    for (const WithholdingPreviewLine& line : lines) {
        allZero = allZero && line.base == 0;
        // A type such as "MIXED" has no rate but still counts as typed, which later separates
        // "RATE_NOT_SET" from "NO_RATE".
        typed = typed || (line.type && *line.type != "NONE");
        // The parameter of the same name has been moved from, so the member must be read here.
        if (const std::optional<std::string> rate = this->rates.rateOf(line.type)) {
            typesWithRate.insert(*line.type);
            base += line.base;
            weighted += line.base * rateMillionths(*rate);
        }
    }
    const std::optional<std::string>& floor = this->rates.withholdingFloor;
    // Tested first, so full cover by credit notes wins over a missing rate; an empty list of lines
    // counts as all zero.
    if (coveredByCredit && allZero) {
        reason = "COVERED_BY_CREDIT_NOTES";
    } else if (typesWithRate.empty()) {
        reason = typed ? "RATE_NOT_SET" : "NO_RATE";
    } else if (floor && base <= amountUnits(*floor)) {
        reason = "AT_OR_BELOW_FLOOR";
    } else {
        reason = floor ? "ABOVE_FLOOR" : "NO_FLOOR";
        // Rounded once over all lines, to hundredths, then brought back to units: a base of
        // 10000000 at "0.01" weighs 100000000000, which gives 1000 and then 100000.
        withheld = roundDiv(weighted, kHundredMillion) * 100;
    }
}

}  // namespace tovera
