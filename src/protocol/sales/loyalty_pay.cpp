/*
 * Holds the offer to pay an order with loyalty points and tests a typed number of points against
 * it. An offer is read as a whole or not at all. Typed text is first turned into a number, which
 * is then checked against the offer's limits and converted to money with the offer's point value.
 */
#include "protocol/sales/loyalty_pay.h"

#include <utility>

#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/shapes.h"
#include "protocol/sales/snapshot_fields.h"

namespace tovera {
namespace {

std::string textOrEmpty(const Json& offer, std::string_view key) {
    const Json& value = memberOrNull(offer, key);
    return value.is_null() ? std::string() : ordinaryText(value);
}

BigInteger moneyOf(const Json& offer, std::string_view key) {
    return Money(ordinaryText(memberOrNull(offer, key))).units();
}

BigInteger pointsOf(const Json& offer, std::string_view key) {
    return integerText(ordinaryText(memberOrNull(offer, key)));
}

}  // namespace

PointsPay::PointsPay(Fields fields) : fields_(std::move(fields)) {}

std::optional<PointsPay> PointsPay::fromJson(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    std::optional<PaymentMethodRef> method = PaymentMethodRef::tryParse(memberOrNull(value, "method"));
    if (!method || method->systemKey() != "POINTS") return std::nullopt;
    // One unreadable member drops the whole offer, so a caller never holds limits that are only
    // partly filled in.
    try {
        return PointsPay(Fields{.method = std::move(*method),
                                .customerName = textOrEmpty(value, "customer_name"),
                                .balance = pointsOf(value, "balance"),
                                .available = pointsOf(value, "available"),
                                .minPoints = pointsOf(value, "min_points"),
                                .pointValue = moneyOf(value, "point_value"),
                                .maxMoney = moneyOf(value, "max_money"),
                                .syncedAt = textOrEmpty(value, "synced_at")});
    } catch (const FormatException&) {
        return std::nullopt;
    }
}

std::optional<BigInteger> PointsPay::typedPoints(std::string_view text) {
    constexpr std::size_t kMostDigits = 15;
    // The length is that of the text, not of the value: sixteen characters made of fifteen zeros
    // and a 5 are refused.
    if (text.size() > kMostDigits || !isAsciiDigits(text)) return std::nullopt;
    return integerFromDigits(text);
}

// Whole points times Money units gives Money units, with no rounding. At 0.05 a point, which is
// 500 units, 200 points give 100000 units, or 10.00.
BigInteger PointsPay::money(const BigInteger& points) const { return points * fields_.pointValue; }

// With a minimum of 100 and 500 available, 50 gives "BELOW_MINIMUM" and 600 gives
// "OVER_AVAILABLE", whatever the money limit says. Hitting a limit exactly is allowed.
std::optional<std::string> PointsPay::problem(const BigInteger& points) const {
    // Zero and negative points report no problem, so an empty result alone does not mean there is
    // something to pay with.
    if (points <= 0) return std::nullopt;
    if (points < fields_.minPoints) return "BELOW_MINIMUM";
    if (points > fields_.available) return "OVER_AVAILABLE";
    if (money(points) > fields_.maxMoney) return "OVER_ELIGIBLE";
    return std::nullopt;
}

Json PointsPay::toJson() const {
    return Json{{"method", fields_.method.toJson()},
                {"customer_name", fields_.customerName},
                {"balance", fields_.balance.str()},
                {"available", fields_.available.str()},
                {"min_points", fields_.minPoints.str()},
                {"point_value", moneyText(fields_.pointValue)},
                {"max_money", moneyText(fields_.maxMoney)},
                {"synced_at", fields_.syncedAt}};
}

}  // namespace tovera
