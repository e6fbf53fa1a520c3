#pragma once

#include <string>
#include <vector>

#include "protocol/sales/counter_wire.h"

namespace tovera {

class MainStorage;
class SaleCatalogueSnapshot;
class StorageTransaction;

// At most this many hits answer one search.
inline constexpr std::size_t kCatalogueHitLimit = 20;

// Active central products of the pharmacy that match the query by name or
// code and that the branch has no stock of, in name order.
std::vector<CatalogueHit> notInStockHits(const StorageTransaction& transaction, MainStorage& storage,
                                         const SaleCatalogueSnapshot& snapshot, const std::string& calendarDate,
                                         const std::string& query);

}  // namespace tovera
