#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/core/frozen_record.h"
#include "protocol/core/json.h"

namespace tovera {

// One allocation row of a counted line: to an existing lot, in or out, or to a
// new lot found during the count.
class CountAllocationRequest : public FrozenRecord {
public:
    static CountAllocationRequest existing(std::string_view direction, std::string_view lotId,
                                           std::string_view quantity);
    static CountAllocationRequest newLot(std::string_view cost, std::string_view precision, std::string_view lotId,
                                         std::string_view expiryText, std::string_view quantity);

private:
    explicit CountAllocationRequest(const Json& object) : FrozenRecord(object) {}
};

// One counted line of a stock count; its text is the body of the count-line
// request, and its entry id the request key.
class CountEntryRequest : public FrozenRecord {
public:
    // `openingPriceCarried`: the line of an initial count with an opening price.
    CountEntryRequest(const std::vector<Json>& allocations, std::string_view entryId,
                      std::string_view expectedRowVersion, bool openingPriceCarried,
                      const std::optional<std::string>& openingPrice, std::string_view countedQuantity,
                      std::string_view stockId);

    const std::string& rawJson() const noexcept { return storedText(); }
    const std::string& entryId() const noexcept { return entryId_; }

private:
    std::string entryId_;
};

// The expiry date of a counted lot object, or none for stock without expiry.
std::optional<std::string> countLotExpiryDate(const Json& lot);

}  // namespace tovera
