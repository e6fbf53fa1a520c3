#pragma once

#include <optional>
#include <string>
#include <vector>

#include "protocol/core/exact_values.h"
#include "protocol/sales/counter_order_view.h"

namespace tovera {

// The money figures of a shown order, worked on counts of ten-thousandths.
class OrderMoney {
public:
    struct PaidAndChange {
        std::optional<std::string> change;
        std::optional<std::string> paid;
    };

    explicit OrderMoney(const CounterOrder& order) : order_(order) {}

    // Lenient: a missing or malformed amount counts as 0.
    static BigInteger units(const std::optional<std::string>& value);
    // Strict: a missing or malformed line total fails the call.
    static BigInteger linesTotal(const std::vector<CounterOrderLine>& lines);
    // The taxes charged on top of the line's price (its exclusive rules), which
    // its total holds and the shelf's price does not; an amount that does not read counts as 0.
    static BigInteger taxOnTop(const CounterOrderLine& line);

    // Never below zero.
    std::string due() const;
    bool covered() const;
    // Both set only when the payments pass the grand total.
    PaidAndChange paidAndChange() const;
    // The lot and customer parts of the order's discount total, each on its
    // basis (after included taxes); the customer part is strict on present values.
    BigInteger lotDiscount() const;
    BigInteger customerDiscount() const;

private:
    const CounterOrder& order_;
};

// The text of a snapshot member: a text as it is, a number in its plain decimal
// form; none for anything else or when absent.
std::optional<std::string> snapshotText(const std::optional<Json>& snapshot, const char* key);

}  // namespace tovera
