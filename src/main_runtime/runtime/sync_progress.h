#pragma once

#include <QCoro/QCoroTask>

#include <optional>
#include <string>

namespace tovera {

class MainStorage;
class SqliteConnection;

// Where one local operation stands against the installed checkpoint; the
// operation is inside it when its local sequence is at most the incorporated one.
struct OperationSyncProgress {
    // The highest local sequence the installed checkpoint incorporates, canonical decimal.
    std::string incorporatedSequence;
    // The operation's own, canonical decimal.
    std::string localSequence;
};

// Fails with "Outbox operation required" for an operation no longer in the outbox.
class SyncProgress {
public:
    explicit SyncProgress(MainStorage& storage) : storage_(storage) {}

    QCoro::Task<OperationSyncProgress> of(std::string operationId) const;
    // Inside a caller's job; none for an operation no longer in the outbox.
    static std::optional<OperationSyncProgress> ofInTransaction(SqliteConnection& db, const std::string& operationId);

private:
    MainStorage& storage_;
};

}  // namespace tovera
