#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "protocol/core/json.h"

namespace tovera {

class SaleCatalogueSnapshot;
class SqliteConnection;

// Neither installed nor written by an earlier receipt of this Main.
bool isNewLot(SqliteConnection& db, const SaleCatalogueSnapshot& snapshot, const std::string& lotId);
// A lot an earlier receipt of this Main wrote.
bool isProvisionalLot(SqliteConnection& db, const std::string& lotId);

// Any of the stock row's three projections given and not zero.
bool nonZeroProjection(const Json& stock);

// A received line carries a recall companion exactly when its batch has an
// active human recall in the pharmacy, and then names the earliest by
// effective_at (ties by id) as its origin.
bool recallCompanionKept(const std::vector<Json>& recalls, std::string_view batchId, std::string_view pharmacyId,
                         const Json* companion);

}  // namespace tovera
