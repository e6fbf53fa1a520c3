#pragma once

#include <string>

#include "protocol/sales/loyalty_snapshot.h"

namespace tovera {

class SqliteConnection;

// The stored snapshot's programme settings, else the settings of no snapshot.
LoyaltySnapshot::Settings loyaltySettingsOf(SqliteConnection& db, const std::string& branchId);

}  // namespace tovera
