#include "protocol/core/plain_json.h"

#include "protocol/core/decode.h"

namespace tovera {

std::string plainJsonText(const Json& value) { return value.dump(); }

Json PlainJsonRecord::toJson() const { return syncObject(storedText_); }

}  // namespace tovera
