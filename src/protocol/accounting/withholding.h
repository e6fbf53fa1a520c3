#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"

// What would be withheld from a supplier payment, worked out before it is
// sent; the service does the binding sum. Amounts are units of 1/10,000 and
// rates are fractions read as millionths, never floating point.
namespace tovera {

// A typed or wire amount as units: blanks around it allowed, fraction digits
// past four cut; anything that is not a number, or has more digits than
// kMaxDecimalDigits, is 0. Never throws.
BigInteger amountUnits(std::string_view text);

// A rate fraction ("0.01") in millionths; 0 for anything else. Never throws.
BigInteger rateMillionths(std::string_view rate);

// A rate fraction as a percent with at most two decimals, cut: "0.0125" is "1.25".
std::string ratePercent(std::string_view rate);

// a / b rounded half up; 0 when b is 0 or a is not above 0.
BigInteger roundDiv(const BigInteger& a, const BigInteger& b);

// The part of an amount before VAT: amount × net ÷ total, 0 without a total.
BigInteger shareBeforeVat(const BigInteger& amount, const BigInteger& net, const BigInteger& total);

struct WithholdingRates {
    std::optional<std::string> withholdingSupplies;
    std::optional<std::string> withholdingServices;
    std::optional<std::string> withholdingCommissions;
    // The pharmacy minimum, an amount text.
    std::optional<std::string> withholdingFloor;

    // The rate of a supplier's withholding type; none for "MIXED", "NONE" and the rest.
    std::optional<std::string> rateOf(const std::optional<std::string>& type) const;

    // From the accounting settings object; all none without settings.
    static WithholdingRates of(const Json* settings);
};

struct WithholdingPreviewLine {
    // The part of the payment before VAT.
    BigInteger base;
    std::optional<std::string> type;
};

struct WithholdingPreview {
    WithholdingRates rates;
    std::set<std::string> typesWithRate;
    BigInteger base;
    // 0 unless the reason is "NO_FLOOR" or "ABOVE_FLOOR".
    BigInteger withheld;
    std::string reason;

    WithholdingPreview(const std::vector<WithholdingPreviewLine>& lines, WithholdingRates rates,
                       bool coveredByCredit = false);
};

}  // namespace tovera
