/*
 * Writes a counter view as one JSON object and reads such an object back into a view. Both
 * directions name the same keys by hand, so a key added or renamed on one side must be changed on
 * the other. The writer puts null where an optional part is missing, and the reader takes that
 * null back as none. The reader fills a local view and returns it last, so a throw on the way
 * hands out nothing half-read.
 */
#include "protocol/counter/counter_view.h"

#include <utility>

#include "protocol/core/members.h"
#include "protocol/sales/snapshot_fields.h"

namespace tovera {
namespace {

template <typename Record>
Json jsonOrNull(const std::optional<Record>& record) {
    return record ? record->toJson() : Json(nullptr);
}

// Absent counts as true: only a literal false turns the switch off.
bool unlessFalse(const Json& object, std::string_view key) {
    return !(isBooleanMember(object, key) && !memberIsTrue(object, key));
}

}  // namespace

Json counterViewToJson(const CounterView& view) {
    Json customers = Json::array();
    for (const CounterCustomer& customer : view.customers) customers.push_back(customer.record());
    Json choices = Json::array();
    // The iterator runs across block borders, so the wire carries one flat list and no trace of
    // how the choices were cut.
    for (const CounterChoice& choice : view.choices) choices.push_back(choice.toJson());
    Json orders = Json::array();
    for (const CounterOrder& order : view.orders) orders.push_back(order.order());
    // Missing payment methods are written as null and not as an empty list, which keeps "none
    // given" apart from "none offered"; warnings and delivery fees have no such third state.
    return {{"customers", std::move(customers)},
            {"choices", std::move(choices)},
            {"orders", std::move(orders)},
            {"order", view.order ? view.order->order() : Json(nullptr)},
            {"currency", view.currency},
            {"blocked", textOrNull(view.blocked)},
            {"pharmacy_name", textOrNull(view.pharmacyName)},
            {"branch_name", textOrNull(view.branchName)},
            {"branch_count", view.branchCount},
            {"branch_address", textOrNull(view.branchAddress)},
            {"pharmacy_clock", view.pharmacyClock.value_or(Json(nullptr))},
            {"force_first_expiry_first_out", view.forceFirstExpiryFirstOut},
            {"alternatives_enabled", view.alternativesEnabled},
            {"warnings_enabled", view.warningsEnabled},
            {"warnings", jsonListOf(view.warnings)},
            {"warnings_need_medical_data", view.warningsNeedMedicalData},
            {"payment_methods", view.paymentMethods ? jsonListOf(*view.paymentMethods) : Json(nullptr)},
            {"pays_here", view.paysHere},
            {"delivery_fees", jsonListOf(view.deliveryFees)},
            {"credit", jsonOrNull(view.credit)},
            {"credit_snapshot", view.creditSnapshot},
            {"points", jsonOrNull(view.points)}};
}

CounterView counterViewFromJson(const Json& object) {
    CounterView view;
    for (const Json& record : snapshotObjectList(object, "customers")) view.customers.emplace_back(record);
    // The assignment goes through the vector constructor of CounterChoices, so the list is cut
    // afresh into blocks of kCut. It shares no block with a view read earlier, and telling whether
    // the choices changed takes a comparison by content.
    view.choices = decodeEach(snapshotObjectList(object, "choices"), counterChoiceFromJson);
    for (const Json& order : snapshotObjectList(object, "orders")) view.orders.emplace_back(order);
    // Absent and null both mean a new sale; any other value must pass objectField.
    if (!isAbsentOrNull(object, "order")) view.order.emplace(objectField(object, "order"));
    view.currency = stringField(object, "currency");
    view.blocked = nullableString(object, "blocked");
    view.pharmacyName = textOrNone(object, "pharmacy_name");
    view.branchName = textOrNone(object, "branch_name");
    // Falls back to the count a fresh CounterView starts with.
    view.branchCount = jsonInt64Member(object, "branch_count").value_or(1);
    view.branchAddress = textOrNone(object, "branch_address");
    // A clock that is not an object is dropped and does not refuse the view; the null written for
    // a missing clock ends here too.
    if (const Json* clock = findMember(object, "pharmacy_clock"); clock != nullptr && clock->is_object()) {
        view.pharmacyClock = *clock;
    }
    // The helper follows the default in CounterView. These two switches start true and are read by
    // unlessFalse; the four after them start false and need a literal true. A new switch should
    // pick its helper the same way, or a missing key would flip its default.
    view.forceFirstExpiryFirstOut = unlessFalse(object, "force_first_expiry_first_out");
    view.paysHere = unlessFalse(object, "pays_here");
    view.alternativesEnabled = memberIsTrue(object, "alternatives_enabled");
    view.warningsEnabled = memberIsTrue(object, "warnings_enabled");
    view.warningsNeedMedicalData = memberIsTrue(object, "warnings_need_medical_data");
    view.creditSnapshot = memberIsTrue(object, "credit_snapshot");
    // memberOrNull stands in null for a missing key, so these last five decoders see absent and
    // null alike.
    view.warnings = interactionWarningsFromJson(memberOrNull(object, "warnings"));
    view.paymentMethods = PaymentMethodRef::listOf(memberOrNull(object, "payment_methods"));
    view.deliveryFees = DeliveryFee::listOf(memberOrNull(object, "delivery_fees"));
    view.credit = CreditContext::fromJson(memberOrNull(object, "credit"));
    view.points = PointsPay::fromJson(memberOrNull(object, "points"));
    return view;
}

}  // namespace tovera
