/*
 * Converts the counter's records to and from JSON and works out a choice's price after its lot
 * discount. Strictness varies by record: a cart line refuses unknown keys, an action needs three
 * identity texts, and a customer is read without demands. An action is kept as serialised text and
 * parsed again on request, so keys not read here still travel with it. A field added to a toJson
 * needs a matching read in the function that decodes it, or it is lost on the way back.
 */
#include "protocol/sales/counter_wire.h"

#include <utility>

#include "protocol/core/decode.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"
#include "protocol/sales/snapshot_fields.h"

namespace tovera {
namespace {

// The object test comes before the lookup, so an action that is no object fails with the same
// message as one whose key is missing or not text.
std::string identityText(const Json& object, std::string_view key) {
    const Json* value = object.is_object() ? findMember(object, key) : nullptr;
    if (value == nullptr || !value->is_string()) throw FormatException("Counter action identity required");
    return value->get<std::string>();
}

}  // namespace

// record_ is declared first and so takes over the JSON before the other members read from it. They
// must use record_, because the parameter has been moved from by then.
CounterCustomer::CounterCustomer(Json record)
    : record_(std::move(record)),
      id_(textOrNone(record_, "id")),
      name_(textOrNone(record_, "name")),
      status_(textOrNone(record_, "status")),
      walkIn_(memberIsTrue(record_, "is_walk_in")) {}

// Returns a reference to one of the choice's own fields, so it is valid only as long as the choice
// is.
const std::string& CounterChoice::shownName(bool arabic) const {
    return arabic && nameAr && !isBlank(*nameAr) ? *nameAr : name;
}

std::string CounterChoice::priceAfter() const {
    // Without a lot percent the price text is returned unparsed, even if it is no valid amount.
    if (!lotPercent) return price;
    BigInteger priceUnits;
    BigInteger percentUnits;
    try {
        priceUnits = Money(price).units();
        percentUnits = Money(*lotPercent).units();
    } catch (const FormatException&) {
        return price;
    }
    // Both factors are in units of 0.0001, so dividing by 1000000 removes the percent's scale and
    // its hundred. A price of 12.5 at 10 percent is 125000 * 100000 / 1000000 = 12500 units, or
    // 1.25 off. Adding 500000 first rounds a half up: 5 units at 10 percent give 1 unit, not 0.
    BigInteger discount = (priceUnits * percentUnits + 500000) / 1000000;
    // A percent above 100 would otherwise make the price negative; at 150 percent the result is
    // zero.
    if (discount > priceUnits) discount = priceUnits;
    return moneyText(priceUnits - discount);
}

Json CounterChoice::toJson() const {
    // Starts as an array so that a choice without codes is written as [] and not as null.
    Json codeList = Json::array();
    for (const std::string& code : codes) codeList.push_back(code);
    return {{"stock_id", stockId},
            {"unit_id", unitId},
            {"name", name},
            {"unit", unit},
            {"price", price},
            {"available", available},
            {"codes", std::move(codeList)},
            {"blocked", textOrNull(blocked)},
            {"batch", textOrNull(batch)},
            {"first_expiry", textOrNull(firstExpiry)},
            {"factor", textOrNull(factor)},
            {"storage_place", textOrNull(storagePlace)},
            {"product_id", textOrNull(productId)},
            {"unit_name", textOrNull(unitName)},
            {"local_product_id", textOrNull(localProductId)},
            {"name_ar", textOrNull(nameAr)},
            {"lot_percent", textOrNull(lotPercent)}};
}

CounterChoice counterChoiceFromJson(const Json& object) {
    CounterChoice choice;
    choice.stockId = stringField(object, "stock_id");
    choice.unitId = stringField(object, "unit_id");
    choice.name = stringField(object, "name");
    choice.unit = stringField(object, "unit");
    choice.price = stringField(object, "price");
    choice.available = stringField(object, "available");
    choice.codes = textListField(object, "codes");
    choice.blocked = nullableString(object, "blocked");
    choice.batch = nullableString(object, "batch");
    choice.firstExpiry = nullableString(object, "first_expiry");
    choice.factor = nullableString(object, "factor");
    choice.storagePlace = textOrNone(object, "storage_place");
    choice.productId = textOrNone(object, "product_id");
    choice.unitName = textOrNone(object, "unit_name");
    choice.localProductId = textOrNone(object, "local_product_id");
    choice.nameAr = textOrNone(object, "name_ar");
    choice.lotPercent = textOrNone(object, "lot_percent");
    return choice;
}

Json CounterCartLine::toJson() const {
    return {{"stock_id", stockId}, {"unit_id", unitId}, {"quantity", quantity}, {"discount", discount},
            {"line_id", textOrNull(lineId)}};
}

CounterCartLine cartLineFromJson(const Json& object) {
    // Runs before any field is read, so an unknown key is reported ahead of a missing or malformed
    // one.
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
    // Null is accepted because toJson writes it for a new line; any other value must be a UUID.
    if (!isAbsentOrNull(object, "line_id")) line.lineId = uuidField(object, "line_id");
    return line;
}

// The identities are read before the text is made, so an action lacking one throws before it is
// serialised.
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
    return decodeEach(snapshotObjectList(object, "hits"), [](const Json& hit) {
        // Only a literal false clears the flag. A missing member, null or the text "false" all
        // give true, the same as the struct's default.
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
