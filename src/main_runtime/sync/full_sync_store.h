#pragma once

#include <QCoro/QCoroTask>

#include <optional>
#include <string>

#include "protocol/full_sync/full_sync_entry.h"

namespace tovera {

class MainStorage;
class SqliteConnection;

// The durable record of the Main's Full Sync runs. Holds no cache: any
// service may build one over the same storage.
class FullSyncStore {
public:
    explicit FullSyncStore(MainStorage& storage) : storage_(storage) {}

    // The run joined with its current attempt, or nothing when either is missing.
    QCoro::Task<std::optional<FullSyncEntry>> entry(std::string runId) const;
    static std::optional<FullSyncEntry> entryInTransaction(SqliteConnection& db, const std::string& runId);

private:
    MainStorage& storage_;
};

}  // namespace tovera
