/*
 * Sums a counted line's lot changes as signed units and reports the gap when their total or a
 * direction disagrees with the line's difference.
 */
#include "protocol/counts/count_lot_changes.h"

#include "protocol/core/members.h"

namespace tovera {

std::optional<CountLotChangesOff> countLotChangesOff(const BigInteger& expected, const BigInteger& counted,
                                                     const std::vector<const Json*>& changes) {
    const BigInteger difference = counted - expected;
    const char* way = difference < 0 ? "OUT" : "IN";
    BigInteger moved = 0;
    bool against = false;
    for (const Json* change : changes) {
        const BigInteger units = Quantity(stringField(*change, "allocated_base_quantity")).units();
        const bool in = memberIs(*change, "direction", "IN");
        moved += in ? units : BigInteger(-units);
        // The total alone is not enough: expected 10 and counted 7 give -3, and OUT 5 with IN 2
        // also moves -3, yet the IN goes against the way.
        if (!memberIs(*change, "direction", way)) against = true;
    }
    if (!against && moved == difference) return std::nullopt;
    return CountLotChangesOff{difference, moved};
}

}  // namespace tovera
