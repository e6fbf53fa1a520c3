#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "protocol/core/exact_values.h"
#include "protocol/core/failures.h"
#include "protocol/core/json.h"

namespace tovera {

// One delivery fee of the pharmacy's list: a name, a price and optionally the
// distance band in kilometres it applies to.
class DeliveryFee {
public:
    static DeliveryFee fromJson(const Json& value);

    // The fee of an order's "delivery_fee"; none when absent, null or malformed.
    static std::optional<DeliveryFee> of(const Json& order);

    // The fees of a list that read; malformed elements are left out.
    static std::vector<DeliveryFee> listOf(const Json& value);

    // The fee a delivery order gets when the pharmacy lists none.
    static DeliveryFee builtIn();

    const std::optional<std::string>& id() const noexcept { return id_; }
    // As given, untrimmed.
    const std::string& name() const noexcept { return name_; }
    // The price text as it came.
    const std::string& price() const noexcept { return price_; }
    const std::optional<std::string>& fromKm() const noexcept { return fromKm_; }
    const std::optional<std::string>& toKm() const noexcept { return toKm_; }

    // The price in ten-thousandths.
    BigInteger units() const;

    // "id", "name", "price", "from_km", "to_km".
    Json toJson() const;

    // Prices compare by value (5 equals 5.0000), distances by text.
    friend bool operator==(const DeliveryFee& left, const DeliveryFee& right);

private:
    DeliveryFee(std::optional<std::string> id, std::string name, std::string price, std::optional<std::string> fromKm,
                std::optional<std::string> toKm);

    std::optional<std::string> id_;
    std::string name_;
    std::string price_;
    std::optional<std::string> fromKm_;
    std::optional<std::string> toKm_;
};

// The user must choose a delivery fee.
class DeliveryFeeRequired final : public ToveraFailure {
public:
    explicit DeliveryFeeRequired(bool noLongerInUse);

    // The chosen fee is no longer among the offered ones.
    bool noLongerInUse() const noexcept { return noLongerInUse_; }
    const char* typeName() const noexcept override { return "DeliveryFeeRequired"; }

private:
    bool noLongerInUse_;
};

// The chosen fee among the offered ones; with no choice, the only offered fee
// or the built-in one when none is offered.
DeliveryFee resolveDeliveryFee(const std::vector<DeliveryFee>& offered, const std::optional<std::string>& chosenId);

}  // namespace tovera

template <>
struct std::hash<tovera::DeliveryFee> {
    std::size_t operator()(const tovera::DeliveryFee& fee) const noexcept;
};
