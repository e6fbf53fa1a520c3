#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"

namespace tovera {

// The snapshot when a new one came, and whether the cloud said the known one is unchanged.
template <typename Snapshot>
using SnapshotFetch =
    std::function<QCoro::Task<std::pair<std::optional<Snapshot>, bool>>(std::optional<std::string> known)>;

// The refresh that credit and loyalty share: a new snapshot is stored marked with
// the operations applied when the cloud was asked; an unchanged one has those
// added to its marks, keeping its exactness. Failures reach the caller.
template <typename Snapshot>
struct SnapshotStore {
    std::function<std::optional<Snapshot>(SqliteConnection&, const std::string& branchId)> read;
    std::function<std::set<std::string>(SqliteConnection&)> applied;
    std::function<void(SqliteConnection&, const std::string& branchId, const Snapshot&)> write;
};

template <typename Snapshot>
QCoro::Task<void> refreshStoredSnapshot(MainStorage& storage, SnapshotStore<Snapshot> store,
                                        SnapshotFetch<Snapshot> fetch) {
    const std::string branchId = storage.scope().branchId();
    auto readStored = [store, branchId](StorageTransaction& transaction) {
        return std::make_pair(store.read(transaction.connection(), branchId), store.applied(transaction.connection()));
    };
    auto [stored, applied] = co_await storage.read(std::move(readStored));
    std::optional<std::string> known;
    if (stored) known = stored->fingerprint();
    auto [fresh, unchanged] = co_await fetch(std::move(known));

    std::optional<Snapshot> next;
    if (fresh) {
        next = fresh->marked(std::move(applied));
    } else if (unchanged && stored) {
        std::set<std::string> marks = stored->appliedMarks().value_or(std::set<std::string>{});
        marks.insert(applied.begin(), applied.end());
        next = stored->marked(std::move(marks), stored->exact());
    }
    if (!next) co_return;
    auto save = [store, branchId, next = std::move(*next)](StorageTransaction& transaction) {
        store.write(transaction.connection(), branchId, next);
    };
    co_await storage.serialized(std::move(save));
}

}  // namespace tovera
