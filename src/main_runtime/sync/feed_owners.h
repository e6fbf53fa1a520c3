#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tovera {

class BranchChange;
class FeedTransaction;

// Applies one change inside its page's transaction and throws to refuse it.
// Runs on the storage's worker, within the page's job.
using FeedOwner = std::function<void(const BranchChange&, const FeedTransaction&)>;

// The read-only map from a change's owner key ("POS_ORDER/2") to its owner,
// in insertion order. Copies share the one table.
class FeedOwners {
public:
    using Entry = std::pair<std::string, FeedOwner>;

    // A key given again keeps its first place and takes the later owner.
    explicit FeedOwners(std::vector<Entry> entries);

    // Nothing when the key has no owner.
    const FeedOwner* find(std::string_view key) const;
    const std::vector<Entry>& entries() const noexcept { return table_->entries; }
    std::size_t size() const noexcept { return table_->entries.size(); }

private:
    struct Table {
        std::vector<Entry> entries;
        std::unordered_map<std::string, std::size_t> index;
    };
    std::shared_ptr<const Table> table_;
};

}  // namespace tovera
