#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/core/exact_values.h"

// The arithmetic under every credit, insurance and points rule: percents read
// from their text, money to the piastre, the insured split and weighted splits.
// Amounts are counts of 0.0001; a piastre is 100 of them.
namespace tovera {

struct PercentDigits {
    BigInteger scale;   // 100 x 10^(fraction digits)
    BigInteger digits;  // all digits with the point removed
};

// "percent must be a plain non-negative number: \"<text>\"" or
// "percent must not be above 100: \"<text>\"".
PercentDigits parsePercent(std::string_view text);
bool validPercent(std::string_view text);
bool zeroPercent(std::string_view text);
// Trimmed, trailing fraction zeros and a bare point removed: 12.50 gives 12.5.
std::string percentLabel(std::string_view text);

// To the piastre, halves away from zero.
BigInteger round2(const BigInteger& amount);
// To the piastre with thousands separators and never "-0.00": -1,234.50.
std::string show(const BigInteger& amount);
// amount x numerator / denominator to the piastre, halves away from zero.
BigInteger ratio2(const BigInteger& amount, const BigInteger& numerator, const BigInteger& denominator);
BigInteger percentOf(const BigInteger& amount, std::string_view percent);

// The four lines that explain an insured split, shown as they are in both languages.
struct InsuranceBasis {
    std::string copay;
    std::string share;
    std::string discount;
    std::string claimed;
};

struct InsuranceAmounts {
    BigInteger copay;     // what the customer pays
    BigInteger share;     // the insurance company's share
    BigInteger discount;  // the company's discount on its share
    BigInteger claimed;   // what is claimed from the company
    InsuranceBasis basis;
};

InsuranceAmounts insuranceAmounts(const BigInteger& total, std::string_view copayPercent,
                                  std::string_view discountPercent);

// Parts adding up to the amount, largest remainder first, in whole piastres
// when the amount and every weight are; "Cannot split an amount over nothing".
std::vector<BigInteger> splitByWeight(const BigInteger& amount, const std::vector<BigInteger>& weights);

enum class InsuranceLineRule { normal, market, lastBatchNoMarket, lastBatchMarketLower };

// "NORMAL", "MARKET", "LAST_BATCH_NO_MARKET", "LAST_BATCH_MARKET_LOWER".
std::string_view wireText(InsuranceLineRule rule);

struct InsuranceLinePrice {
    BigInteger price;
    InsuranceLineRule rule;
};

// The price an insurance company that charges the market price pays for a line.
InsuranceLinePrice insuranceLinePrice(const BigInteger& lastBatchPrice, const std::optional<BigInteger>& marketPrice);

}  // namespace tovera
