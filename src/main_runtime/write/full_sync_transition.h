#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "main_runtime/storage/main_storage.h"
#include "protocol/core/json.h"

namespace tovera {

class SqliteConnection;

// The writes a consumer of a verified Full Sync may make in the store's own
// transaction: the independent business gates, one runtime state, one local
// document. Copies share one validity, which ends the moment the consumer's
// step returns or throws; from then on every call fails with "Transition
// capability expired".
class FullSyncTransition {
public:
    using Step = std::function<void(const FullSyncTransition&)>;

    // Runs `step` with a live capability over the open transaction and
    // expires it afterwards, also when the step fails.
    static void run(const StorageTransaction& transaction, const Step& step);

    // Drop the gate only while `owner` holds it.
    void releaseDay(std::string_view owner) const;
    void releaseCount(std::string_view owner) const;
    // Takes COUNT, DAY, BOOTSTRAP or LEASE for `owner`; any other name is an ArgumentError.
    void holdIndependent(std::string_view gate, std::string_view owner) const;
    void writeState(std::string_view key, const Json& object) const;
    void putProjection(std::string_view kind, std::string_view id, std::string_view rawJson) const;

private:
    explicit FullSyncTransition(StorageTransaction transaction);

    SqliteConnection& live() const;

    StorageTransaction transaction_;
    std::shared_ptr<bool> live_;
};

}  // namespace tovera
