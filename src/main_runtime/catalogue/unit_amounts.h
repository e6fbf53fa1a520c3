#pragma once

#include <string>
#include <string_view>

namespace tovera {

// What a user typed into a number field, trimmed, with Arabic-Indic and
// Extended Arabic-Indic digits as Latin ones and the Arabic decimal separator
// as "."; everything else is kept for the caller's decimal parser to judge.
std::string typedDecimal(std::string_view utf8);

// The money `amount` given for `forQuantity`, as the amount for `toQuantity`:
// exact, rounded half up to 4 decimals. Throws the parsers' FormatException,
// or one when the amount is negative or a quantity is not above zero.
std::string perUnit(std::string_view amount, std::string_view forQuantity, std::string_view toQuantity);

}  // namespace tovera
