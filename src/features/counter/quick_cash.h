#pragma once

#include <string>
#include <vector>

#include "protocol/core/exact_values.h"

namespace tovera {

// The cash a customer is likely to hand over for a share: the share raised to
// whole units, then to the next 10, 50, 100 and 500; ascending, without repeats.
// Nothing for a text that does not read or a share of 0 or less.
std::vector<BigInteger> quickCashAmounts(const std::string& share);

}  // namespace tovera
