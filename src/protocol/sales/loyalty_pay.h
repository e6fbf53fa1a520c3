#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"
#include "protocol/sales/payment_method_ref.h"

// The points offer of one order at the counter, and its check of typed points.
namespace tovera {

class PointsPay {
public:
    struct Fields {
        PaymentMethodRef method;
        std::string customerName;
        BigInteger balance;
        BigInteger available;
        BigInteger minPoints;
        BigInteger pointValue;  // Money units
        BigInteger maxMoney;    // Money units
        std::string syncedAt;
    };

    explicit PointsPay(Fields fields);
    // None for anything that is not a whole offer of the points method.
    static std::optional<PointsPay> fromJson(const Json& value);
    // Points as typed: 1 to 15 ASCII digits, as many as a points balance is
    // kept with; none for anything else. A longer run is refused, not cut.
    static std::optional<BigInteger> typedPoints(std::string_view text);

    const Fields& fields() const noexcept { return fields_; }
    BigInteger money(const BigInteger& points) const;
    // The first check the typed points fail, in the order the capture checks them.
    std::optional<std::string> problem(const BigInteger& points) const;

    Json toJson() const;

private:
    Fields fields_;
};

}  // namespace tovera
