#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "protocol/core/exact_values.h"
#include "protocol/core/frozen_record.h"
#include "protocol/core/json.h"
#include "protocol/receiving/lot_expiry.h"

namespace tovera {

// One opening lot of an initialized product, with every identifier the service
// and the Main use for it. `receipt`: the lot comes with a purchase or transfer
// receipt, where a month-precision date may stand on any day of its month.
class InitializationLot : public FrozenRecord {
public:
    InitializationLot(const Json& object, bool receipt);

    const std::string& sourceLineId() const noexcept { return sourceLineId_; }
    const std::string& stockId() const noexcept { return stockId_; }
    const std::string& batchId() const noexcept { return batchId_; }
    const std::string& lotId() const noexcept { return lotId_; }
    const std::string& movementId() const noexcept { return movementId_; }
    const Quantity& quantity() const noexcept { return quantity_; }
    const Money& cost() const noexcept { return cost_; }
    const Money& price() const noexcept { return price_; }
    const std::string& precision() const noexcept { return expiry_.precision(); }
    const std::optional<std::string>& expiry() const noexcept { return expiry_.effectiveDate(); }
    const std::optional<std::string>& originalExpiry() const noexcept { return expiry_.originalValue(); }
    const LotExpiry& lotExpiry() const noexcept { return expiry_; }

private:
    friend class InitializationItem;
    // `text`: the writer's text of `object`, cut from the item's stored text.
    InitializationLot(const Json& object, std::string_view text, bool receipt);

    std::string sourceLineId_;
    std::string stockId_;
    std::string batchId_;
    std::string lotId_;
    std::string movementId_;
    Quantity quantity_ = Quantity::fromUnits(0);
    Money cost_ = Money::fromUnits(0);
    Money price_ = Money::fromUnits(0);
    LotExpiry expiry_;
};

// One product initialized at the branch: its scope, total opening quantity and lots.
class InitializationItem : public FrozenRecord {
public:
    InitializationItem(const Json& object, bool receipt);

    const std::string& productId() const noexcept { return productId_; }
    // "CENTRAL" or "PHARMACY".
    const std::string& catalogScope() const noexcept { return catalogScope_; }
    const Quantity& total() const noexcept { return total_; }
    const std::vector<InitializationLot>& lots() const noexcept { return lots_; }

private:
    friend class InitializationManifest;
    // `text`: the writer's text of `object`, cut from the manifest's stored
    // text, and `lotTexts` those of its lots, when the lots are a list; with
    // no `lotTexts` each lot writes its own.
    InitializationItem(const Json& object, std::string_view text, const std::vector<std::string_view>* lotTexts,
                       bool receipt);

    std::string productId_;
    std::string catalogScope_;
    Quantity total_ = Quantity::fromUnits(0);
    std::vector<InitializationLot> lots_;
};

// The opening stock of the products a document is the first to stock at the
// branch: "initialization_manifest" of receipts and of the initial count.
class InitializationManifest : public FrozenRecord {
public:
    static constexpr std::size_t kMaxEntries = 50000;

    explicit InitializationManifest(const Json& object, bool receipt = false);

    const std::vector<InitializationItem>& items() const noexcept { return items_; }

private:
    void requireDistinctProvenance() const;

    std::vector<InitializationItem> items_;
};

}  // namespace tovera
