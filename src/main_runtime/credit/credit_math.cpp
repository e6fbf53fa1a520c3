/*
 * Turns percent text and money amounts into exact integer arithmetic for the insured split, the
 * weighted split and insurance line prices. A percent passes through parsePercent into a
 * whole-number fraction, percentOf hands that to ratio2, and ratio2 multiplies before it divides,
 * so a result is rounded once. Insurance amounts are built on percentOf, with show and
 * percentLabel writing the same figures as text. The functions share no state beyond the piastre
 * constant, and bad percent text surfaces as FormatException.
 */
#include "main_runtime/credit/credit_math.h"

#include <algorithm>
#include <numeric>

#include "protocol/core/decimal_text.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/failures.h"
#include "protocol/core/few_digits.h"
#include "protocol/core/shapes.h"
#include "protocol/core/text.h"

namespace tovera {

namespace {

const BigInteger kPiastre = 100;

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace

PercentDigits parsePercent(std::string_view text) {
    // Trimmed for matching, while the messages below quote the text as it was typed.
    const std::string_view trimmed = trimWhiteSpace(text);
    const auto parts = matchDecimal(trimmed);
    if (!parts) {
        throw FormatException("percent must be a plain non-negative number: " + quoted(text));
    }
    std::string digits(parts->integerDigits);
    digits += parts->fractionDigits;
    BigInteger units = integerFromFewDigits(digits);
    // The fraction is digits over scale: "12.5" gives digits 125 and scale 1000, so no decimal
    // place is lost.
    PercentDigits percent{100 * boost::multiprecision::pow(BigInteger(10), parts->fractionDigits.size()),
                          std::move(units)};
    // Exactly 100 passes: "100.0" gives 1000 against 1000, while "100.1" gives 1001 and is
    // refused.
    if (percent.digits > percent.scale) {
        throw FormatException("percent must not be above 100: " + quoted(text));
    }
    return percent;
}

// Turns the FormatException of parsePercent into false; another kind of exception would still
// reach the caller.
bool validPercent(std::string_view text) {
    try {
        parsePercent(text);
        return true;
    } catch (const FormatException&) {
        return false;
    }
}

// Throws on text that is no percent, so a false answer means a readable percent above 0.
bool zeroPercent(std::string_view text) { return parsePercent(text).digits.is_zero(); }

std::string percentLabel(std::string_view text) {
    std::string label(trimWhiteSpace(text));
    // Whole numbers leave here, or the zero trimming below would turn "100" into "1".
    if (label.find('.') == std::string::npos) {
        return label;
    }
    const std::size_t kept = label.find_last_not_of('0') + 1;
    if (kept < label.size()) {
        // When zeros fill the whole fraction the point goes too: "10.00" gives "10", while "12.50"
        // gives "12.5".
        label.erase(label[kept - 1] == '.' ? kept - 1 : kept);
    }
    return label;
}

// 12,350 units (1.2350) are 123.5 piastres, which round to 124 and give 12,400; -12,350 gives
// -12,400.
BigInteger round2(const BigInteger& amount) { return roundQuotient(amount, kPiastre, Rounding::halfAwayFromZero) * kPiastre; }

std::string show(const BigInteger& amount) {
    const BigInteger rounded = round2(amount);
    const BigInteger piastres = abs(rounded) / kPiastre;
    const std::string cents = BigInteger(piastres % 100).str();
    // The sign comes from the rounded value, so -40 units round to 0 and show no minus. A single
    // digit of cents is padded: 5 becomes "05".
    return (rounded.sign() < 0 ? "-" : "") + groupDigitText(BigInteger(piastres / 100).str()) + "." +
           (cents.size() < 2 ? "0" + cents : cents);
}

BigInteger ratio2(const BigInteger& amount, const BigInteger& numerator, const BigInteger& denominator) {
    // One division by both factors avoids rounding twice: 1,000,000 units (100.00) at 125/1000 is
    // 125,000,000 / 100,000 = 1250 piastres, or 12.50.
    return roundQuotient(amount * numerator, denominator * kPiastre, Rounding::halfAwayFromZero) * kPiastre;
}

BigInteger percentOf(const BigInteger& amount, std::string_view percent) {
    const PercentDigits read = parsePercent(percent);
    return ratio2(amount, read.digits, read.scale);
}

// A total of 200.00 with 20% copay and 10% discount gives copay 40.00, share 160.00, discount
// 16.00 and claimed 144.00. Share and claimed are found by subtraction, so copay plus share is
// exactly the total and discount plus claimed exactly the share.
InsuranceAmounts insuranceAmounts(const BigInteger& total, std::string_view copayPercent,
                                  std::string_view discountPercent) {
    const BigInteger copay = percentOf(total, copayPercent);
    const BigInteger share = total - copay;
    const BigInteger discount = percentOf(share, discountPercent);
    const BigInteger claimed = share - discount;
    const std::string times = " \u00D7 ";
    const std::string minus = " \u2212 ";
    // percentLabel does not check its text; percentOf has already refused bad percents above.
    InsuranceBasis basis{show(total) + times + percentLabel(copayPercent) + "% = " + show(copay),
                         show(total) + minus + show(copay) + " = " + show(share),
                         show(share) + times + percentLabel(discountPercent) + "% = " + show(discount),
                         show(share) + minus + show(discount) + " = " + show(claimed)};
    return {copay, share, discount, claimed, std::move(basis)};
}

std::vector<BigInteger> splitByWeight(const BigInteger& amount, const std::vector<BigInteger>& weights) {
    const BigInteger total = std::accumulate(weights.begin(), weights.end(), BigInteger(0));
    // Returning here keeps the divisions below from dividing by zero. A zero amount gives one zero
    // part per weight, and an empty list gives no parts.
    if (total.is_zero()) {
        if (!amount.is_zero()) {
            throw FormatException("Cannot split an amount over nothing");
        }
        return std::vector<BigInteger>(weights.size(), BigInteger(0));
    }
    // One value with a part below a piastre moves the whole split to steps of 0.0001, since amount
    // / step would otherwise drop that part.
    const bool inPiastres = BigInteger(amount % kPiastre).is_zero() &&
                            std::all_of(weights.begin(), weights.end(),
                                        [](const BigInteger& weight) { return BigInteger(weight % kPiastre).is_zero(); });
    const BigInteger step = inPiastres ? kPiastre : BigInteger(1);
    const BigInteger steps = amount / step;
    std::vector<BigInteger> parts;
    std::vector<BigInteger> remainders;
    BigInteger left = steps;
    for (const BigInteger& weight : weights) {
        // Rounded down, with the lost part kept as remainder: 10.00 over three equal weights of
        // 1.00 is 1000 steps, 333 each, and leaves 1 step.
        parts.push_back(steps * weight / total);
        remainders.push_back(steps * weight % total);
        left -= parts.back();
    }
    std::vector<std::size_t> order(weights.size());
    std::iota(order.begin(), order.end(), 0);
    // Stable, so equal remainders keep the order of the weights and the same input gives the same
    // split.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return remainders[a] > remainders[b]; });
    // Hands the leftover steps out one each. In the example above the first part gets it: 3.34,
    // 3.33, 3.33.
    for (std::size_t at = 0; left.sign() > 0 && at < order.size(); ++at, --left) {
        parts[order[at]] += 1;
    }
    for (BigInteger& part : parts) {
        part *= step;
    }
    return parts;
}

std::string_view wireText(InsuranceLineRule rule) {
    switch (rule) {
        case InsuranceLineRule::normal:
            return "NORMAL";
        case InsuranceLineRule::market:
            return "MARKET";
        case InsuranceLineRule::lastBatchNoMarket:
            return "LAST_BATCH_NO_MARKET";
        case InsuranceLineRule::lastBatchMarketLower:
            return "LAST_BATCH_MARKET_LOWER";
    }
    // Reached just for a value outside the enumerators.
    return "NORMAL";
}

InsuranceLinePrice insuranceLinePrice(const BigInteger& lastBatchPrice, const std::optional<BigInteger>& marketPrice) {
    if (!marketPrice) {
        return {lastBatchPrice, InsuranceLineRule::lastBatchNoMarket};
    }
    // The higher price wins. Equal prices fall through to the last batch price and are marked
    // lastBatchMarketLower.
    if (*marketPrice > lastBatchPrice) {
        return {*marketPrice, InsuranceLineRule::market};
    }
    return {lastBatchPrice, InsuranceLineRule::lastBatchMarketLower};
}

}  // namespace tovera
