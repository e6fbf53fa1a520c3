/*
 * Reads and checks the delivery fees a pharmacy lists, and picks the one that applies to an order.
 * A fee comes from checked JSON or from the built-in default, and its price stays as text until it
 * is needed as a number. Strict reading throws, while the readers for an order and for a list turn
 * a malformed fee into none or leave it out. The choice then works on the fees that remain, and
 * equality and hashing treat prices by value.
 */
#include "protocol/sales/delivery_fee.h"

#include <utility>

#include "protocol/core/members.h"
#include "protocol/core/shapes.h"
#include "protocol/core/text.h"

namespace tovera {

namespace {

// Counted in UTF-16 units, not bytes or characters: an Arabic letter counts one, an emoji outside
// the basic plane two, so 30 such emoji fill the limit.
constexpr std::size_t kMaxNameUnits = 60;
// Four fraction digits are as fine as the ten-thousandths that units() returns, so a price
// accepted here converts without rounding.
constexpr DecimalForm kPriceForm{.integerDigits = 15, .fractionDigits = 4, .noLeadingZero = true};
constexpr DecimalForm kDistanceForm{.integerDigits = 6, .fractionDigits = 2, .noLeadingZero = true};

// Missing and null both mean no distance. Anything else that is not a fitting decimal throws, so a
// broken band is not mistaken for a fee without one.
std::optional<std::string> distance(const Json& fee, std::string_view key) {
    const Json* value = findMember(fee, key);
    if (value == nullptr || value->is_null()) {
        return std::nullopt;
    }
    if (!value->is_string() || !matchDecimal(value->get_ref<const std::string&>(), kDistanceForm)) {
        throw FormatException("Delivery fee radius");
    }
    return value->get<std::string>();
}

}  // namespace

DeliveryFee::DeliveryFee(std::optional<std::string> id, std::string name, std::string price,
                         std::optional<std::string> fromKm, std::optional<std::string> toKm)
    : id_(std::move(id)), name_(std::move(name)), price_(std::move(price)), fromKm_(std::move(fromKm)), toKm_(std::move(toKm)) {}

DeliveryFee DeliveryFee::fromJson(const Json& value) {
    if (!value.is_object()) {
        throw FormatException("Delivery fee expected");
    }
    std::optional<std::string> id;
    if (const Json* given = findMember(value, "id"); given != nullptr && !given->is_null()) {
        if (!given->is_string()) {
            throw FormatException("Delivery fee id");
        }
        id = given->get<std::string>();
    }
    const Json* name = findMember(value, "name");
    // The order of the tests matters: the type is settled before the text is taken by reference. A
    // name of only white space is refused, but an accepted name is not trimmed.
    if (name == nullptr || !name->is_string() || isBlank(name->get_ref<const std::string&>()) ||
        utf16Length(name->get_ref<const std::string&>()) > kMaxNameUnits) {
        throw FormatException("Delivery fee name");
    }
    const Json* price = findMember(value, "price");
    if (price == nullptr || !price->is_string() || !matchDecimal(price->get_ref<const std::string&>(), kPriceForm)) {
        throw FormatException("Delivery fee price");
    }
    std::optional<std::string> fromKm = distance(value, "from_km");
    std::optional<std::string> toKm = distance(value, "to_km");
    // A band has both ends or neither. The comparison below relies on this, as it tests only the
    // lower end before dereferencing both.
    if (fromKm.has_value() != toKm.has_value()) {
        throw FormatException("Delivery fee radius needs both ends");
    }
    // Compared by value, since as text "10" would sort before "9". From "9" to "10" is accepted;
    // "5" to "5.0" is refused as an empty band.
    if (fromKm && compareDecimals(*fromKm, *toKm) >= 0) {
        throw FormatException("Delivery fee radius From must be below To");
    }
    return DeliveryFee(std::move(id), name->get<std::string>(), price->get<std::string>(), std::move(fromKm),
                       std::move(toKm));
}

std::optional<DeliveryFee> DeliveryFee::of(const Json& order) {
    const Json* fee = findMember(order, "delivery_fee");
    if (fee == nullptr || fee->is_null()) {
        return std::nullopt;
    }
    try {
        return fromJson(*fee);
    } catch (const FormatException&) {
        return std::nullopt;
    }
}

std::vector<DeliveryFee> DeliveryFee::listOf(const Json& value) {
    std::vector<DeliveryFee> fees;
    if (!value.is_array()) {
        return fees;
    }
    for (const Json& element : value) {
        // The try sits inside the loop so that a bad row costs only itself. If no row reads, the
        // list is empty, and resolveDeliveryFee then answers with the built-in fee.
        try {
            fees.push_back(fromJson(element));
        } catch (const FormatException&) {
            // A fee row that does not read is not offered.
        }
    }
    return fees;
}

// This fee has no id, so it can't be found again by a chosen id.
DeliveryFee DeliveryFee::builtIn() { return DeliveryFee(std::nullopt, "Delivery", "0.00", std::nullopt, std::nullopt); }

BigInteger DeliveryFee::units() const { return ExactDecimal::parseUnits(price_, Money::kScale, Money::kDigits); }

Json DeliveryFee::toJson() const {
    return Json{{"id", textOrNull(id_)},
                {"name", name_},
                {"price", price_},
                {"from_km", textOrNull(fromKm_)},
                {"to_km", textOrNull(toKm_)}};
}

bool operator==(const DeliveryFee& left, const DeliveryFee& right) {
    return left.id_ == right.id_ && left.name_ == right.name_ && left.units() == right.units() &&
           left.fromKm_ == right.fromKm_ && left.toKm_ == right.toKm_;
}

DeliveryFeeRequired::DeliveryFeeRequired(bool noLongerInUse)
    : ToveraFailure(noLongerInUse ? "This delivery fee is no longer in use; choose it again"
                                  : "Choose a delivery fee for this Delivery order"),
      noLongerInUse_(noLongerInUse) {}

// A given id is binding: if it is not among the offered fees this throws, even when only one fee
// is offered or none. Without an id, two or more offered fees throw as well, because the user has
// to decide.
DeliveryFee resolveDeliveryFee(const std::vector<DeliveryFee>& offered, const std::optional<std::string>& chosenId) {
    if (chosenId) {
        for (const DeliveryFee& fee : offered) {
            // The chosen id has a value here, so an offered fee without an id never matches.
            if (fee.id() == chosenId) {
                return fee;
            }
        }
        throw DeliveryFeeRequired(true);
    }
    if (offered.empty()) {
        return DeliveryFee::builtIn();
    }
    if (offered.size() == 1) {
        return offered.front();
    }
    throw DeliveryFeeRequired(false);
}

}  // namespace tovera

// Must agree with operator==: equal fees need equal hashes. The price therefore goes in as units,
// so "5" and "5.0000" both hash as 50000.
std::size_t std::hash<tovera::DeliveryFee>::operator()(const tovera::DeliveryFee& fee) const noexcept {
    std::size_t seed = 0;
    // Each step mixes in the seed so far, so the order of the calls counts, and swapping two
    // fields' texts generally gives another hash.
    const auto combine = [&seed](std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
    const std::hash<std::string> text;
    combine(fee.id() ? text(*fee.id()) : 0);
    combine(text(fee.name()));
    combine(text(fee.units().str()));
    combine(fee.fromKm() ? text(*fee.fromKm()) : 1);
    combine(fee.toKm() ? text(*fee.toKm()) : 1);
    return seed;
}
