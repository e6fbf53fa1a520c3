#include "protocol/sales/insurance_order_line.h"

#include "protocol/core/members.h"

namespace tovera {
namespace {

BigInteger moneyField(const Json& line, std::string_view key) { return Money(stringField(line, key)).units(); }

// Money when a text (a malformed one fails), none otherwise.
std::optional<BigInteger> moneyWhenText(const Json& line, std::string_view key) {
    const Json* value = findMember(line, key);
    if (value == nullptr || !value->is_string()) return std::nullopt;
    return Money(value->get<std::string>()).units();
}

Json moneyOrNull(const std::optional<BigInteger>& units) { return units ? Json(moneyText(*units)) : Json(nullptr); }

}  // namespace

InsuranceOrderLine InsuranceOrderLine::fromJson(const Json& line) {
    InsuranceOrderLine read;
    read.lineId = stringField(line, "line_id");
    read.name = stringField(line, "name");
    read.quantity = stringField(line, "quantity");
    read.unitPrice = moneyField(line, "unit_price");
    read.lineTotal = moneyField(line, "line_total");
    read.boxPrice = moneyField(line, "box_price");
    read.marketPrice = moneyWhenText(line, "market_price");
    read.lastBatchPrice = moneyWhenText(line, "last_batch_price");
    const Json* rule = findMember(line, "rule");
    if (rule != nullptr && rule->is_string()) read.rule = rule->get<std::string>();
    read.ownUnitPrice = moneyWhenText(line, "own_unit_price");
    read.discount = moneyWhenText(line, "discount").value_or(0);
    return read;
}

Json InsuranceOrderLine::toJson() const {
    return Json{{"line_id", lineId},
                {"name", name},
                {"quantity", quantity},
                {"unit_price", moneyText(unitPrice)},
                {"line_total", moneyText(lineTotal)},
                {"box_price", moneyText(boxPrice)},
                {"market_price", moneyOrNull(marketPrice)},
                {"last_batch_price", moneyOrNull(lastBatchPrice)},
                {"rule", textOrNull(rule)},
                {"own_unit_price", moneyOrNull(ownUnitPrice)},
                {"discount", moneyText(discount)}};
}

}  // namespace tovera
