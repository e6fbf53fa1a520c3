/*
 * Finds the packaging unit of a transfer line and converts amounts between that unit and base
 * units. The factor and the amounts are held as whole millionths, so the arithmetic involves no
 * floating point. of() is the way in: it returns a unit only with a non-blank name and a factor
 * above zero, which the later division depends on. Towards base units an inexact result is
 * refused, whereas for display it is cut.
 */
#include "protocol/transfers/transfer_unit.h"

#include <utility>

#include "protocol/core/decimal_text.h"
#include "protocol/core/members.h"
#include "protocol/core/failures.h"
#include "protocol/core/json_number_text.h"
#include "protocol/core/text.h"

namespace tovera {

namespace {

constexpr std::string_view kNotAQuantity = "\u2014";

// The decimal text of a JSON value: a text as it is, a number as written
// (10 is "10", 2.5 is "2.5"); anything else gives a text that does not parse.
std::string decimalTextOf(const Json& value) {
    if (value.is_string()) {
        return value.get<std::string>();
    }
    if (value.is_number()) {
        return jsonNumberText(value);
    }
    return {};
}

// Makes unreadable text an empty result, so callers can treat it as ordinary input. Exceptions of
// other types still pass through.
std::optional<BigInteger> quantityUnits(std::string_view text) {
    try {
        return ExactDecimal::parseUnits(text, Quantity::kScale, Quantity::kDigits);
    } catch (const FormatException&) {
        return std::nullopt;
    }
}

// Insists on text because two JSON nulls compare equal; without that test a row with a null id
// would match a line whose id is null.
bool sameText(const Json* value, const Json* other) {
    return value != nullptr && other != nullptr && value->is_string() && *value == *other;
}

const Json* rowWhere(const Json& rows, std::string_view key, const Json* value, bool baseUnitOnly) {
    if (!rows.is_array()) {
        return nullptr;
    }
    for (const Json& row : rows) {
        if ((!baseUnitOnly || memberIsTrue(row, "is_base_unit")) && sameText(findMember(row, key), value)) {
            return &row;
        }
    }
    return nullptr;
}

// The base unit's row of the product the packaging row belongs to.
const Json* baseUnitRow(const Json& rows, const Json& packaging) {
    const Json* productId = findMember(packaging, "product_id");
    // The pharmacy's product id is consulted just when the packaging row has no central one.
    if (productId == nullptr || productId->is_null()) {
        return rowWhere(rows, "pharmacy_product_id", findMember(packaging, "pharmacy_product_id"), true);
    }
    return rowWhere(rows, "product_id", productId, true);
}

}  // namespace

std::optional<TransferUnit> TransferUnit::of(const Json& line, const Json& rows) {
    Json name = memberOrNull(line, "packaging_unit_name");
    Json factor = memberOrNull(line, "base_unit_factor");
    Json baseName = memberOrNull(line, "base_unit_name");
    // Name and factor are replaced together if either is not text, so they describe the same unit.
    // A line whose factor is a JSON number therefore also goes to the catalogue rows.
    if (!name.is_string() || !factor.is_string()) {
        const Json* packaging = rowWhere(rows, "id", findMember(line, "packaging_unit_id"), false);
        if (packaging == nullptr) {
            return std::nullopt;
        }
        name = memberOrNull(*packaging, "display_name");
        factor = decimalTextOf(memberOrNull(*packaging, "base_unit_factor"));
        // A base name the line already gives is kept. When the line supplies name and factor
        // itself, no base name is looked up.
        if (baseName.is_null()) {
            const Json* base = baseUnitRow(rows, *packaging);
            baseName = base == nullptr ? Json() : memberOrNull(*base, "display_name");
        }
    }
    if (!name.is_string() || isBlank(name.get_ref<const std::string&>())) {
        return std::nullopt;
    }
    // factor is text on both paths, as decimalTextOf returns a string even for unusable values;
    // get_ref relies on that.
    const std::optional<BigInteger> units = quantityUnits(factor.get_ref<const std::string&>());
    if (!units || *units <= 0) {
        return std::nullopt;
    }
    return TransferUnit(name.get<std::string>(), *units,
                        baseName.is_string() ? std::optional<std::string>(baseName.get<std::string>()) : std::nullopt);
}

std::string TransferUnit::wire(const BigInteger& units) { return Quantity::fromUnits(units).toWire(); }

std::string TransferUnit::text(const BigInteger& units) { return readableDecimalText(wire(units), 0); }

// The factor is written as text, which lets of() take name and factor straight from this object
// without catalogue rows.
Json TransferUnit::toJson() const {
    return Json{{"packaging_unit_name", name_},
                {"base_unit_factor", wire(baseUnitFactor_)},
                {"base_unit_name", baseUnitName_ ? Json(*baseUnitName_) : Json()}};
}

std::optional<std::string> TransferUnit::toBase(std::string_view typed) const {
    const std::optional<BigInteger> units = quantityUnits(trimWhiteSpace(typed));
    if (!units || *units <= 0) {
        return std::nullopt;
    }
    // Both operands are in millionths, so one scale must be divided out. With a factor of 20,
    // "1.5" gives 1,500,000 * 20,000,000 / 1,000,000 = 30,000,000, written as 30.000000.
    const BigInteger product = *units * baseUnitFactor_;
    if (product % kScale != 0) {
        return std::nullopt;
    }
    return wire(product / kScale);
}

std::string TransferUnit::fromBase(const Json& quantity) const {
    const std::optional<BigInteger> units = quantityUnits(decimalTextOf(quantity));
    if (!units) {
        return std::string(kNotAQuantity);
    }
    // Multiplying first keeps six decimals; dividing first would lose them. 50 base units at
    // factor 20 show as 2.5, and 10 at factor 3 as 3.333333, so converting a shown amount back
    // need not return the original.
    return text(*units * kScale / baseUnitFactor_);
}

std::string TransferUnit::label() const {
    // The test is on the factor, so a unit holding exactly one base unit shows its name alone even
    // when a base name is known.
    if (baseUnitFactor_ == kScale) {
        return name_;
    }
    std::string shown = name_ + " \u00B7 " + size();
    if (baseUnitName_) {
        shown += ' ';
        shown += *baseUnitName_;
    }
    return shown;
}

std::string TransferUnit::size() const { return text(baseUnitFactor_); }

}  // namespace tovera
