#pragma once

#include <memory>
#include <string_view>

#include "main_runtime/storage/main_storage.h"

namespace tovera {

class SqliteConnection;

// The write capability of one page of the change feed, handed to its feed
// owners. Copies share one validity, which ends with the page's transaction.
class FeedTransaction {
public:
    explicit FeedTransaction(StorageTransaction transaction);

    // Replaces the local document of that kind and id.
    void putProjection(std::string_view id, std::string_view kind, std::string_view rawJson) const;
    // The page's connection, for an owner that writes gate rows or tables of its own.
    SqliteConnection& connection() const;
    // The page's storage transaction, for the shared reads that see the page's own writes.
    const StorageTransaction& storage() const;

    void expire() const noexcept;

private:
    StorageTransaction transaction_;
    std::shared_ptr<bool> live_;
};

}  // namespace tovera
