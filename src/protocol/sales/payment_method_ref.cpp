/*
 * Parses payment methods leniently: a value that doesn't fit yields nothing instead of an
 * exception. tryParse settles the required members before it builds a method, listOf runs it over
 * an array, and toJson writes the same member names back.
 */
#include "protocol/sales/payment_method_ref.h"

#include "protocol/core/members.h"
#include "protocol/core/text.h"

namespace tovera {

std::optional<PaymentMethodRef> PaymentMethodRef::tryParse(const Json& value) {
    const Json* id = findMember(value, "id");
    const Json* name = findMember(value, "name");
    const Json* kind = findMember(value, "kind");
    // The name must hold more than blanks, but the id is checked just for being text.
    if (id == nullptr || !id->is_string() || name == nullptr || !name->is_string() ||
        isBlank(name->get_ref<const std::string&>()) ||
        !isOneOf(kind, {"DEFERRED_COLLECTION", "IMMEDIATE_DISBURSEMENT"})) {
        return std::nullopt;
    }
    PaymentMethodRef method;
    method.id_ = id->get<std::string>();
    method.name_ = name->get<std::string>();
    method.kind_ = kind->get<std::string>();
    const Json* change = findMember(value, "gives_change");
    // Anything but a JSON true counts as false, so the text "true" gives false and doesn't reject
    // the method.
    method.givesChange_ = change != nullptr && change->is_boolean() && change->get<bool>();
    const Json* key = findMember(value, "system_key");
    // An unrecognised key is dropped and the method is still accepted, without a system key.
    if (isOneOf(key, {"ON_ACCOUNT", "INSURANCE", "POINTS"})) {
        method.systemKey_ = key->get<std::string>();
    }
    return method;
}

std::optional<std::vector<PaymentMethodRef>> PaymentMethodRef::listOf(const Json& value) {
    if (!value.is_array()) {
        return std::nullopt;
    }
    std::vector<PaymentMethodRef> methods;
    for (const Json& element : value) {
        if (auto method = tryParse(element)) {
            methods.push_back(std::move(*method));
        }
    }
    return methods;
}

Json PaymentMethodRef::toJson() const {
    Json object = {{"id", id_}, {"name", name_}, {"kind", kind_}, {"gives_change", givesChange_}};
    if (systemKey_) {
        object["system_key"] = *systemKey_;
    }
    return object;
}

}  // namespace tovera
