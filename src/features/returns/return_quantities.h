#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tovera {

// Exact quantity texts of the return screen, at 6 decimal places.
class ReturnQuantities {
public:
    // How a typed quantity of sale units fits a lot that sold `sold` of them:
    // above 0 and a whole number of base units at the conversion factor ("1"
    // when none), no more than was sold (none when the sale does not say).
    enum class Fit { fits, notWhole, pastSold };
    static Fit fit(const std::string& typed, const std::optional<std::string>& sold,
                   const std::optional<std::string>& conversionFactor);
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
