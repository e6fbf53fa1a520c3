#pragma once

#include <QCoro/QCoroTask>

#include <optional>
#include <string>

#include "protocol/sync/bundle_receipt.h"
#include "protocol/sync/operation_envelope.h"

namespace tovera {

class MainStorage;
class SqliteConnection;

// The head of the outbox: the oldest envelope without an APPLIED receipt.
struct PendingUpload {
    OperationEnvelope envelope;
    std::optional<BundleReceipt> receipt;
};

// The reader of the outbox head and of the stored cloud receipts.
class SyncStore {
public:
    explicit SyncStore(MainStorage& storage) : storage_(storage) {}

    QCoro::Task<std::optional<BundleReceipt>> receipt(std::string operationId) const;
    QCoro::Task<std::optional<PendingUpload>> head() const;

    static std::optional<BundleReceipt> receiptInTransaction(SqliteConnection& db,
                                                             const std::string& operationId);
    // A stored receipt that does not match its envelope fails with the receipt's own check.
    static std::optional<PendingUpload> headInTransaction(SqliteConnection& db);

private:
    MainStorage& storage_;
};

}  // namespace tovera
