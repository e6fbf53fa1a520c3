#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"
#include "protocol/sales/counter_order_view.h"
#include "protocol/sales/counter_wire.h"

// The complete cart of an EDIT, rebuilt from the shown order and one change.
// Nothing here changes the lists it is given.
namespace tovera {

using CounterCart = std::vector<CounterCartLine>;

class CounterEdits {
public:
    struct UnitStart {
        std::string discount;
        std::string quantity;
    };

    // A quantity as the dialog takes it: six places at most, 0 or more.
    static bool readsAsQuantity(const std::string& text);
    // Strict: a line without one of its five cart values fails the call.
    static CounterCart cartOf(const std::optional<CounterOrder>& order);
    // The first line of the choice's stock and unit; points into `cart`.
    static const CounterCartLine* lineOf(const CounterCart& cart, const CounterChoice& choice);
    // Every line but that very one, in order.
    static CounterCart without(const CounterCart& cart, const CounterCartLine* line);
    // None when the quantity does not read (a negative one included), or is 0 without a line to remove.
    // The edited line moves to the end and keeps its line id.
    static std::optional<CounterCart> quantityEdit(const CounterCart& cart, const CounterChoice& choice,
                                                   const std::string& discount, const std::string& quantity);
    // The unit's lines respread over its batch choices (not empty), earliest
    // expiry first, with the discount shared in proportion; a batch keeps the
    // line id it had. None when the quantity (a negative one included) or the
    // discount does not read or the batches cannot hold the quantity; 0 removes
    // every line of the unit.
    static std::optional<CounterCart> earliestExpiryEdit(const CounterCart& cart,
                                                         const std::vector<CounterChoice>& choices,
                                                         const std::string& discount, const std::string& quantity);
    // Strict on what the Main wrote: ("0", "1") for a unit without lines.
    static UnitStart unitStart(const CounterCart& cart, const std::string& unitId);

private:
    static BigInteger sum(const std::vector<BigInteger>& values);
};

// The part of a line's discount the cashier typed: the quoted discount less the
// customer and lot discounts, never below 0. Strict: a malformed amount fails.
std::string typedDiscount(const std::optional<Json>& snapshot);

}  // namespace tovera
