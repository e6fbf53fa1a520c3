#pragma once

#include <vector>

#include "main_runtime/sales/lot_price_changes.h"
#include "protocol/core/json.h"

// The lot price and lot discount changes the Main received, read from its
// local documents through the caller's open transaction.
namespace tovera {

class StorageTransaction;

// Ascending by row version, ties in document identifier order.
std::vector<LotPriceChange> readLotPriceChanges(const StorageTransaction& transaction);

// In document identifier order.
std::vector<Json> readLotDiscountChanges(const StorageTransaction& transaction);

}  // namespace tovera
