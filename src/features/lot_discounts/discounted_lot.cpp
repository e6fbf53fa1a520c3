/*
 * Makes showable lots from two sources: a single service row, or a counter's choices, where
 * several packaging units can share one stock. The second path collects pointers into the choices,
 * one per stock, sorts those and copies the values out last, so the choices must stay unchanged
 * during the call.
 */
#include "features/lot_discounts/discounted_lot.h"

#include "features/lot_discounts/lot_helpers.h"
#include "protocol/core/json_text.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/members.h"
#include "protocol/sales/counter_wire.h"
#include "ui/display_formats.h"

#include <QString>

#include <algorithm>
#include <map>

namespace tovera {

namespace {

std::string textForm(const Json& row, std::string_view key) { return jsonValueText(memberOrNull(row, key)); }

// A packaging unit's size in base units; none or unreadable counts as zero.
BigInteger sizeOf(const CounterChoice& choice) {
    // A missing factor is read as "0", and a text that throws ends in the same zero, so neither
    // can take the place of a kept unit with a positive size.
    try {
        return Quantity(choice.factor.value_or("0")).units();
    } catch (const std::exception&) {
        return 0;
    }
}

std::string lowered(const std::string& name) { return QString::fromStdString(name).toLower().toStdString(); }

}  // namespace

DiscountedLot DiscountedLot::fromServer(const Json& row) {
    return {.stockId = textForm(row, "branch_batch_stock_id"),
            .productName = textForm(row, "product_name"),
            .percent = textForm(row, "percent"),
            .batchNumber = textOrNone(row, "batch_number"),
            .expiryDate = textOrNone(row, "expiry_date"),
            .boxSellingPrice = textOrNone(row, "box_selling_price"),
            .unit = std::nullopt,
            .available = std::nullopt,
            .setBy = lotSetBy(row)};
}

std::vector<DiscountedLot> discountedLotsFromChoices(const CounterChoices& choices) {
    std::vector<const CounterChoice*> kept;
    std::map<std::string, std::size_t> keptAt;
    for (const CounterChoice& choice : choices) {
        if (!choice.lotPercent) continue;
        // The index in kept is recorded only for a stock not met before; otherwise the earlier
        // index comes back. With factors 1, 10 and 10 for one stock, the second choice takes over
        // the first one's slot and the third, not being larger, is dropped.
        const auto [at, first] = keptAt.try_emplace(choice.stockId, kept.size());
        if (first) {
            kept.push_back(&choice);
        } else if (sizeOf(choice) > sizeOf(*kept[at->second])) {
            kept[at->second] = &choice;
        }
    }
    std::stable_sort(kept.begin(), kept.end(), [](const CounterChoice* left, const CounterChoice* right) {
        return std::pair(lowered(left->name), left->firstExpiry.value_or("9999")) <
               std::pair(lowered(right->name), right->firstExpiry.value_or("9999"));
    });
    std::vector<DiscountedLot> lots;
    lots.reserve(kept.size());
    for (const CounterChoice* choice : kept) {
        lots.push_back({.stockId = choice->stockId,
                        .productName = choice->name,
                        .percent = *choice->lotPercent,
                        .batchNumber = choice->batch,
                        .expiryDate = choice->firstExpiry,
                        .boxSellingPrice = choice->price,
                        .unit = QString::fromStdString(choice->unitName.value_or(choice->unit)),
                        .available = displayDecimal(QString::fromStdString(choice->available), 0),
                        .setBy = std::nullopt});
    }
    return lots;
}

}  // namespace tovera
