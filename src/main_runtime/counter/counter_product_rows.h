#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "protocol/core/json.h"
#include "protocol/sales/counter_wire.h"

// The counter's choices per product, and the walk-in customer among the
// view's customers.
namespace tovera {

// One product's choices in box-first order, with the choice that stands for
// them all: its available quantity and codes cover every stock.
class CounterProductRow {
public:
    CounterProductRow(std::vector<CounterChoice> choices, CounterChoice shown)
        : choices_(std::move(choices)), shown_(std::move(shown)) {}

    const std::vector<CounterChoice>& choices() const noexcept { return choices_; }
    const CounterChoice& shown() const noexcept { return shown_; }
    // The earliest-expiring sellable choice of each unit.
    std::vector<CounterChoice> units() const;
    // The first choice of each unit, sellable or not.
    std::vector<CounterChoice> unitNames() const;
    // Distinct stocks among the sellable choices.
    std::size_t batches() const;

private:
    std::vector<CounterChoice> choices_;
    CounterChoice shown_;
};

// What tells the choices of one product from another's: its central or own product, else its name.
const std::string& counterProductKey(const CounterChoice& choice);
// Grouped by product in first-seen order, the largest unit first in each.
std::vector<CounterChoice> boxFirst(std::vector<CounterChoice> choices);
std::vector<CounterProductRow> productRows(const std::vector<CounterChoice>& choices);

// The first active walk-in customer with an id.
std::optional<std::string> walkInCustomerId(const std::vector<CounterCustomer>& customers);
// Only when "is_walk_in" is the boolean true.
bool isWalkInCustomer(const Json& record);

}  // namespace tovera
