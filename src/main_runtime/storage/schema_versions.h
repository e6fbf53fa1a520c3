#pragma once

#include <span>
#include <string_view>

namespace tovera {

// The schema version this build writes.
inline constexpr int mainSchemaVersion = 33;

// The statements that version `version` (1..mainSchemaVersion) adds, in the
// order they run. These texts are part of the file format: a released
// version's list never changes, a new version gets a new list.
std::span<const std::string_view> mainSchemaStatements(int version);

// Appended once when a file from versions 9 to 11 is upgraded past version 12:
// count-edit requests stored without an answer get an UNKNOWN outcome.
extern const std::string_view legacyCountEditOutcomesStatement;

}  // namespace tovera
