#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "protocol/sync/operation_envelope.h"
#include "support/seeded_main_database.h"

namespace tovera::local {

// What an applied command of the Main wrote off: the lot and its base units.
struct WrittenOff {
    std::string lotId;
    std::string quantity;
};
// The write-off of the command with this id, or none for a command that writes nothing off.
using WriteOffs = std::function<std::optional<WrittenOff>(const std::string& commandId)>;

// The branch's records as the service holds them once its checkpoints have
// taken in the Main's uploads through local sequence `through`: its lots and
// branch stocks less what each approved order sold and each applied Waste
// wrote off, plus what a return took back unopened and the lots a transfer
// receipt brought in; and the orders with their lines, sale allocations and
// captured payments, closed once their closure came. A Main that installs
// them, in a new session too, goes on with the day: its stock, its reports
// and its next order number.
test::SeededMainDatabase heldAfterUploads(test::SeededMainDatabase seed, const std::vector<OperationEnvelope>& applied,
                                          std::int64_t through, const WriteOffs& writeOffs = {});

}  // namespace tovera::local
