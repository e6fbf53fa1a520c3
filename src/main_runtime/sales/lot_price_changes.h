#pragma once

#include <optional>
#include <string>
#include <vector>

#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"

namespace tovera {

// One received change of a lot's box selling price.
class LotPriceChange {
public:
    static LotPriceChange fromJson(const Json& object);

    const std::string& branchBatchStockId() const noexcept { return branchBatchStockId_; }
    const std::optional<Money>& oldPrice() const noexcept { return oldPrice_; }
    const Money& newPrice() const noexcept { return newPrice_; }
    const ProtocolInt64& rowVersion() const noexcept { return rowVersion_; }
    const ProtocolInstant& appliedAt() const noexcept { return appliedAt_; }

private:
    LotPriceChange(std::string stockId, std::optional<Money> oldPrice, Money newPrice, ProtocolInt64 rowVersion,
                   ProtocolInstant appliedAt)
        : branchBatchStockId_(std::move(stockId)), oldPrice_(std::move(oldPrice)), newPrice_(std::move(newPrice)),
          rowVersion_(rowVersion), appliedAt_(std::move(appliedAt)) {}

    std::string branchBatchStockId_;
    std::optional<Money> oldPrice_;
    Money newPrice_;
    ProtocolInt64 rowVersion_;
    ProtocolInstant appliedAt_;
};

// Ascending by row version; changes of equal version keep their given order.
void sortByRowVersion(std::vector<LotPriceChange>& changes);

// Puts the newest change of each lot over the branch stock texts whose own
// row version is older (or missing), in place.
void overlayLotPrices(std::vector<std::string>& stockTexts, const std::vector<LotPriceChange>& changes);

}  // namespace tovera
