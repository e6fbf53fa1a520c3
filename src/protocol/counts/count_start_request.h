#pragma once

#include <string>
#include <vector>

#include "protocol/core/json.h"

namespace tovera {

// The body that starts a stock count once its Full Sync succeeded.
class CountStartRequest {
public:
    // "Expected UUID id" for a malformed id; "Invalid Count type/scope" unless
    // the type is FULL, CYCLE or INITIAL and it is CYCLE exactly when stock
    // ids are given. Stock ids are lower-cased, once each, in ascending order.
    CountStartRequest(std::string syncRunId, std::string countId, std::string branchId, std::string countType,
                      const std::vector<std::string>& branchBatchStockIds);

    const std::string& syncRunId() const noexcept { return syncRunId_; }
    const std::string& countId() const noexcept { return countId_; }
    const std::string& branchId() const noexcept { return branchId_; }
    const std::string& countType() const noexcept { return countType_; }
    const std::vector<std::string>& branchBatchStockIds() const noexcept { return stockIds_; }

    Json toJson() const;

private:
    std::string syncRunId_;
    std::string countId_;
    std::string branchId_;
    std::string countType_;
    std::vector<std::string> stockIds_;
};

}  // namespace tovera
