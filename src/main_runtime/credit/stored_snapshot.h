#pragma once

#include <QCoro/QCoroTask>

#include <optional>
#include <string>
#include <string_view>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/storage/main_storage.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/wire_json.h"

// The one stored copy of a branch's credit or loyalty snapshot: a local
// document of the branch, in the snapshot's directive form.
namespace tovera {

// None when missing, or when the stored text does not decode.
template <typename Snapshot>
std::optional<Snapshot> readStoredSnapshot(SqliteConnection& db, std::string_view kind, const std::string& branchId) {
    const std::optional<std::string> stored = LocalDocuments(db).one(kind, branchId);
    if (!stored) return std::nullopt;
    try {
        return Snapshot::fromDirective(syncObject(*stored));
    } catch (const FormatException&) {
        return std::nullopt;
    }
}

// Inside the caller's transaction.
template <typename Snapshot>
void writeStoredSnapshot(SqliteConnection& db, std::string_view kind, const std::string& branchId,
                         const Snapshot& snapshot) {
    LocalDocuments(db).put(kind, branchId, WireJson::javascript(snapshot.toJson()));
}

// One job of the storage's serialized writer.
template <typename Snapshot>
QCoro::Task<void> saveStoredSnapshot(MainStorage& storage, std::string kind, Snapshot snapshot) {
    const std::string branchId = storage.scope().branchId();
    auto job = [kind = std::move(kind), branchId, snapshot = std::move(snapshot)](StorageTransaction& transaction) {
        writeStoredSnapshot(transaction.connection(), kind, branchId, snapshot);
    };
    co_await storage.serialized(std::move(job));
}

}  // namespace tovera
