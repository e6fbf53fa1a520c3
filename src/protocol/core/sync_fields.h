#pragma once

#include <string>
#include <string_view>

#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"

// Readers of the scalar members that the sync and checkpoint records share.
namespace tovera {

// stringField, then ProtocolInt64::parse.
ProtocolInt64 int64Field(const Json& object, std::string_view key, bool positive = false);

// stringField, then ProtocolInstant::parse.
ProtocolInstant instantField(const Json& object, std::string_view key);

// stringField, then ProtocolInstant::parseResponse.
ProtocolInstant responseInstantField(const Json& object, std::string_view key);

// stringField, then ServerCommandHash::parse ("Invalid supplied SHA-256").
std::string hashField(const Json& object, std::string_view key);

// syncAttempt of the member (a missing key reads as null): "Invalid Full Sync attempt".
int attemptField(const Json& object, std::string_view key);

// Whether the member is the text exactly (false when missing or not a text).
bool memberIs(const Json& object, std::string_view key, std::string_view text);

// Whether the member is the boolean true.
bool memberIsTrue(const Json& object, std::string_view key);

// An identifier handed in as a value is checked as the key "id" of a one-key
// object: "Expected UUID id" whichever identifier it is.
void requireUuidId(std::string_view text);

}  // namespace tovera
