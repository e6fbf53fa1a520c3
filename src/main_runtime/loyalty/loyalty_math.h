#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "protocol/core/exact_values.h"

// Points from money and points spread over lines; whole points only.
namespace tovera {

// Whole earn amounts in the base; 0 unless both are positive.
BigInteger earnedPoints(const BigInteger& base, const BigInteger& earnAmount);

// The total spread by weight, largest remainder first, earlier pairs winning ties;
// a weight that is not positive gets nothing. Every id is in the result.
std::map<std::string, BigInteger> shareOver(const std::vector<std::pair<std::string, BigInteger>>& weights,
                                            const BigInteger& total);

}  // namespace tovera
