#include "main_runtime/write/feed_transaction.h"

#include "main_runtime/data/local_documents.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/failures.h"

namespace tovera {

FeedTransaction::FeedTransaction(StorageTransaction transaction)
    : transaction_(std::move(transaction)), live_(std::make_shared<bool>(true)) {}

const StorageTransaction& FeedTransaction::storage() const {
    // The storage capability checks the thread first, so the flag is only read on the worker.
    transaction_.connection();
    if (!*live_) throw StateError("Feed transaction capability expired");
    return transaction_;
}

SqliteConnection& FeedTransaction::connection() const { return storage().connection(); }

void FeedTransaction::putProjection(std::string_view id, std::string_view kind, std::string_view rawJson) const {
    LocalDocuments(connection()).put(kind, id, rawJson);
}

void FeedTransaction::expire() const noexcept { *live_ = false; }

}  // namespace tovera
