#pragma once

#include <cstdint>
#include <vector>

#include "protocol/sync/operation_envelope.h"
#include "support/seeded_main_database.h"

namespace tovera::local {

// The branch's records as the service holds them once its checkpoints have
// taken in the Main's uploads through local sequence `through`: each approved
// order's lots and branch stocks less what it sold from them, and the orders
// with their lines, sale allocations and captured payments, closed once their
// closure came. A Main that installs them, in a new session too, goes on with
// the day: its stock, its reports and its next order number.
test::SeededMainDatabase heldAfterUploads(test::SeededMainDatabase seed, const std::vector<OperationEnvelope>& applied,
                                          std::int64_t through);

}  // namespace tovera::local
