/*
 * Keeps first-seen order in a vector beside a map for lookup, for rows within a dataset and for
 * dataset names alike.
 */
#include "main_runtime/full_sync/grouped_checkpoint.h"

namespace tovera {

void CheckpointRecords::put(const std::string& key, Json row) {
    // A known key keeps its index: putting a, b, a leaves two rows, the newer a first.
    const auto [position, added] = positions_.emplace(key, rows_.size());
    if (added) {
        rows_.emplace_back(key, std::move(row));
    } else {
        rows_[position->second].second = std::move(row);
    }
}

CheckpointRecords& GroupedCheckpoint::dataset(const std::string& name) {
    const auto [found, added] = datasets_.try_emplace(name);
    if (added) names_.push_back(name);
    // Map nodes do not move, so this reference survives later additions.
    return found->second;
}

const CheckpointRecords& GroupedCheckpoint::rowsOf(std::string_view name) const {
    // Shared by all lookups that miss, so the returned reference stays valid.
    static const CheckpointRecords kNone;
    const auto found = datasets_.find(name);
    return found == datasets_.end() ? kNone : found->second;
}

}  // namespace tovera
