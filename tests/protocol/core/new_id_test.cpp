/*
 * Makes 200 ids and checks the form of each; the set drops repeats, so its size proves them
 * distinct.
 */
#include "protocol/core/new_id.h"

#include <gtest/gtest.h>

#include <set>

#include "protocol/core/shapes.h"

namespace tovera {
namespace {

TEST(NewIds, AreLowerCaseVersionFourUuidsThatDoNotRepeat) {
    std::set<std::string> made;
    for (int n = 0; n < 200; ++n) {
        const std::string id = newId();
        ASSERT_TRUE(isLowerUuidText(id)) << id;
        // Index 14 holds the version digit, index 19 the variant.
        EXPECT_EQ(id[14], '4') << id;
        EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;
        made.insert(id);
    }
    EXPECT_EQ(made.size(), 200u);
}

}  // namespace
}  // namespace tovera
