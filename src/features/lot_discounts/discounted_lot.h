#pragma once

#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "protocol/core/json.h"
#include "protocol/counter/counter_choices.h"

namespace tovera {

struct CounterChoice;

// One lot that sells with a discount now, ready to show.
struct DiscountedLot {
    std::string stockId;
    std::string productName;
    std::string percent;
    std::optional<std::string> batchNumber;
    // Its first 10 characters are the day "YYYY-MM-DD".
    std::optional<std::string> expiryDate;
    std::optional<std::string> boxSellingPrice;
    std::optional<QString> unit;
    std::optional<QString> available;
    std::optional<QString> setBy;

    // From a lot row of the service: the texts as given, the rest turned into
    // text, who set it in the language in force; no unit or quantity.
    static DiscountedLot fromServer(const Json& row);
};

// The lots a Main sells with a discount now, from its counter's choices: one
// per stock (its largest packaging unit, priced per box), by name without
// regard to case and then by first expiry, undated ones last.
std::vector<DiscountedLot> discountedLotsFromChoices(const CounterChoices& choices);

}  // namespace tovera
