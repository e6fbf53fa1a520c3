/*
 * Builds the owner table once, as an entry list plus a key-to-position index, and looks owners up
 * through that index.
 */
#include "main_runtime/sync/feed_owners.h"

namespace tovera {

FeedOwners::FeedOwners(std::vector<Entry> entries) {
    auto table = std::make_shared<Table>();
    for (Entry& entry : entries) {
        // The size is read before the push, so a new key maps to its entry's coming position.
        const auto [at, added] = table->index.emplace(entry.first, table->entries.size());
        if (added) {
            table->entries.push_back(std::move(entry));
        } else {
            table->entries[at->second].second = std::move(entry.second);
        }
    }
    table_ = std::move(table);
}

const FeedOwner* FeedOwners::find(std::string_view key) const {
    const auto found = table_->index.find(std::string(key));
    return found == table_->index.end() ? nullptr : &table_->entries[found->second].second;
}

}  // namespace tovera
