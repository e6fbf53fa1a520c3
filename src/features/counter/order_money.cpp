/*
 * Calculates the money of an order in whole units of the smallest decimal place, so sums are
 * exact, and turns them into text only at the end. Values are read in two ways: units takes
 * missing or malformed text as zero, for figures that may be absent, while strictMoney throws, for
 * sums that must not come out wrong silently. Snapshots are read by key through snapshotText.
 */
#include "features/counter/order_money.h"

#include "main_runtime/sales/quote_builder.h"
#include "protocol/core/failures.h"
#include "protocol/core/json_number_text.h"

namespace tovera {

namespace {

BigInteger strictMoney(const std::string& text) { return ExactDecimal::parseUnits(text, Money::kScale, Money::kDigits); }

}  // namespace

// Accepts an amount stored as a JSON string or as a number; a null, a list or a missing key gives
// none.
std::optional<std::string> snapshotText(const std::optional<Json>& snapshot, const char* key) {
    if (!snapshot || !snapshot->is_object()) return std::nullopt;
    const auto found = snapshot->find(key);
    if (found == snapshot->end()) return std::nullopt;
    if (found->is_string()) return found->get<std::string>();
    if (found->is_number()) return jsonNumberText(*found);
    return std::nullopt;
}

BigInteger OrderMoney::units(const std::optional<std::string>& value) {
    try {
        return strictMoney(value.value_or("0"));
    } catch (const FormatException&) {
        return 0;
    }
}

// One line without a total fails the whole sum, since leaving it out would show too low a total.
BigInteger OrderMoney::linesTotal(const std::vector<CounterOrderLine>& lines) {
    BigInteger total = 0;
    for (const CounterOrderLine& line : lines) {
        if (!line.lineTotal()) throw FormatException("Expected decimal text");
        total += strictMoney(*line.lineTotal());
    }
    return total;
}

BigInteger OrderMoney::taxOnTop(const CounterOrderLine& line) {
    BigInteger sum = 0;
    if (!line.taxSnapshot()) return sum;
    for (const Json& entry : *line.taxSnapshot()) {
        if (snapshotText(entry, "applied_inclusion_mode") == "EXCLUSIVE") sum += units(snapshotText(entry, "tax_amount"));
    }
    return sum;
}

// Never negative: 100 captured on a total of 80 leaves 0 due.
std::string OrderMoney::due() const {
    const BigInteger left = units(order_.grandTotal()) - units(order_.capturedTotal());
    return moneyText(left < 0 ? BigInteger(0) : left);
}

bool OrderMoney::covered() const { return units(order_.capturedTotal()) >= units(order_.grandTotal()); }

// Filled only when more was captured than the total: 100 on 80 gives 20 and 80. Otherwise both
// stay at their defaults.
OrderMoney::PaidAndChange OrderMoney::paidAndChange() const {
    try {
        // "null" is no decimal text, so a missing total ends in the catch below instead of being
        // taken as zero.
        const BigInteger captured = strictMoney(order_.capturedTotal().value_or("null"));
        const BigInteger grand = strictMoney(order_.grandTotal().value_or("null"));
        if (captured > grand) return {moneyText(captured - grand), Money::fromUnits(grand).toWire()};
    } catch (const FormatException&) {
    }
    return {};
}

// The order's discount total is the lines' net discounts (`amount`), which leave
// out the taxes the prices include; its parts are summed on that basis, not on
// the quoted one the line notes show.
BigInteger OrderMoney::lotDiscount() const {
    BigInteger sum = 0;
    for (const CounterOrderLine& line : order_.lines()) sum += units(snapshotText(line.discountSnapshot(), "lot_amount"));
    return sum;
}

BigInteger OrderMoney::customerDiscount() const {
    BigInteger sum = 0;
    for (const CounterOrderLine& line : order_.lines()) {
        const std::optional<Json>& snapshot = line.discountSnapshot();
        // The customer's part is recorded on the quoted basis, so it is converted with the line's
        // quoted and net discounts. A missing part is zero, but a malformed one throws.
        sum += netDiscountShare(strictMoney(snapshotText(snapshot, "customer_amount").value_or("0")),
                                units(snapshotText(snapshot, "quoted_amount")), units(snapshotText(snapshot, "amount")));
    }
    return sum;
}

}  // namespace tovera
