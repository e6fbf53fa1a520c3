/*
 * Converts one insurance-priced order line between JSON and its fields, with amounts held as Money
 * units inside and written as text outside.
 */
#include "protocol/sales/insurance_order_line.h"

#include "protocol/core/members.h"

namespace tovera {
InsuranceOrderLine InsuranceOrderLine::fromJson(const Json& line) {
    InsuranceOrderLine read;
    read.lineId = stringField(line, "line_id");
    read.name = stringField(line, "name");
    read.quantity = stringField(line, "quantity");
    read.unitPrice = moneyUnitsField(line, "unit_price");
    read.lineTotal = moneyUnitsField(line, "line_total");
    read.boxPrice = moneyUnitsField(line, "box_price");
    // The optional prices stay empty when no amount is given, and toJson writes them back as null,
    // so "unknown" is not confused with zero.
    read.marketPrice = moneyUnitsWhenText(line, "market_price");
    read.lastBatchPrice = moneyUnitsWhenText(line, "last_batch_price");
    const Json* rule = findMember(line, "rule");
    // A rule that is missing or not text is left unset instead of failing the line.
    if (rule != nullptr && rule->is_string()) read.rule = rule->get<std::string>();
    read.ownUnitPrice = moneyUnitsWhenText(line, "own_unit_price");
    // Unlike the optional prices, an absent discount becomes 0 and is written back as an amount,
    // so sums need no special case.
    read.discount = moneyUnitsWhenText(line, "discount").value_or(0);
    return read;
}

Json InsuranceOrderLine::toJson() const {
    return Json{{"line_id", lineId},
                {"name", name},
                {"quantity", quantity},
                {"unit_price", moneyText(unitPrice)},
                {"line_total", moneyText(lineTotal)},
                {"box_price", moneyText(boxPrice)},
                {"market_price", moneyTextOrNull(marketPrice)},
                {"last_batch_price", moneyTextOrNull(lastBatchPrice)},
                {"rule", textOrNull(rule)},
                {"own_unit_price", moneyTextOrNull(ownUnitPrice)},
                {"discount", moneyText(discount)}};
}

}  // namespace tovera
