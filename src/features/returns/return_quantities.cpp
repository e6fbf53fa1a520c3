/*
 * Does the arithmetic on big integers that count millionths, so "1.5" is worked on as 1500000 and
 * nothing is lost to floating point. `unitsOf` turns a text that does not parse into none for the
 * other functions; `everyLineWhole` parses directly instead.
 */
#include "features/returns/return_quantities.h"

#include <map>

#include "protocol/core/exact_values.h"
#include "protocol/core/failures.h"

namespace tovera {

namespace {

std::optional<BigInteger> unitsOf(const std::string& text) {
    try {
        return Quantity(text).units();
    } catch (const FormatException&) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<std::string> ReturnQuantities::soldFrom(const std::optional<std::string>& baseQuantity,
                                                      const std::optional<std::string>& conversionFactor) {
    if (!baseQuantity) return std::nullopt;
    const std::optional<BigInteger> base = unitsOf(*baseQuantity);
    const std::optional<BigInteger> factor = unitsOf(conversionFactor.value_or("1"));
    // A factor of zero would divide by zero below, so it is turned back here together with a
    // negative one.
    if (!base || !factor || *factor <= 0) return std::nullopt;
    // Division of cpp_int truncates toward zero.
    return Quantity::fromUnits(BigInteger(*base * 1000000 / *factor)).toWire();
}

ReturnQuantities::Fit ReturnQuantities::fit(const std::string& typed, const std::optional<std::string>& sold,
                                             const std::optional<std::string>& conversionFactor) {
    const std::optional<BigInteger> units = unitsOf(typed);
    const std::optional<BigInteger> factor = unitsOf(conversionFactor.value_or("1"));
    // Units and factor both carry six decimals: whole base units leave no remainder of 10^12.
    if (!units || !factor || *units <= 0 || (*units * *factor) % (BigInteger(1000000) * 1000000) != 0) return Fit::notWhole;
    // No upper limit applies when the sold quantity is none or does not parse.
    const std::optional<BigInteger> most = sold ? unitsOf(*sold) : std::nullopt;
    if (most && *units > *most) return Fit::pastSold;
    return Fit::fits;
}

std::optional<std::string> ReturnQuantities::sum(const std::vector<std::string>& quantities) {
    BigInteger total = 0;
    for (const std::string& quantity : quantities) {
        const std::optional<BigInteger> units = unitsOf(quantity);
        if (!units) return std::nullopt;
        total += *units;
    }
    return Quantity::fromUnits(total).toWire();
}

bool ReturnQuantities::everyLineWhole(const std::vector<std::pair<std::string, std::string>>& lines,
                                      const std::vector<std::pair<std::string, std::string>>& portions) {
    std::map<std::string, BigInteger> returned;
    // Several portions of one line add up; a line id seen for the first time starts from zero.
    for (const auto& [lineId, quantity] : portions) returned[lineId] += Quantity(quantity).units();
    for (const auto& [lineId, quantity] : lines) {
        const auto found = returned.find(lineId);
        // A line without a portion passes only when its own quantity is zero.
        if (Quantity(quantity).units() != (found == returned.end() ? BigInteger(0) : found->second)) return false;
    }
    return true;
}

}  // namespace tovera
