#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tovera {

// Exact quantity texts of the return screen, at 6 decimal places.
class ReturnQuantities {
public:
    // What a sale took from a lot, in sale units: the base quantity over the
    // conversion factor ("1" when none), truncated; none when a text does not
    // parse or the factor is not positive.
    static std::optional<std::string> soldFrom(const std::optional<std::string>& baseQuantity,
                                               const std::optional<std::string>& conversionFactor);
    // None when a text does not parse.
    static std::optional<std::string> sum(const std::vector<std::string>& quantities);
    // Whether the portions (line id, quantity) add up to every line's
    // quantity exactly; a text that does not parse fails with its format error.
    static bool everyLineWhole(const std::vector<std::pair<std::string, std::string>>& lines,
                               const std::vector<std::pair<std::string, std::string>>& portions);
};

}  // namespace tovera
