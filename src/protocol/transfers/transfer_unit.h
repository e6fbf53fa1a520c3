#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"

namespace tovera {

// The packaging unit a transfer line was requested in, with the base units
// one such unit holds; converts exactly between typed amounts and base units.
class TransferUnit {
public:
    // One base unit in millionths.
    static constexpr long kScale = 1'000'000;

    // The unit a line names by "packaging_unit_name" and "base_unit_factor",
    // else the one its "packaging_unit_id" finds among the catalogue rows;
    // none when neither gives a non-blank name and a factor above zero.
    static std::optional<TransferUnit> of(const Json& line, const Json& rows = Json::array());

    // Millionths as decimal text with exactly six decimals: 5 is 0.000005.
    static std::string wire(const BigInteger& units);

    const std::string& name() const noexcept { return name_; }
    // Base units in one packaging unit, in millionths.
    const BigInteger& baseUnitFactor() const noexcept { return baseUnitFactor_; }
    const std::optional<std::string>& baseUnitName() const noexcept { return baseUnitName_; }

    // "packaging_unit_name", "base_unit_factor", "base_unit_name".
    Json toJson() const;

    // The typed amount in base units, when it is above zero and exact at six decimals.
    std::optional<std::string> toBase(std::string_view typed) const;

    // A base quantity shown in this unit (cut, never rounded up); "—" when it does not read.
    std::string fromBase(const Json& quantity) const;

    // "Box · 20 Tablet"; the name alone for the base unit itself.
    std::string label() const;

    // The factor as display text.
    std::string size() const;

private:
    TransferUnit(std::string name, BigInteger baseUnitFactor, std::optional<std::string> baseUnitName)
        : name_(std::move(name)), baseUnitFactor_(std::move(baseUnitFactor)), baseUnitName_(std::move(baseUnitName)) {}

    // Millionths as display text: no trailing fraction zeros, digits grouped by ",".
    static std::string text(const BigInteger& units);

    std::string name_;
    BigInteger baseUnitFactor_;
    std::optional<std::string> baseUnitName_;
};

}  // namespace tovera
