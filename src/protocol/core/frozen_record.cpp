/*
 * Writes an object to its stored text once, then decodes that text anew on every call.
 */
#include "protocol/core/frozen_record.h"

#include "protocol/core/decode.h"
#include "protocol/core/wire_json.h"

namespace tovera {

FrozenRecord::FrozenRecord(const Json& object) : storedText_(WireJson::javascript(object)) {}

Json FrozenRecord::toJson() const { return syncObject(storedText_); }

}  // namespace tovera
