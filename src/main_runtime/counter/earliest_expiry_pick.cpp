/*
 * Chooses which batches a cart draws on so that the earliest expiry is sold first, and splits
 * quantities and discounts over them. Texts are read into exact integers and written back, so
 * nothing passes through floating point. The batch pickers sort the choices by expiry and walk
 * them from the front, which lets sellBefore stop at the first batch that is no longer earlier. No
 * state is kept between calls.
 */
#include "main_runtime/counter/earliest_expiry_pick.h"

#include <algorithm>

#include "protocol/core/exact_values.h"

namespace tovera {
namespace {

const BigInteger kScale = 1000000;

BigInteger millionths(const std::string& text) { return Quantity(text).units(); }

// Rounds down: 25 available at a factor of 10 gives 2. The factor must be present, so callers
// check it first; one of zero or less gives 0 instead of a division by zero.
BigInteger wholeUnits(const CounterChoice& choice) {
    const BigInteger factor = millionths(*choice.factor);
    if (factor <= 0) return 0;
    return millionths(choice.available) / factor;
}

// A missing date comes after every date and two missing ones tie, which keeps the order consistent
// for the sort.
bool earlier(const std::optional<std::string>& left, const std::optional<std::string>& right) {
    if (!left) return false;
    if (!right) return true;
    return *left < *right;
}

// The stock id breaks ties, so between stocks of equal expiry the pick does not depend on the
// order passed in.
std::vector<CounterChoice> byExpiry(std::vector<CounterChoice> choices) {
    std::stable_sort(choices.begin(), choices.end(), [](const CounterChoice& left, const CounterChoice& right) {
        if (left.firstExpiry != right.firstExpiry) return earlier(left.firstExpiry, right.firstExpiry);
        return left.stockId < right.stockId;
    });
    return choices;
}

const std::optional<std::string>& productKey(const CounterChoice& choice) {
    return choice.productId ? choice.productId : choice.localProductId;
}

// Names decide only when neither side has an id; a choice with an id never matches one without.
bool sameProduct(const CounterChoice& left, const CounterChoice& right) {
    const auto& leftKey = productKey(left);
    const auto& rightKey = productKey(right);
    if (leftKey || rightKey) return leftKey == rightKey;
    return left.name == right.name;
}

BigInteger taken(const std::vector<CounterCartLine>& lines, const CounterChoice& choice) {
    BigInteger sum = 0;
    for (const CounterCartLine& line : lines) {
        if (line.stockId == choice.stockId && line.unitId == choice.unitId) sum += millionths(line.quantity);
    }
    return sum;
}

std::string quantityText(const BigInteger& units) { return Quantity::fromUnits(units).toWire(); }

}  // namespace

std::optional<CounterChoice> sellFirst(const CounterChoice& choice, const std::vector<CounterChoice>& choices) {
    if (!choice.factor) return std::nullopt;
    for (const CounterChoice& candidate : byExpiry(choices)) {
        if (candidate.stockId == choice.stockId || !candidate.factor || !candidate.firstExpiry) continue;
        // An undated choice gives way to any dated batch of another stock; an equal date does not
        // displace it.
        if (!choice.firstExpiry || *candidate.firstExpiry < *choice.firstExpiry) return candidate;
    }
    return std::nullopt;
}

std::optional<CounterChoice> sellBefore(const std::vector<CounterCartLine>& lines, const CounterChoices& choices) {
    const std::vector<CounterChoice> ordered = byExpiry({choices.begin(), choices.end()});
    for (const CounterCartLine& line : lines) {
        const auto chosen = std::find_if(choices.begin(), choices.end(), [&](const CounterChoice& choice) {
            return choice.stockId == line.stockId && choice.unitId == line.unitId;
        });
        if (chosen == choices.end() || !chosen->factor) continue;
        for (const CounterChoice& choice : ordered) {
            if (!choice.firstExpiry) break;
            if (chosen->firstExpiry && !(*choice.firstExpiry < *chosen->firstExpiry)) break;
            if (choice.stockId == chosen->stockId || choice.unitId != chosen->unitId || !choice.factor ||
                choice.blocked || !sameProduct(choice, *chosen)) {
                continue;
            }
            // One whole unit must remain beyond what the cart already takes: with 3 whole boxes
            // and 2.5 in the cart only 0.5 is left, so the batch is passed over.
            if (wholeUnits(choice) * kScale - taken(lines, choice) >= kScale) return choice;
        }
    }
    return std::nullopt;
}

std::optional<std::vector<std::pair<CounterChoice, std::string>>> earliestExpiryFirst(
    const std::vector<CounterChoice>& choices, const std::string& wanted) {
    const std::vector<CounterChoice> ordered = byExpiry(choices);
    const BigInteger want = millionths(wanted);
    if (ordered.empty() || want <= 0) return std::nullopt;
    const bool everyFactor = std::all_of(ordered.begin(), ordered.end(), [](const CounterChoice& choice) {
        return choice.factor.has_value();
    });
    // Without a factor on each batch, stock cannot be converted into units, so the first batch
    // gets the whole quantity with no check of what is available.
    if (!everyFactor) return std::vector<std::pair<CounterChoice, std::string>>{{ordered.front(), quantityText(want)}};

    std::vector<BigInteger> assigned(ordered.size(), 0);
    BigInteger units = want / kScale;
    for (std::size_t at = 0; at < ordered.size() && units > 0; ++at) {
        const BigInteger take = std::min(wholeUnits(ordered[at]), units);
        if (take > 0) {
            assigned[at] = take * kScale;
            units -= take;
        }
    }
    // Loose remainders are not joined across batches: two batches of 1.5 boxes each cannot serve
    // 3.
    if (units > 0) return std::nullopt;

    const BigInteger fraction = want % kScale;
    if (fraction > 0) {
        bool placed = false;
        for (std::size_t at = 0; at < ordered.size() && !placed; ++at) {
            const BigInteger factor = millionths(*ordered[at].factor);
            // For 5.5 boxes of 10 from batches of 35 and 40, 3 and 2 whole boxes are already
            // assigned. The first batch has 5 left and half a box needs 5, so the split becomes
            // 3.5 and 2.
            const BigInteger left = millionths(ordered[at].available) - assigned[at] * factor / kScale;
            if (left >= fraction * factor / kScale) {
                assigned[at] += fraction;
                placed = true;
            }
        }
        if (!placed) return std::nullopt;
    }

    std::vector<std::pair<CounterChoice, std::string>> split;
    for (std::size_t at = 0; at < ordered.size(); ++at) {
        if (assigned[at] > 0) split.emplace_back(ordered[at], quantityText(assigned[at]));
    }
    return split;
}

std::vector<std::string> splitDiscount(const std::string& discount, const std::vector<std::string>& quantities) {
    const BigInteger whole = Money(discount).units();
    std::vector<BigInteger> parts;
    BigInteger total = 0;
    for (const std::string& quantity : quantities) {
        parts.push_back(millionths(quantity));
        total += parts.back();
    }
    std::vector<std::string> split;
    BigInteger given = 0;
    for (std::size_t at = 0; at < parts.size(); ++at) {
        BigInteger part = 0;
        // Earlier parts are truncated, so the last takes the rest: 10.0000 over three equal
        // quantities gives 3.3333, 3.3333 and 3.3334. If the quantities sum to zero, the last gets
        // the whole discount.
        if (at + 1 == parts.size()) {
            part = whole - given;
        } else if (total != 0) {
            part = whole * parts[at] / total;
        }
        given += part;
        split.push_back(moneyText(part));
    }
    return split;
}

// Each batch is rounded down on its own: 25 and 17 at a factor of 10 give 2 + 1 = 3, not 4.
std::string wholeUnitsAvailable(const std::vector<CounterChoice>& choices) {
    BigInteger sum = 0;
    for (const CounterChoice& choice : choices) {
        if (choice.factor) sum += wholeUnits(choice);
    }
    return sum.str();
}

}  // namespace tovera
