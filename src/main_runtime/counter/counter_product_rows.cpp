/*
 * Turns a flat list of counter choices into one row per product and settles which single choice
 * stands for the row. productRows puts the choices through boxFirst, groups them by
 * counterProductKey and has shownOf pick and total each group. The row's own methods then filter
 * that stored order afresh on each call, so sellable choices, units and stocks are derived, not
 * kept. Apart from that, it finds the walk-in customer among the view's customers.
 */
#include "main_runtime/counter/counter_product_rows.h"

#include <algorithm>
#include <map>
#include <set>

#include "protocol/core/exact_values.h"
#include "protocol/core/failures.h"

namespace tovera {
namespace {

std::vector<std::vector<CounterChoice>> byProduct(std::vector<CounterChoice> choices) {
    // Groups in the order their first choice comes, found by key.
    std::map<std::string, std::size_t> groupOf;
    std::vector<std::vector<CounterChoice>> groups;
    for (CounterChoice& choice : choices) {
        // The map holds indexes into groups: groups.size() is the place a new group is about to
        // take, so the group must be appended right after its key is added.
        const auto [found, added] = groupOf.try_emplace(counterProductKey(choice), groups.size());
        if (added) groups.emplace_back();
        groups[found->second].push_back(std::move(choice));
    }
    return groups;
}

std::optional<BigInteger> sizeOf(const CounterChoice& choice) {
    // A missing or unreadable factor gives no size instead of failing, so boxFirst can still place
    // the choice.
    if (!choice.factor) return std::nullopt;
    try {
        return Quantity(*choice.factor).units();
    } catch (const FormatException&) {
        return std::nullopt;
    }
}

std::vector<CounterChoice> earliestFirst(std::vector<CounterChoice> choices) {
    // A choice without an expiry sorts after all dated ones, and equal expiries keep their
    // incoming order.
    std::stable_sort(choices.begin(), choices.end(), [](const CounterChoice& left, const CounterChoice& right) {
        if (left.firstExpiry == right.firstExpiry || !left.firstExpiry) return false;
        return !right.firstExpiry || *left.firstExpiry < *right.firstExpiry;
    });
    return choices;
}

std::vector<CounterChoice> sellable(const std::vector<CounterChoice>& choices) {
    std::vector<CounterChoice> kept;
    std::copy_if(choices.begin(), choices.end(), std::back_inserter(kept),
                 [](const CounterChoice& choice) { return !choice.blocked; });
    return kept;
}

std::vector<CounterChoice> firstOfEachUnit(const std::vector<CounterChoice>& choices) {
    std::set<std::string> seen;
    std::vector<CounterChoice> kept;
    for (const CounterChoice& choice : choices) {
        if (seen.insert(choice.unitId).second) kept.push_back(choice);
    }
    return kept;
}

CounterChoice shownOf(const std::vector<CounterChoice>& choices) {
    const std::vector<CounterChoice> open = sellable(choices);
    // With nothing sellable the first choice is shown as it is, block included. byProduct makes no
    // empty group, so there is one.
    if (open.empty()) return choices.front();
    std::vector<CounterChoice> sameUnit;
    std::copy_if(open.begin(), open.end(), std::back_inserter(sameUnit),
                 [&](const CounterChoice& choice) { return choice.unitId == open.front().unitId; });
    CounterChoice shown = earliestFirst(sameUnit).front();

    BigInteger available = 0;
    std::set<std::string> stocks;
    try {
        for (const CounterChoice& choice : open) {
            // Each unit's choice repeats its stock's whole quantity, so a stock counts once: two
            // units of a stock holding 30 add 30, not 60.
            if (stocks.insert(choice.stockId).second) available += Quantity(choice.available).units();
        }
    } catch (const FormatException&) {
        return shown;
    }
    std::vector<std::string> codes;
    // Codes come from blocked choices too, each kept once.
    for (const CounterChoice& choice : choices) {
        for (const std::string& code : choice.codes) {
            if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
        }
    }
    shown.available = Quantity::fromUnits(available).toWire();
    shown.codes = std::move(codes);
    shown.blocked.reset();
    return shown;
}

}  // namespace

const std::string& counterProductKey(const CounterChoice& choice) {
    if (choice.productId) return *choice.productId;
    if (choice.localProductId) return *choice.localProductId;
    return choice.name;
}

// Sorting by expiry must come before firstOfEachUnit, which keeps whichever choice of a unit it
// meets first.
std::vector<CounterChoice> CounterProductRow::units() const { return firstOfEachUnit(earliestFirst(sellable(choices_))); }

std::vector<CounterChoice> CounterProductRow::unitNames() const { return firstOfEachUnit(choices_); }

std::size_t CounterProductRow::batches() const {
    std::set<std::string> stocks;
    for (const CounterChoice& choice : sellable(choices_)) stocks.insert(choice.stockId);
    return stocks.size();
}

std::vector<CounterChoice> boxFirst(std::vector<CounterChoice> choices) {
    std::vector<CounterChoice> ordered;
    ordered.reserve(choices.size());
    for (std::vector<CounterChoice>& group : byProduct(std::move(choices))) {
        std::vector<std::pair<std::optional<BigInteger>, CounterChoice>> sized;
        for (CounterChoice& choice : group) sized.emplace_back(sizeOf(choice), std::move(choice));
        // Largest factor first and unsized last: factors 1, none, 10 become 10, 1, none.
        std::stable_sort(sized.begin(), sized.end(), [](const auto& left, const auto& right) {
            if (!left.first) return false;
            return !right.first || *left.first > *right.first;
        });
        for (auto& entry : sized) ordered.push_back(std::move(entry.second));
    }
    return ordered;
}

std::vector<CounterProductRow> productRows(const std::vector<CounterChoice>& choices) {
    std::vector<CounterProductRow> rows;
    for (std::vector<CounterChoice>& group : byProduct(boxFirst(choices))) {
        // Taken before the group is moved into the row.
        CounterChoice shown = shownOf(group);
        rows.emplace_back(std::move(group), std::move(shown));
    }
    return rows;
}

std::optional<std::string> walkInCustomerId(const std::vector<CounterCustomer>& customers) {
    for (const CounterCustomer& customer : customers) {
        // A customer without a status counts as active.
        if (customer.walkIn() && customer.status().value_or("ACTIVE") == "ACTIVE" && customer.id()) {
            return customer.id();
        }
    }
    return std::nullopt;
}

bool isWalkInCustomer(const Json& record) {
    const auto found = record.find("is_walk_in");
    return found != record.end() && found->is_boolean() && found->get<bool>();
}

}  // namespace tovera
