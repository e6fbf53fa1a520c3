#include "main_runtime/loyalty/loyalty_snapshot.h"

#include "main_runtime/data/local_documents.h"
#include "main_runtime/storage/main_storage.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/wire_json.h"

namespace tovera {
namespace {

constexpr std::string_view kSnapshotKind = "MAIN_LOYALTY_SNAPSHOT";

}  // namespace

std::optional<LoyaltySnapshot> readLoyaltySnapshot(SqliteConnection& db, const std::string& branchId) {
    const std::optional<std::string> stored = LocalDocuments(db).one(kSnapshotKind, branchId);
    if (!stored) return std::nullopt;
    try {
        return LoyaltySnapshot::fromDirective(syncObject(*stored));
    } catch (const FormatException&) {
        return std::nullopt;
    }
}

void writeLoyaltySnapshot(SqliteConnection& db, const std::string& branchId, const LoyaltySnapshot& snapshot) {
    LocalDocuments(db).put(kSnapshotKind, branchId, WireJson::javascript(snapshot.toJson()));
}

QCoro::Task<void> saveLoyaltySnapshot(MainStorage& storage, LoyaltySnapshot snapshot) {
    const std::string branchId = storage.scope().branchId();
    auto job = [branchId, snapshot = std::move(snapshot)](StorageTransaction& transaction) {
        writeLoyaltySnapshot(transaction.connection(), branchId, snapshot);
    };
    co_await storage.serialized(std::move(job));
}

std::optional<PaymentMethodRef> pointsMethod(const LoyaltySnapshot& snapshot) {
    const auto& method = snapshot.paymentMethod();
    if (!method || !method->active || !snapshot.settings().enabled) return std::nullopt;
    return PaymentMethodRef::tryParse(Json{{"id", method->id},
                                           {"name", method->name},
                                           {"kind", "IMMEDIATE_DISBURSEMENT"},
                                           {"gives_change", false},
                                           {"system_key", "POINTS"}});
}

}  // namespace tovera
