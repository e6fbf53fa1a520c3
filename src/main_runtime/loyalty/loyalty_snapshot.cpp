/*
 * Ties the generic stored-snapshot helpers to the loyalty kind, and derives the points payment
 * method from a snapshot.
 */
#include "main_runtime/loyalty/loyalty_snapshot.h"

#include "main_runtime/credit/stored_snapshot.h"

namespace tovera {
namespace {

// Reading, writing and saving share this key; changing it would leave snapshots already stored
// under the old kind unfound.
constexpr std::string_view kSnapshotKind = "MAIN_LOYALTY_SNAPSHOT";

}  // namespace

std::optional<LoyaltySnapshot> readLoyaltySnapshot(SqliteConnection& db, const std::string& branchId) {
    return readStoredSnapshot<LoyaltySnapshot>(db, kSnapshotKind, branchId);
}

void writeLoyaltySnapshot(SqliteConnection& db, const std::string& branchId, const LoyaltySnapshot& snapshot) {
    writeStoredSnapshot(db, kSnapshotKind, branchId, snapshot);
}

QCoro::Task<void> saveLoyaltySnapshot(MainStorage& storage, LoyaltySnapshot snapshot) {
    return saveStoredSnapshot(storage, std::string(kSnapshotKind), std::move(snapshot));
}

std::optional<PaymentMethodRef> pointsMethod(const LoyaltySnapshot& snapshot) {
    const auto& method = snapshot.paymentMethod();
    // The method needs its own active flag as well as the programme switch, so turning off either
    // one withdraws it.
    if (!method || !method->active || !snapshot.settings().enabled) return std::nullopt;
    // Only the id and name come from the snapshot; the kind, the change rule and the system key
    // are fixed here.
    return PaymentMethodRef::tryParse(Json{{"id", method->id},
                                           {"name", method->name},
                                           {"kind", "IMMEDIATE_DISBURSEMENT"},
                                           {"gives_change", false},
                                           {"system_key", "POINTS"}});
}

}  // namespace tovera
