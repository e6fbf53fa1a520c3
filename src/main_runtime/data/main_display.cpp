#include "main_runtime/data/main_display.h"

#include "main_runtime/data/local_documents.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/sync/main_store_scope.h"

namespace tovera {

std::optional<Json> readMainDisplay(SqliteConnection& db, const MainStoreScope& scope) {
    const auto text = LocalDocuments(db).one("MAIN_BRANCH_DISPLAY", scope.branchId());
    if (!text) return std::nullopt;
    try {
        return syncObject(*text);
    } catch (const FormatException&) {
        return std::nullopt;
    }
}

QCoro::Task<std::optional<Json>> readMainDisplay(MainStorage& storage) {
    auto job = [scope = storage.scope()](StorageTransaction& transaction) {
        return readMainDisplay(transaction.connection(), scope);
    };
    co_return co_await storage.read(std::move(job));
}

}  // namespace tovera
