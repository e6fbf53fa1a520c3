#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovera {

// Why a code may not enter the central catalogue as a GTIN.
enum class GtinProblem {
    shape,       // not 8, 12, 13 or 14 ASCII digits
    checkDigit,  // the last digit is not the GS1 check digit of the others
    restricted,  // restricted circulation, in-store, coupon or refund numbers
};

// Either the code's 14-digit GTIN or the reason it is not one.
class GtinCheck {
public:
    static GtinCheck accepted(std::string gtin) { return GtinCheck(std::move(gtin), std::nullopt); }
    static GtinCheck refused(GtinProblem problem) { return GtinCheck(std::nullopt, problem); }

    const std::optional<std::string>& gtin() const noexcept { return gtin_; }
    std::optional<GtinProblem> problem() const noexcept { return problem_; }

private:
    GtinCheck(std::optional<std::string> gtin, std::optional<GtinProblem> problem)
        : gtin_(std::move(gtin)), problem_(problem) {}

    std::optional<std::string> gtin_;
    std::optional<GtinProblem> problem_;
};

// The code (white space around it ignored) as a catalogue GTIN in its 14-digit form.
GtinCheck gtinRule(std::string_view code);

// The GS1 mod-10 check of the last digit; false for empty text or anything but ASCII digits.
bool gtinCheckDigitValid(std::string_view digits);

// A 14-digit code of a trade item (indicator 0-8) followed by the same item at
// every other packaging level; any other text alone.
std::vector<std::string> gtinItemForms(std::string_view code);

}  // namespace tovera
