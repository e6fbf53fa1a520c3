#include "protocol/sales/counter_wire.h"

#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"

namespace tovera {
namespace {

// The counter's list rule: "<key> must be a list of objects".
const Json& counterObjectList(const Json& object, std::string_view key) {
    const Json* list = findMember(object, key);
    bool objects = list != nullptr && list->is_array();
    for (std::size_t i = 0; objects && i < list->size(); ++i) objects = (*list)[i].is_object();
    if (!objects) throw FormatException(std::string(key) + " must be a list of objects");
    return *list;
}

std::string identityText(const Json& object, std::string_view key) {
    const Json* value = object.is_object() ? findMember(object, key) : nullptr;
    if (value == nullptr || !value->is_string()) throw FormatException("Counter action identity required");
    return value->get<std::string>();
}

}  // namespace

Json CounterCartLine::toJson() const {
    return {{"stock_id", stockId}, {"unit_id", unitId}, {"quantity", quantity}, {"discount", discount},
            {"line_id", textOrNull(lineId)}};
}

CounterCartLine cartLineFromJson(const Json& object) {
    for (const auto& [key, value] : object.items()) {
        if (!isOneOf(key, {"stock_id", "unit_id", "quantity", "discount", "line_id"})) {
            throw FormatException("Unknown cart line field");
        }
    }
    CounterCartLine line;
    line.stockId = uuidField(object, "stock_id");
    line.unitId = uuidField(object, "unit_id");
    line.quantity = stringField(object, "quantity");
    line.discount = stringField(object, "discount");
    if (!isAbsentOrNull(object, "line_id")) line.lineId = uuidField(object, "line_id");
    return line;
}

CounterAction::CounterAction(const Json& object)
    : id_(identityText(object, "id")),
      kind_(identityText(object, "kind")),
      orderId_(identityText(object, "order_id")),
      text_(WireJson::javascript(object)) {}

Json CounterAction::toJson() const { return parseJsonText(text_); }

const std::string& CatalogueHit::nameIn(bool arabic) const {
    return arabic && nameAr && !isBlank(*nameAr) ? *nameAr : name;
}

Json catalogueHitsToJson(const std::vector<CatalogueHit>& hits) {
    Json list = Json::array();
    for (const CatalogueHit& hit : hits) {
        list.push_back({{"product_id", hit.productId},
                        {"name", hit.name},
                        {"name_ar", textOrNull(hit.nameAr)},
                        {"usage_type", textOrNull(hit.usageType)},
                        {"usage_type_ar", textOrNull(hit.usageTypeAr)},
                        {"medicine", hit.medicine}});
    }
    return {{"hits", std::move(list)}};
}

std::vector<CatalogueHit> catalogueHitsFromJson(const Json& object) {
    return decodeEach(counterObjectList(object, "hits"), [](const Json& hit) {
        const Json* medicine = findMember(hit, "medicine");
        return CatalogueHit{.productId = stringField(hit, "product_id"),
                            .name = stringField(hit, "name"),
                            .nameAr = textOrNone(hit, "name_ar"),
                            .usageType = textOrNone(hit, "usage_type"),
                            .usageTypeAr = textOrNone(hit, "usage_type_ar"),
                            .medicine = !(medicine != nullptr && medicine->is_boolean() && !medicine->get<bool>())};
    });
}

}  // namespace tovera
