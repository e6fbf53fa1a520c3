/*
 * Reads recorded required work back from SQLite as typed items. The asynchronous reads wrap the
 * static functions in a storage job, and code already inside a transaction can call the static
 * ones directly. Unresolved items are found by decoding every row and dropping the final ones, so
 * one row that cannot be decoded fails both reads.
 */
#include "main_runtime/sync/required_work_store.h"

#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"

namespace tovera {

QCoro::Task<std::vector<RemoteRequiredWork>> RequiredWorkStore::all() const {
    // The scope is captured by value, so the job does not depend on this store object.
    auto job = [scope = storage_.scope()](StorageTransaction& transaction) {
        return allInTransaction(transaction.connection(), scope);
    };
    co_return co_await storage_.read(std::move(job));
}

QCoro::Task<std::vector<RemoteRequiredWork>> RequiredWorkStore::unresolved() const {
    auto job = [scope = storage_.scope()](StorageTransaction& transaction) {
        return unresolvedInTransaction(transaction.connection(), scope);
    };
    co_return co_await storage_.read(std::move(job));
}

std::vector<RemoteRequiredWork> RequiredWorkStore::allInTransaction(SqliteConnection& db,
                                                                    const MainStoreScope& scope) {
    // Kinds sort by their names: command, directive, sourceEffect. The work key settles the order
    // within a kind.
    auto rows = db.prepare("SELECT kind,raw_latest FROM local_required_work ORDER BY kind,work_key");
    std::vector<RemoteRequiredWork> items;
    while (rows.step()) items.push_back(decode(rows.text(0), rows.text(1), scope));
    return items;
}

std::vector<RemoteRequiredWork> RequiredWorkStore::unresolvedInTransaction(SqliteConnection& db,
                                                                           const MainStoreScope& scope) {
    std::vector<RemoteRequiredWork> items;
    for (RemoteRequiredWork& item : allInTransaction(db, scope)) {
        if (!item.remotelyFinal()) items.push_back(std::move(item));
    }
    return items;
}

RemoteRequiredWork RequiredWorkStore::decode(std::string_view kindName, std::string rawText,
                                             const MainStoreScope& scope) {
    // Parsed before the text is moved into an item below. For a directive, the presence of a
    // "delivery" member decides which of two shapes the factory is told to expect.
    const Json object = syncObject(rawText);
    if (kindName == "directive") {
        const bool nested = object.contains("delivery");
        return RemoteRequiredWork::directive(std::move(rawText), scope, nested);
    }
    if (kindName == "sourceEffect") return RemoteRequiredWork::sourceEffect(std::move(rawText), scope);
    if (kindName == "command") return RemoteRequiredWork::command(std::move(rawText), scope, true);
    // An unknown kind ends the read and is not skipped, so no recorded work drops out unnoticed.
    throw FormatException("Unsupported required work kind");
}

bool expiryWriteOffWork(const RemoteRequiredWork& work) {
    return work.kind() == RequiredWorkKind::directive &&
           (work.operationType() == "EXPIRY_SWEEP" || work.operationType() == "EXPIRY_MANUAL");
}

}  // namespace tovera
