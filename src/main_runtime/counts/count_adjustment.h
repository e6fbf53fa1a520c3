#pragma once

#include <string>
#include <string_view>

#include "protocol/core/failures.h"
#include "protocol/core/json.h"

namespace tovera {

class MainStorage;
class MainTransaction;

// A refusal of an adjustment that one of its lines caused, told by the line's stock.
class CountLineFault {
public:
    virtual ~CountLineFault() = default;
    const std::string& stockId() const noexcept { return stockId_; }

protected:
    explicit CountLineFault(std::string stockId) : stockId_(std::move(stockId)) {}

private:
    std::string stockId_;
};

// The failure as the adjustment refuses it, with its message, naming the line.
template <typename Failure>
class CountLineRefusal final : public Failure, public CountLineFault {
public:
    CountLineRefusal(std::string stockId, const std::string& message)
        : Failure(message), CountLineFault(std::move(stockId)) {}
};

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
