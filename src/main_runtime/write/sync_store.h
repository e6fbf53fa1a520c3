#pragma once

#include <QCoro/QCoroTask>

#include <cstdint>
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

// The outbox head as it stood once a receipt was stored: none when every
// envelope is sent.
struct NextUpload {
    std::optional<PendingUpload> head;
};

// The reader and writer of the outbox head and of the stored cloud receipts.
class SyncStore {
public:
    explicit SyncStore(MainStorage& storage) : storage_(storage) {}

    QCoro::Task<std::optional<BundleReceipt>> receipt(std::string operationId) const;
    QCoro::Task<std::optional<PendingUpload>> head() const;
    // Outbox envelopes without an APPLIED receipt; rejected ones count.
    QCoro::Task<std::int64_t> pendingCount() const;
    // A rejection the service gave because it did not support the operation
    // then: the one final receipt a later answer may replace.
    static bool unsupported(const std::optional<BundleReceipt>& receipt);
    // Stores the service's answer for the envelope, in the writer queue. The
    // same final status again keeps the stored receipt; another final status
    // over a final one fails with "Cannot relabel finalized cloud receipt".
    // Answers the outbox head after it, read in the same transaction, so an
    // uploader goes on to the next envelope without another hop to the worker;
    // none when that head could not be read (the receipt is kept all the same).
    QCoro::Task<std::optional<NextUpload>> saveReceipt(OperationEnvelope envelope, BundleReceipt receipt) const;

    static std::optional<BundleReceipt> receiptInTransaction(SqliteConnection& db,
                                                             const std::string& operationId);
    static std::int64_t pendingCountInTransaction(SqliteConnection& db);
    // A stored receipt that does not match its envelope fails with the receipt's own check.
    static std::optional<PendingUpload> headInTransaction(SqliteConnection& db);

private:
    static void store(SqliteConnection& db, const std::string& operationId, const BundleReceipt& answer);

    MainStorage& storage_;
};

}  // namespace tovera
