/*
 * Reads text, object and list members, answering a wrong JSON type with TypeError. The nullable
 * readers share one helper that folds absent and null into nullptr before it compares types. Text
 * comes back as a copy, but objects and lists come back as pointers into the caller's document, so
 * they last no longer than it does.
 */
#include "protocol/core/lenient_members.h"

#include "protocol/core/decode.h"
#include "protocol/core/failures.h"

namespace tovera {

namespace {

const Json* nullableOfType(const Json& object, std::string_view key, Json::value_t type, const char* kind) {
    const Json* value = findMember(object, key);
    if (value == nullptr || value->is_null()) {
        return nullptr;
    }
    // Null has already returned, so a number under a text key throws while null does not.
    if (value->type() != type) {
        throw TypeError("Expected " + std::string(kind) + " or null " + std::string(key));
    }
    return value;
}

}  // namespace

std::string lenientText(const Json& object, std::string_view key) {
    const Json* value = findMember(object, key);
    if (value == nullptr || !value->is_string()) {
        throw TypeError("Expected text " + std::string(key));
    }
    return value->get<std::string>();
}

std::optional<std::string> lenientNullableText(const Json& object, std::string_view key) {
    const Json* value = nullableOfType(object, key, Json::value_t::string, "text");
    return value == nullptr ? std::nullopt : std::optional<std::string>(value->get<std::string>());
}

const Json* lenientNullableObject(const Json& object, std::string_view key) {
    return nullableOfType(object, key, Json::value_t::object, "object");
}

const Json* lenientNullableList(const Json& object, std::string_view key) {
    return nullableOfType(object, key, Json::value_t::array, "list");
}

}  // namespace tovera
