/*
 * Checks the rule that ties a counted line to its lot changes: they must all go the way of the
 * difference and add up to exactly that amount. The answer is empty when the line holds and
 * otherwise carries the difference and the moved total.
 */
#include "protocol/counts/count_lot_changes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovera {
namespace {

// Whole units keep the comparison exact, so 99.999999 against 100 still shows as too little.
BigInteger units(const char* quantity) { return Quantity(quantity).units(); }

TEST(CountLotChanges, ALineHoldsWhenItsChangesMoveExactlyItsDifferenceItsWay) {
    struct Case {
        const char* name;
        const char* expected;
        const char* counted;
        std::vector<std::pair<const char*, const char*>> changes;
        // The moved total reported when off; none when the line holds.
        std::optional<const char*> moved;
    };
    // The moved total is the net of in and out: 110 in and 10 out are reported as 100.
    const std::vector<Case> cases{
        {"as expected, no change", "90", "90", {}, std::nullopt},
        {"found more, all of it in", "90", "190", {{"IN", "60"}, {"IN", "40"}}, std::nullopt},
        {"missing, all of it out", "5", "3", {{"OUT", "2"}}, std::nullopt},
        {"counted zero", "4.5", "0", {{"OUT", "4.5"}}, std::nullopt},
        {"found more, nothing said", "90", "190", {}, "0"},
        {"found more, too little", "90", "190", {{"IN", "99.999999"}}, "99.999999"},
        {"missing, taken in instead", "5", "3", {{"IN", "2"}}, "2"},
        // The right net, but a change against the difference still cannot be applied.
        {"found more, one change out", "90", "190", {{"IN", "110"}, {"OUT", "10"}}, "100"},
        {"as expected, a change anyway", "90", "90", {{"IN", "1"}}, "1"},
    };
    for (const Case& c : cases) {
        std::vector<Json> objects;
        for (const auto& [direction, quantity] : c.changes) {
            objects.push_back({{"direction", direction}, {"allocated_base_quantity", Quantity(quantity).toWire()}});
        }
        // Pointers are taken only once objects is complete, since a later push_back could move its
        // elements.
        std::vector<const Json*> changes;
        for (const Json& object : objects) changes.push_back(&object);
        const auto off = countLotChangesOff(units(c.expected), units(c.counted), changes);
        // A mismatch ends the test here, so below this point off and c.moved are either both set
        // or both empty.
        ASSERT_EQ(off.has_value(), c.moved.has_value()) << c.name;
        if (!off) continue;
        EXPECT_EQ(off->difference, units(c.counted) - units(c.expected)) << c.name;
        EXPECT_EQ(off->moved, units(*c.moved)) << c.name;
    }
}

}  // namespace
}  // namespace tovera
