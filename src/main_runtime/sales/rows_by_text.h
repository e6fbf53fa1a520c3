#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "protocol/core/json.h"

namespace tovera {

// The rows of one list whose member is exactly a given text, as memberIs
// tells them, found through one pass over the list: a check that asks this
// for every line of a receipt walks thousands of rows once, not once a line.
// Refers into the rows, which outlive it.
class RowsByText {
public:
    RowsByText(const std::vector<Json>& rows, std::string_view key);

    // In the list's order; empty when none.
    const std::vector<const Json*>& with(std::string_view text) const;
    const std::string& key() const noexcept { return key_; }

private:
    std::string key_;
    std::unordered_map<std::string_view, std::vector<const Json*>> rows_;
};

}  // namespace tovera
