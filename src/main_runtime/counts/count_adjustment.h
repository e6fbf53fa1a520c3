#pragma once

#include <string_view>

#include "protocol/core/json.h"

namespace tovera {

class MainStorage;
class MainTransaction;

// An approved count as stock movements: each allocation moves one lot by its
// share of its line's variance. Construction checks the payload's shape;
// commit checks it again against the Main's stock before writing anything.
class CountAdjustment {
public:
    static constexpr std::size_t kAllocationLimit = 1000;

    explicit CountAdjustment(Json payload);

    const Json& payload() const noexcept { return payload_; }

    // Inside the command's transaction of `storage`: the count still matches the
    // Main's stock and lots, then one stock effect and one lot document per allocation.
    void commit(const MainTransaction& transaction, MainStorage& storage, std::string_view commandId) const;

private:
    Json payload_;
};

}  // namespace tovera
