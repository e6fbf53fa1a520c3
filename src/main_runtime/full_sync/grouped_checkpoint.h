#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "protocol/core/json.h"

namespace tovera {

// The rows of one checkpoint dataset by record key, in the order each key
// first appeared.
class CheckpointRecords {
public:
    // Keeps the row under the key; under a key already kept it replaces that row in its place.
    void put(const std::string& key, Json row);

    std::size_t size() const noexcept { return rows_.size(); }
    const std::vector<std::pair<std::string, Json>>& rows() const noexcept { return rows_; }

private:
    std::vector<std::pair<std::string, Json>> rows_;
    std::unordered_map<std::string, std::size_t> positions_;
};

// Rows of a checkpoint's datasets grouped by dataset, datasets in the order of their first page.
class GroupedCheckpoint {
public:
    // The records of the dataset, made empty on first use.
    CheckpointRecords& dataset(const std::string& name);
    // A dataset the checkpoint lacks reads as one without rows.
    const CheckpointRecords& rowsOf(std::string_view name) const;
    // Dataset names in the order of their first page.
    const std::vector<std::string>& names() const noexcept { return names_; }

private:
    std::map<std::string, CheckpointRecords, std::less<>> datasets_;
    std::vector<std::string> names_;
};

}  // namespace tovera
