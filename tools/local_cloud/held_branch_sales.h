#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "protocol/sync/operation_envelope.h"
#include "support/seeded_main_database.h"

namespace tovera::local {

// How an applied command of the Main moved one lot: its base units, taken off when negative.
struct LotMove {
    std::string lotId;
    std::string quantity;
};
// The lots the command with this id moved; none for a command that moves no stock.
using CommandMoves = std::function<std::vector<LotMove>(const std::string& commandId)>;

// The branch's records as the service holds them once its checkpoints have
// taken in the Main's uploads through local sequence `through`: its lots and
// branch stocks less what each approved order sold and what went back to a
// supplier, plus what a return took back unopened and the lots a transfer's
// or a supplier's receipt brought in (with a new batch's batch and stock), moved as each
// applied command (a Waste's write-off, a Count's adjustment) moved them; and the orders with their lines, sale allocations and
// captured payments, closed once their closure came. A Main that installs
// them, in a new session too, goes on with the day: its stock, its reports
// and its next order number.
test::SeededMainDatabase heldAfterUploads(test::SeededMainDatabase seed, const std::vector<OperationEnvelope>& applied,
                                          std::int64_t through, const CommandMoves& commandMoves = {});

}  // namespace tovera::local
