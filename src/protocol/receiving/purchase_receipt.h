#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/core/exact_values.h"
#include "protocol/core/frozen_record.h"
#include "protocol/receiving/initialization_manifest.h"
#include "protocol/core/json.h"
#include "protocol/receiving/lot_expiry.h"

namespace tovera {

// One received batch of one product in one packaging unit, which becomes one
// new lot. `lineVersion` is 2 to 5; the key set and the checks follow it.
class PurchaseReceiptLine : public FrozenRecord {
public:
    PurchaseReceiptLine(const Json& object, int lineVersion);

    const std::string& id() const noexcept { return id_; }
    // "CENTRAL" or "PHARMACY".
    const std::string& kind() const noexcept { return kind_; }
    const std::string& productId() const noexcept { return productId_; }
    const std::string& batchId() const noexcept { return batchId_; }
    const std::string& stockId() const noexcept { return stockId_; }
    const std::string& unitId() const noexcept { return unitId_; }
    const std::string& lotId() const noexcept { return lotId_; }
    const std::string& movementId() const noexcept { return movementId_; }
    const std::string& correlationId() const noexcept { return correlationId_; }
    const std::string& precision() const noexcept { return expiry_.precision(); }
    const std::optional<std::string>& poLineId() const noexcept { return poLineId_; }
    const std::optional<std::string>& batchNumber() const noexcept { return batchNumber_; }
    const std::optional<std::string>& expiry() const noexcept { return expiry_.effectiveDate(); }
    const std::optional<std::string>& originalExpiry() const noexcept { return expiry_.originalValue(); }
    const LotExpiry& lotExpiry() const noexcept { return expiry_; }
    const Quantity& quantity() const noexcept { return quantity_; }
    const Quantity& baseQuantity() const noexcept { return baseQuantity_; }
    const Quantity& factor() const noexcept { return factor_; }
    const Money& cost() const noexcept { return cost_; }
    const std::optional<Money>& boxPrice() const noexcept { return boxPrice_; }
    const std::optional<Quantity>& paidQuantity() const noexcept { return paidQuantity_; }
    const std::optional<Quantity>& bonusQuantity() const noexcept { return bonusQuantity_; }
    const std::optional<Money>& paidUnitCost() const noexcept { return paidUnitCost_; }
    const ProtocolInstant& lotReceivedAt() const noexcept { return *lotReceivedAt_; }
    const ProtocolInstant& movementAt() const noexcept { return *movementAt_; }

    // The recall companion's "recall_id", "line_id" and "movement_id", when it has one.
    const std::vector<std::string>& companionIds() const noexcept { return companionIds_; }

private:
    void readProduct(const Json& object, int lineVersion);
    void readPaidSplit(const Json& object);

    std::string id_;
    std::string kind_;
    std::string productId_;
    std::string batchId_;
    std::string stockId_;
    std::string unitId_;
    std::string lotId_;
    std::string movementId_;
    std::string correlationId_;
    std::optional<std::string> poLineId_;
    std::optional<std::string> batchNumber_;
    LotExpiry expiry_;
    Quantity quantity_ = Quantity::fromUnits(0);
    Quantity baseQuantity_ = Quantity::fromUnits(0);
    Quantity factor_ = Quantity::fromUnits(0);
    Money cost_ = Money::fromUnits(0);
    std::optional<Money> boxPrice_;
    std::optional<Quantity> paidQuantity_;
    std::optional<Quantity> bonusQuantity_;
    std::optional<Money> paidUnitCost_;
    std::optional<ProtocolInstant> lotReceivedAt_;
    std::optional<ProtocolInstant> movementAt_;
    std::vector<std::string> companionIds_;
};

// The payload of the Main's "PURCHASE_RECEIPT" operation, schema versions "2" to "6".
class PurchaseReceiptPayload : public FrozenRecord {
public:
    PurchaseReceiptPayload(const Json& object, std::string_view schemaVersion);

    const std::string& schemaVersion() const noexcept { return schemaVersion_; }
    const std::string& id() const noexcept { return id_; }
    const std::string& number() const noexcept { return number_; }
    const std::string& supplierId() const noexcept { return supplierId_; }
    const std::string& businessDate() const noexcept { return businessDate_; }
    const std::string& openingId() const noexcept { return openingId_; }
    const std::optional<std::string>& poId() const noexcept { return poId_; }
    const std::optional<Money>& invoiceTotal() const noexcept { return invoiceTotal_; }
    const std::optional<Money>& cashPaid() const noexcept { return cashPaid_; }
    const ProtocolInstant& receivedAt() const noexcept { return *receivedAt_; }
    const ProtocolInstant& confirmedAt() const noexcept { return *confirmedAt_; }
    const std::vector<PurchaseReceiptLine>& lines() const noexcept { return lines_; }
    const std::optional<InitializationManifest>& initialization() const noexcept { return initialization_; }

private:
    void readReceipt(const Json& receipt, int version);
    void requireLineLinkage() const;
    void requireInitialization() const;

    std::string schemaVersion_;
    std::string id_;
    std::string number_;
    std::string supplierId_;
    std::string businessDate_;
    std::string openingId_;
    std::optional<std::string> poId_;
    std::optional<Money> invoiceTotal_;
    std::optional<Money> cashPaid_;
    std::optional<ProtocolInstant> receivedAt_;
    std::optional<ProtocolInstant> confirmedAt_;
    std::vector<PurchaseReceiptLine> lines_;
    std::optional<InitializationManifest> initialization_;
};

}  // namespace tovera
