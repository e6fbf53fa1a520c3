#pragma once

#include <cstddef>
#include <string_view>

#include "protocol/core/exact_values.h"

namespace tovera {

// The most digits a number read from outside may hold, far past any figure kept
// here: a big integer takes time that grows with the square of its digits.
// compareDecimals and sumProductsCents refuse a longer operand as below.
inline constexpr std::size_t kMaxDecimalDigits = 1000;

// integerFromDigits for digits read from outside: more than kMaxDecimalDigits
// are refused first with FormatException "Too many digits in a number".
BigInteger integerFromFewDigits(std::string_view digits);

}  // namespace tovera
