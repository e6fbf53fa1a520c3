#include "main_runtime/sync/feed_applier.h"

#include "main_runtime/data/local_documents.h"
#include "protocol/core/failures.h"

namespace tovera {

FeedTransaction::FeedTransaction(StorageTransaction transaction)
    : transaction_(std::move(transaction)), live_(std::make_shared<bool>(true)) {}

SqliteConnection& FeedTransaction::connection() const {
    // The storage capability checks the thread first, so the flag is only read on the worker.
    SqliteConnection& db = transaction_.connection();
    if (!*live_) throw StateError("Feed transaction capability expired");
    return db;
}

void FeedTransaction::putProjection(std::string_view id, std::string_view kind, std::string_view rawJson) const {
    LocalDocuments(connection()).put(kind, id, rawJson);
}

void FeedTransaction::expire() const noexcept { *live_ = false; }

}  // namespace tovera
