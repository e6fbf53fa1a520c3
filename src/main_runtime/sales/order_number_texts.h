#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/core/exact_values.h"

namespace tovera {

// The highest counter of each order-number prefix ("<branch code>-<YYYYMMDD>-").
using PrefixCounters = std::map<std::string, BigInteger>;
// Keeps the higher of the prefix's counter and `counter`.
void raiseCounter(PrefixCounters& counters, const std::string& prefix, const BigInteger& counter);

// The numbers a stored order text holds: its own, its order's and its
// commercial order's. Fails exactly as decoding the text as an object does.
PrefixCounters orderNumbersOf(std::string_view text);

// The same numbers from the decoded document.
PrefixCounters decodedOrderNumbers(std::string_view text);
// The same numbers read straight from the text, without building the
// document; none when the text is not plainly one that decodes.
std::optional<PrefixCounters> scannedOrderNumbers(std::string_view text);

}  // namespace tovera
