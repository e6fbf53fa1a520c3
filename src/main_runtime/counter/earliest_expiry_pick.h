#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "protocol/counter/counter_choices.h"
#include "protocol/sales/counter_wire.h"

// Keeps a sale on the batch that expires first. Pure functions over counter
// choices; quantities are exact millionths, amounts exact 1/10,000. A text
// that does not read fails with the reader's format error.
namespace tovera {

// The batch to sell before `choice`, among choices of its product and unit.
std::optional<CounterChoice> sellFirst(const CounterChoice& choice, const std::vector<CounterChoice>& choices);

// The first batch the cart should take before one of its own, or none.
std::optional<CounterChoice> sellBefore(const std::vector<CounterCartLine>& lines, const CounterChoices& choices);

// The wanted quantity over the batches, earliest first and in whole units,
// with a fraction on the first batch whose base stock still covers it; none
// when the batches cannot serve it.
std::optional<std::vector<std::pair<CounterChoice, std::string>>> earliestExpiryFirst(
    const std::vector<CounterChoice>& choices, const std::string& wanted);

// The discount over the quantities in proportion, the last taking the
// remainder, so that the parts always add up to it.
std::vector<std::string> splitDiscount(const std::string& discount, const std::vector<std::string>& quantities);

// The complete packaging units the choices hold, as integer text.
std::string wholeUnitsAvailable(const std::vector<CounterChoice>& choices);

}  // namespace tovera
