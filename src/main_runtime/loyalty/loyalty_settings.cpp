/*
 * Reads the stored snapshot anew on each call and falls back to unknownSettings when
 * readLoyaltySnapshot gives none.
 */
#include "main_runtime/loyalty/loyalty_settings.h"

#include "main_runtime/loyalty/loyalty_snapshot.h"

namespace tovera {

LoyaltySnapshot::Settings loyaltySettingsOf(SqliteConnection& db, const std::string& branchId) {
    const std::optional<LoyaltySnapshot> snapshot = readLoyaltySnapshot(db, branchId);
    return snapshot ? snapshot->settings() : LoyaltySnapshot::unknownSettings();
}

}  // namespace tovera
