/*
 * Reads single members of sync records by fetching the member and handing it to the parser of its
 * type, whose exceptions pass through to the caller. The two member tests at the end differ: they
 * answer false for a missing key or a wrong type and do not throw for either.
 */
#include "protocol/core/sync_fields.h"

#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/sync/operation_envelope.h"
#include "protocol/core/shapes.h"
#include "protocol/sync/sync_attempt.h"

namespace tovera {

ProtocolInt64 int64Field(const Json& object, std::string_view key, bool positive) {
    return ProtocolInt64::parse(stringField(object, key), positive);
}

ProtocolInstant instantField(const Json& object, std::string_view key) {
    return ProtocolInstant::parse(stringField(object, key));
}

ProtocolInstant responseInstantField(const Json& object, std::string_view key) {
    return ProtocolInstant::parseResponse(stringField(object, key));
}

std::string hashField(const Json& object, std::string_view key) {
    std::string hash = stringField(object, key);
    // Called for its check alone: the parsed result is dropped and the text is returned as it was
    // read.
    ServerCommandHash::parse(hash);
    return hash;
}

int attemptField(const Json& object, std::string_view key) {
    const Json* value = findMember(object, key);
    return syncAttempt(value != nullptr ? *value : Json());
}

bool memberIs(const Json& object, std::string_view key, std::string_view text) {
    const Json* value = findMember(object, key);
    // The type test must come first, since get_ref throws when the value is not a string.
    return value != nullptr && value->is_string() && value->get_ref<const std::string&>() == text;
}

bool memberIsTrue(const Json& object, std::string_view key) {
    const Json* value = findMember(object, key);
    return value != nullptr && value->is_boolean() && value->get<bool>();
}

void requireUuidId(std::string_view text) {
    // Hexadecimal digits of either case pass, and the text is not lowered here.
    if (!isUuidText(text)) {
        throw FormatException("Expected UUID id");
    }
}

}  // namespace tovera
