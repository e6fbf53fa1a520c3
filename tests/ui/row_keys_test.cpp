/*
 * Checks that RowKeys gives an equal key for an id until keep() is called without that id, after
 * which the id gets a different key.
 */
#include <gtest/gtest.h>

#include "ui/row_keys.h"

namespace tovera {
namespace {

TEST(RowKeys, KeepTheirKeyUntilTheRowIsDropped) {
    RowKeys keys;
    const RowKey first = keys["stock-1-u"];
    EXPECT_EQ(first.label, "stock-1-u");
    EXPECT_EQ(keys["stock-1-u"], first);
    const RowKey second = keys["hit-9"];
    EXPECT_FALSE(second == first);

    // keep() only drops: the id never asked for adds no entry, so 1 remains.
    keys.keep({"hit-9", "not-asked-yet"});
    EXPECT_EQ(keys.size(), 1);
    EXPECT_EQ(keys["hit-9"], second);
    // A forgotten id gets a new key.
    EXPECT_FALSE(keys["stock-1-u"] == first);

    keys.keep({});
    EXPECT_EQ(keys.size(), 0);
    EXPECT_FALSE(keys["hit-9"] == second);
}

}  // namespace
}  // namespace tovera
