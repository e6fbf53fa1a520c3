#pragma once

#include <string>
#include <vector>

#include "support/seeded_main_database.h"

namespace tovera::test {
struct ShelfProduct;
}

namespace tovera::local {

// The supplier the seeded pharmacy buys from, as the Main's catalogue holds it.
struct LocalSupplier {
    std::string id;
    std::string name;
};
const LocalSupplier& localSupplier();

// The shelf products whose lots came from the supplier on one confirmed
// purchase receipt, so they can be sent back to it.
std::vector<const test::ShelfProduct*> boughtFromSupplier();

// The seed with the supplier, its receipt and a line for each lot of the products bought from it.
test::SeededMainDatabase withSupplierPurchases(test::SeededMainDatabase seed);

}  // namespace tovera::local
