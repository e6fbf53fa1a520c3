/*
 * Stores and reads the credit snapshot through the shared stored-snapshot helpers under a single
 * kind, and picks from a snapshot the payment method that carries a system key.
 */
#include "main_runtime/credit/credit_snapshot.h"

#include "main_runtime/credit/stored_snapshot.h"

namespace tovera {
namespace {

// Reading, writing and saving must use the same kind, or a saved snapshot would not be found
// again.
constexpr std::string_view kSnapshotKind = "MAIN_CREDIT_SNAPSHOT";

}  // namespace

std::optional<CreditSnapshot> readCreditSnapshot(SqliteConnection& db, const std::string& branchId) {
    return readStoredSnapshot<CreditSnapshot>(db, kSnapshotKind, branchId);
}

void writeCreditSnapshot(SqliteConnection& db, const std::string& branchId, const CreditSnapshot& snapshot) {
    writeStoredSnapshot(db, kSnapshotKind, branchId, snapshot);
}

QCoro::Task<void> saveCreditSnapshot(MainStorage& storage, CreditSnapshot snapshot) {
    return saveStoredSnapshot(storage, std::string(kSnapshotKind), std::move(snapshot));
}

std::optional<PaymentMethodRef> creditPaymentMethod(const CreditSnapshot& snapshot, const std::string& systemKey) {
    for (const CreditPaymentMethod& method : snapshot.paymentMethods()) {
        // Inactive methods are passed over, so a later active one with the same key can still be
        // found.
        if (method.systemKey != systemKey || !method.active) continue;
        // The first match decides: if tryParse yields nothing for it, the result is none and later
        // methods are not tried.
        return PaymentMethodRef::tryParse(Json{{"id", method.id},
                                               {"name", method.name},
                                               {"kind", "DEFERRED_COLLECTION"},
                                               {"gives_change", false},
                                               {"system_key", systemKey}});
    }
    return std::nullopt;
}

}  // namespace tovera
