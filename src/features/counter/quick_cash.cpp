/*
 * Suggests round cash amounts for a share by rounding it up to several note-like steps.
 */
#include "features/counter/quick_cash.h"

#include <algorithm>

#include "protocol/core/failures.h"

namespace tovera {

std::vector<BigInteger> quickCashAmounts(const std::string& share) {
    BigInteger units;
    try {
        units = ExactDecimal::parseUnits(share, Money::kScale, Money::kDigits);
    } catch (const FormatException&) {
        return {};
    }
    if (units <= 0) return {};
    // Any fraction adds one whole unit: 12.5000 becomes 13.
    const BigInteger whole = units / 10000 + (units % 10000 != 0 ? 1 : 0);
    std::vector<BigInteger> amounts;
    for (const int step : {10, 50, 100, 500}) {
        // Integer division rounds up to the step: 420 gives 420, 450, 500 and 500, and the repeat
        // is dropped.
        const BigInteger multiple = (whole + step - 1) / step * step;
        if (std::find(amounts.begin(), amounts.end(), multiple) == amounts.end()) amounts.push_back(multiple);
    }
    std::sort(amounts.begin(), amounts.end());
    return amounts;
}

}  // namespace tovera
