#include "features/lot_discounts/discounted_lot.h"

#include "features/lot_discounts/lot_helpers.h"
#include "protocol/core/json_text.h"
#include "protocol/core/members.h"

namespace tovera {

namespace {

std::string textForm(const Json& row, std::string_view key) { return jsonValueText(memberOrNull(row, key)); }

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

}  // namespace tovera
