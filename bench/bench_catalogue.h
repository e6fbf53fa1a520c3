#pragma once

#include "support/seeded_main_database.h"

namespace tovera::bench {

// The seed with `products` more adopted central products, each initialized on
// the branch and sold by the box from one branch stock with `lotsPerProduct`
// lots; product n sells stock countedId(0x4, n) by unit countedId(0x5, n),
// and with `strips` by the strip countedId(0x9, n) as well.
test::SeededMainDatabase catalogueOf(int products, int lotsPerProduct, bool strips = false);

}  // namespace tovera::bench
