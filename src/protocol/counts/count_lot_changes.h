#pragma once

#include <optional>
#include <vector>

#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"

namespace tovera {

// How far the lot changes of one counted line are from its difference.
struct CountLotChangesOff {
    // Counted less expected, in base units: positive when more was found.
    BigInteger difference;
    // What the changes move, in base units: in counts up, out counts down.
    BigInteger moved;
};

// The rule an applied count holds for each line: its lot changes (objects
// with "direction" and "allocated_base_quantity", as the count screen sends
// them and the approved count carries them) all go the way of the line's
// difference and together move exactly that much. None when they do. The
// quantities are read as the count reads them; a change that does not read
// fails there.
std::optional<CountLotChangesOff> countLotChangesOff(const BigInteger& expected, const BigInteger& counted,
                                                     const std::vector<const Json*>& changes);

}  // namespace tovera
