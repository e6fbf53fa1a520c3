#pragma once

#include <cstdint>
#include <string_view>

#include "protocol/core/json.h"

// Readers shared by the checkpoint manifest, its pages, the checkpoint context
// and the dataset schemas.
namespace tovera {

inline constexpr int kCheckpointIntegerMaximum = 2147483647;

// JSON text whose top value is an object; else "Expected checkpoint object".
Json checkpointObject(std::string_view text);

// A JSON integer 0 ..= maximum (null for a missing member); else
// "Invalid " followed by the name.
int checkpointSmallInteger(const Json* value, std::string_view name, int maximum = kCheckpointIntegerMaximum);

// The same range rule for a count the system holds itself.
void requireCheckpointSmallInteger(std::int64_t value, std::string_view name);

}  // namespace tovera
