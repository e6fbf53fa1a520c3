/*
 * Turns an order into an editable cart and works out the new cart for each edit, leaving the cart
 * it is given untouched. Typed text is parsed strictly into whole units of BigInteger, so sums and
 * comparisons are exact, and the two edit methods answer nullopt when it does not read. Lines that
 * survive an edit keep their line id, which ties them to the order's existing lines.
 */
#include "features/counter/counter_edits.h"

#include <algorithm>

#include "features/counter/order_money.h"
#include "main_runtime/counter/earliest_expiry_pick.h"
#include "main_runtime/sales/fefo.h"
#include "protocol/core/failures.h"
#include "protocol/core/text.h"

namespace tovera {

namespace {

BigInteger strictMoney(const std::string& text) { return ExactDecimal::parseUnits(text, Money::kScale, Money::kDigits); }

// Six places at most and never below 0: a minus typed into the quantity is no quantity at all.
BigInteger strictQuantity(const std::string& text) {
    BigInteger units = ExactDecimal::parseUnits(text, Quantity::kScale, Quantity::kDigits);
    // Thrown as the same type the callers catch for unreadable text, so both are refused alike.
    // Zero passes, since the edits use it to remove lines.
    if (units < 0) throw FormatException("Quantity below 0");
    return units;
}

const std::string& required(const std::optional<std::string>& value) {
    // The returned reference points into the argument and is valid only as long as that lives.
    if (!value) throw FormatException("Order line lacks a cart value");
    return *value;
}

}  // namespace

BigInteger CounterEdits::sum(const std::vector<BigInteger>& values) {
    BigInteger total = 0;
    for (const BigInteger& value : values) total += value;
    return total;
}

bool CounterEdits::readsAsQuantity(const std::string& text) {
    try {
        strictQuantity(text);
        return true;
    } catch (const FormatException&) {
        return false;
    }
}

// No order gives an empty cart, but a line that lacks one of its values throws. The discount taken
// over is only the typed part, as typedDiscount works it out.
CounterCart CounterEdits::cartOf(const std::optional<CounterOrder>& order) {
    CounterCart cart;
    if (!order) return cart;
    for (const CounterOrderLine& line : order->lines()) {
        cart.push_back({required(line.branchBatchStockId()), required(line.packagingUnitId()),
                        required(line.saleQuantity()), typedDiscount(line.discountSnapshot()), required(line.id())});
    }
    return cart;
}

const CounterCartLine* CounterEdits::lineOf(const CounterCart& cart, const CounterChoice& choice) {
    const auto found = std::find_if(cart.begin(), cart.end(), [&](const CounterCartLine& line) {
        return line.stockId == choice.stockId && line.unitId == choice.unitId;
    });
    // The pointer leads into the cart passed in and is lost once that cart changes or goes.
    return found == cart.end() ? nullptr : &*found;
}

CounterCart CounterEdits::without(const CounterCart& cart, const CounterCartLine* line) {
    CounterCart rest;
    for (const CounterCartLine& each : cart)
        if (&each != line) rest.push_back(each);
    return rest;
}

std::optional<CounterCart> CounterEdits::quantityEdit(const CounterCart& cart, const CounterChoice& choice,
                                                      const std::string& discount, const std::string& quantity) {
    const CounterCartLine* existing = lineOf(cart, choice);
    const std::string trimmed(trimWhiteSpace(quantity));
    BigInteger units;
    try {
        units = strictQuantity(trimmed);
    } catch (const FormatException&) {
        return std::nullopt;
    }
    // Zero removes the line; with no such line there is nothing to edit.
    if (units == 0) {
        if (!existing) return std::nullopt;
        return without(cart, existing);
    }
    // The edited line moves to the end: A 2, B 1 with A set to 5 becomes B 1, A 5.
    CounterCart edited = without(cart, existing);
    edited.push_back({choice.stockId, choice.unitId, trimmed, discount,
                      existing ? existing->lineId : std::optional<std::string>()});
    return edited;
}

std::optional<CounterCart> CounterEdits::earliestExpiryEdit(const CounterCart& cart,
                                                            const std::vector<CounterChoice>& choices,
                                                            const std::string& discount, const std::string& quantity) {
    // The choices must not be empty, and this unit is taken to stand for all of them.
    const std::string& unitId = choices.front().unitId;
    std::vector<std::pair<CounterChoice, std::string>> picks;
    try {
        // Parsed only as a check, so that a bad discount ends in nullopt; the value is not used.
        strictMoney(discount);
        // For zero the picks stay empty, so every line of this unit drops out below and none is
        // added.
        if (strictQuantity(quantity) != 0) {
            auto spread = earliestExpiryFirst(choices, quantity);
            if (!spread) return std::nullopt;
            picks = std::move(*spread);
        }
    } catch (const FormatException&) {
        return std::nullopt;
    }
    std::vector<std::string> quantities;
    for (const auto& pick : picks) quantities.push_back(pick.second);
    // The shares run parallel to the picks and are read by the same index.
    const std::vector<std::string> shares = splitDiscount(discount, quantities);

    CounterCart edited;
    std::copy_if(cart.begin(), cart.end(), std::back_inserter(edited),
                 [&](const CounterCartLine& line) { return line.unitId != unitId; });
    for (std::size_t at = 0; at < picks.size(); ++at) {
        const CounterChoice& choice = picks[at].first;
        // A stock already in the cart under this unit keeps its line id; a newly picked one has
        // none.
        const auto mine = std::find_if(cart.begin(), cart.end(), [&](const CounterCartLine& line) {
            return line.unitId == unitId && line.stockId == choice.stockId;
        });
        edited.push_back({choice.stockId, choice.unitId, picks[at].second, shares[at],
                          mine != cart.end() ? mine->lineId : std::optional<std::string>()});
    }
    return edited;
}

CounterEdits::UnitStart CounterEdits::unitStart(const CounterCart& cart, const std::string& unitId) {
    std::vector<BigInteger> discounts;
    std::vector<BigInteger> quantities;
    for (const CounterCartLine& line : cart) {
        if (line.unitId != unitId) continue;
        discounts.push_back(strictMoney(line.discount));
        quantities.push_back(strictQuantity(line.quantity));
    }
    // Starting values for a unit not yet in the cart. Otherwise its lines are added up: quantities
    // 3 and 2 with discounts 1 and 0.5 start at 5 and 1.5.
    if (quantities.empty()) return {"0", "1"};
    return {moneyText(sum(discounts)), quantityFromQuanta(sum(quantities)).toWire()};
}

std::string typedDiscount(const std::optional<Json>& snapshot) {
    const std::optional<std::string> quoted = snapshotText(snapshot, "quoted_amount");
    const BigInteger total = strictMoney(quoted ? *quoted : snapshotText(snapshot, "amount").value_or("0"));
    const BigInteger automatic = strictMoney(snapshotText(snapshot, "customer_amount").value_or("0")) +
                                 strictMoney(snapshotText(snapshot, "lot_quoted_amount").value_or("0"));
    // The automatic parts are taken off the total: 10 with 3 and 2 leaves 5 typed. A total of 4
    // would give -1 and is held at 0.
    return moneyText(total > automatic ? BigInteger(total - automatic) : BigInteger(0));
}

}  // namespace tovera
