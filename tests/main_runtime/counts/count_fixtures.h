#pragma once

#include <functional>
#include <string>

#include "protocol/core/json.h"

namespace tovera {
class MainStorage;
class MainTransaction;
}  // namespace tovera

namespace tovera::test {

// Runs `write` inside one MAIN_COMMAND_APPLICATION transaction of its own, as
// the branch writer would hand it to a command owner's body; a throw rolls it back.
void inCommandApplication(MainStorage& storage, const std::function<void(const MainTransaction&)>& write);


// The APPLY command body of an INITIAL count of `products` products, product
// n (from 1) with one new lot of n base units; every identifier derives from n.
Json initialCountCommand(const std::string& countId, int products);

// Identifiers of product n's line, allocation, stock, lot, movement and product.
std::string initialLineId(int n);
std::string initialAllocationId(int n);
std::string initialStockId(int n);
std::string initialLotId(int n);
std::string initialMovementId(int n);
std::string initialProductId(int n);

}  // namespace tovera::test
