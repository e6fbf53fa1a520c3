#include "main_runtime/credit/credit_snapshot.h"

#include "main_runtime/data/local_documents.h"
#include "main_runtime/storage/main_storage.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/wire_json.h"

namespace tovera {
namespace {

constexpr std::string_view kSnapshotKind = "MAIN_CREDIT_SNAPSHOT";

}  // namespace

std::optional<CreditSnapshot> readCreditSnapshot(SqliteConnection& db, const std::string& branchId) {
    const std::optional<std::string> stored = LocalDocuments(db).one(kSnapshotKind, branchId);
    if (!stored) return std::nullopt;
    try {
        return CreditSnapshot::fromDirective(syncObject(*stored));
    } catch (const FormatException&) {
        return std::nullopt;
    }
}

void writeCreditSnapshot(SqliteConnection& db, const std::string& branchId, const CreditSnapshot& snapshot) {
    LocalDocuments(db).put(kSnapshotKind, branchId, WireJson::javascript(snapshot.toJson()));
}

QCoro::Task<void> saveCreditSnapshot(MainStorage& storage, CreditSnapshot snapshot) {
    const std::string branchId = storage.scope().branchId();
    auto job = [branchId, snapshot = std::move(snapshot)](StorageTransaction& transaction) {
        writeCreditSnapshot(transaction.connection(), branchId, snapshot);
    };
    co_await storage.serialized(std::move(job));
}

std::optional<PaymentMethodRef> creditPaymentMethod(const CreditSnapshot& snapshot, const std::string& systemKey) {
    for (const CreditPaymentMethod& method : snapshot.paymentMethods()) {
        if (method.systemKey != systemKey || !method.active) continue;
        return PaymentMethodRef::tryParse(Json{{"id", method.id},
                                               {"name", method.name},
                                               {"kind", "DEFERRED_COLLECTION"},
                                               {"gives_change", false},
                                               {"system_key", systemKey}});
    }
    return std::nullopt;
}

}  // namespace tovera
