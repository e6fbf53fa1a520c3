/*
 * Reads optional members of JSON answers through findMember, turning a missing key into null, a
 * flag or none, and hands instant texts to responseInstantField for checking.
 */
#include "protocol/core/answer_fields.h"

#include "protocol/core/decode.h"
#include "protocol/core/sync_fields.h"
#include "protocol/core/text.h"

namespace tovera {

const Json& memberOrNull(const Json& object, std::string_view key) {
    // Static because the returned reference must outlive the call when the key is missing.
    static const Json null;
    const Json* value = findMember(object, key);
    return value == nullptr ? null : *value;
}

bool isAbsentOrNull(const Json& object, std::string_view key) {
    const Json* value = findMember(object, key);
    return value == nullptr || value->is_null();
}

bool isBooleanMember(const Json& object, std::string_view key) {
    const Json* value = findMember(object, key);
    return value != nullptr && value->is_boolean();
}

void checkResponseInstantWhenGiven(const Json& object, std::string_view key) {
    // An explicit null is skipped here, whereas checkResponseInstantWhenPresent passes it on to
    // the field reader.
    if (const Json* value = findMember(object, key); value != nullptr && !value->is_null()) {
        responseInstantField(object, key);
    }
}

void checkResponseInstantWhenPresent(const Json& object, std::string_view key) {
    if (findMember(object, key) != nullptr) {
        responseInstantField(object, key);
    }
}

std::optional<std::string> optionalNonBlankText(const Json& object, std::string_view key) {
    const Json* value = findMember(object, key);
    // A value of another type gives none, not a failure.
    if (value == nullptr || !value->is_string() || isBlank(value->get_ref<const std::string&>())) {
        return std::nullopt;
    }
    return value->get<std::string>();
}

}  // namespace tovera
