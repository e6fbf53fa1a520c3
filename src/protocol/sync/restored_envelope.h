#pragma once

#include <string_view>

#include "protocol/core/json.h"
#include "protocol/sync/operation_envelope.h"

namespace tovera {

// An envelope restored together with its payload, both from one reading of
// its bytes, for a reader that needs the payload of every envelope it restores.
struct RestoredEnvelope {
    OperationEnvelope envelope;
    Json payload;

    // Refuses exactly what OperationEnvelope::restore refuses.
    static RestoredEnvelope restore(std::string_view bytes);
};

}  // namespace tovera
