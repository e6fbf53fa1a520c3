/*
 * Reads members of JSON objects strictly, in two manners: the integer readers answer a wrong type
 * or range with an empty optional, while the object, text and list readers throw FormatException
 * naming what was expected. The references returned point into the caller's JSON, which must
 * outlive them.
 */
#include "protocol/core/strict_members.h"

#include <limits>

#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/text.h"

namespace tovera {

std::optional<std::int64_t> jsonInt64(const Json& value) {
    // Must come before the signed test, because is_number_integer also holds for unsigned values.
    // There 9223372036854775808, one above the signed maximum, would not be caught before the
    // conversion.
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<std::uint64_t>();
        if (unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(unsignedValue);
    }
    if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    return std::nullopt;
}

std::optional<std::int64_t> int64Member(const Json& object, std::string_view key) {
    const Json* value = findMember(object, key);
    return value == nullptr ? std::nullopt : jsonInt64(*value);
}

const Json& requireObject(const Json& value, std::string_view noun) {
    if (!value.is_object()) {
        throw FormatException("Expected " + std::string(noun));
    }
    return value;
}

std::string nonBlankTextField(const Json& object, std::string_view key) {
    std::string text = stringField(object, key);
    // Trimming serves just the test; the text is returned with its outer white space intact.
    if (isBlank(text)) {
        throw FormatException("Expected " + std::string(key));
    }
    return text;
}

const Json& listField(const Json& object, std::string_view key) {
    const Json* value = findMember(object, key);
    if (value == nullptr || !value->is_array()) {
        throw FormatException("Expected list " + std::string(key));
    }
    return *value;
}

Json textOrNull(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

}  // namespace tovera
