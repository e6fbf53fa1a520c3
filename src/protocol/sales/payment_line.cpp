/*
 * Reads one payment line from JSON and writes it back, checking the shape of the members but not
 * their meaning. fromJson refuses unknown keys first, then takes the method id and the optional
 * texts through optionalText, and the insurance object as it stands. Anything of the wrong type
 * ends in a FormatException, so no half-read line reaches the caller.
 */
#include "protocol/sales/payment_line.h"

#include "protocol/core/failures.h"
#include "protocol/core/members.h"

namespace tovera {
namespace {

// An absent member and an explicit null both read as nothing, while an empty text is kept as a
// value.
std::optional<std::string> optionalText(const Json& object, const char* key, const char* message) {
    const Json* value = findMember(object, key);
    if (value == nullptr || value->is_null()) {
        return std::nullopt;
    }
    if (!value->is_string()) {
        throw FormatException(message);
    }
    return value->get<std::string>();
}

}  // namespace

PaymentLine PaymentLine::fromJson(const Json& object) {
    // Starting from false for a non-object lets one flag cover both a wrong container and a stray
    // key.
    bool known = object.is_object();
    for (const auto& [key, value] : object.items()) {
        known = known && isOneOf(key, {"method_id", "amount", "percent", "received", "insurance"});
    }
    const Json* method = findMember(object, "method_id");
    if (!known || method == nullptr || !method->is_string()) {
        throw FormatException("Unknown payment line field");
    }
    PaymentLine line;
    line.methodId_ = method->get<std::string>();
    line.amount_ = optionalText(object, "amount", "amount must be text");
    line.percent_ = optionalText(object, "percent", "percent must be text");
    line.received_ = optionalText(object, "received", "received must be text");
    const Json* insurance = findMember(object, "insurance");
    if (insurance != nullptr && !insurance->is_null()) {
        if (!insurance->is_object()) {
            throw FormatException("insurance must be an object");
        }
        line.insurance_ = *insurance;
    }
    return line;
}

Json PaymentLine::toJson() const {
    // Missing texts are written as null, which optionalText reads back as nothing; insurance is
    // instead left out altogether.
    auto orNull = [](const std::optional<std::string>& text) { return text ? Json(*text) : Json(); };
    Json object = {{"method_id", methodId_}, {"amount", orNull(amount_)}, {"percent", orNull(percent_)},
                   {"received", orNull(received_)}};
    if (insurance_) {
        object["insurance"] = *insurance_;
    }
    return object;
}

}  // namespace tovera
