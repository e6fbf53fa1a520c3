/*
 * Holds a purchase receipt as typed records: a payload that owns its lines, and lines that own
 * their identifiers, amounts and expiry. Both types have the same shape: a constructor taking JSON
 * and a version, static readers that work on a Fields value, and const accessors over the one
 * private member fields_. No setter is declared, so a different receipt means building another
 * record. The accessors return references into the record, which must therefore outlive whatever
 * holds on to them.
 */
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
    // The version is a number here but text in the payload. The stated ranges differ too, 2 to 5
    // against "2" to "6", so the payload's version cannot simply be passed on as it stands.
    PurchaseReceiptLine(const Json& object, int lineVersion);

    const std::string& id() const noexcept { return fields_.id; }
    // "CENTRAL" or "PHARMACY".
    const std::string& kind() const noexcept { return fields_.kind; }
    const std::string& productId() const noexcept { return fields_.productId; }
    const std::string& batchId() const noexcept { return fields_.batchId; }
    const std::string& stockId() const noexcept { return fields_.stockId; }
    const std::string& unitId() const noexcept { return fields_.unitId; }
    const std::string& lotId() const noexcept { return fields_.lotId; }
    const std::string& movementId() const noexcept { return fields_.movementId; }
    const std::string& correlationId() const noexcept { return fields_.correlationId; }
    // Forwarded from the expiry object, as expiry() and originalExpiry() are, so the three cannot
    // drift apart from what lotExpiry() returns.
    const std::string& precision() const noexcept { return fields_.expiry.precision(); }
    const std::optional<std::string>& poLineId() const noexcept { return fields_.poLineId; }
    const std::optional<std::string>& batchNumber() const noexcept { return fields_.batchNumber; }
    const std::optional<std::string>& expiry() const noexcept { return fields_.expiry.effectiveDate(); }
    const std::optional<std::string>& originalExpiry() const noexcept { return fields_.expiry.originalValue(); }
    const LotExpiry& lotExpiry() const noexcept { return fields_.expiry; }
    const Quantity& quantity() const noexcept { return fields_.quantity; }
    const Quantity& baseQuantity() const noexcept { return fields_.baseQuantity; }
    const Quantity& factor() const noexcept { return fields_.factor; }
    const Money& cost() const noexcept { return fields_.cost; }
    // Empty means that the line holds no price, which is not the same as a price of zero units.
    // Test the optional before using its value.
    const std::optional<Money>& boxPrice() const noexcept { return fields_.boxPrice; }
    const std::optional<Quantity>& paidQuantity() const noexcept { return fields_.paidQuantity; }
    const std::optional<Quantity>& bonusQuantity() const noexcept { return fields_.bonusQuantity; }
    const std::optional<Money>& paidUnitCost() const noexcept { return fields_.paidUnitCost; }
    // Dereferences without a test, so it relies on the instant having been filled while the record
    // was built. An empty optional would be undefined behaviour here, not an exception;
    // movementAt() has the same precondition.
    const ProtocolInstant& lotReceivedAt() const noexcept { return *fields_.lotReceivedAt; }
    const ProtocolInstant& movementAt() const noexcept { return *fields_.movementAt; }

    // The recall companion's "recall_id", "line_id" and "movement_id", when it has one.
    const std::vector<std::string>& companionIds() const noexcept { return fields_.companionIds; }

private:
    // Can be created empty and then filled member by member: amounts start at zero units and
    // instants start absent. A zero left over from this start looks like a real amount, so a newly
    // added amount must be assigned by a reader to mean anything.
    struct Fields {
        std::string id;
        std::string kind;
        std::string productId;
        std::string batchId;
        std::string stockId;
        std::string unitId;
        std::string lotId;
        std::string movementId;
        std::string correlationId;
        std::optional<std::string> poLineId;
        std::optional<std::string> batchNumber;
        LotExpiry expiry;
        Quantity quantity = Quantity::fromUnits(0);
        Quantity baseQuantity = Quantity::fromUnits(0);
        Quantity factor = Quantity::fromUnits(0);
        Money cost = Money::fromUnits(0);
        std::optional<Money> boxPrice;
        std::optional<Quantity> paidQuantity;
        std::optional<Quantity> bonusQuantity;
        std::optional<Money> paidUnitCost;
        std::optional<ProtocolInstant> lotReceivedAt;
        std::optional<ProtocolInstant> movementAt;
        std::vector<std::string> companionIds;
    };
    // Static, so it has no record to work on and cannot touch fields_; everything it learns has to
    // travel back in the returned Fields.
    static Fields read(const Json& object, int lineVersion);
    // Adds to a Fields that is still being built, so the members it may rely on depend on where
    // the call stands in the reading order.
    static void readProduct(Fields& fields, const Json& object, int lineVersion);
    static void readPaidSplit(Fields& fields, const Json& object);

    // The base class is initialised before this member, so the frozen record already exists when
    // fields_ gets its value.
    Fields fields_;
};

// The payload of the Main's "PURCHASE_RECEIPT" operation, schema versions "2" to "6".
class PurchaseReceiptPayload : public FrozenRecord {
public:
    PurchaseReceiptPayload(const Json& object, std::string_view schemaVersion);

    const std::string& schemaVersion() const noexcept { return fields_.schemaVersion; }
    const std::string& id() const noexcept { return fields_.id; }
    const std::string& number() const noexcept { return fields_.number; }
    const std::string& supplierId() const noexcept { return fields_.supplierId; }
    const std::string& businessDate() const noexcept { return fields_.businessDate; }
    const std::string& openingId() const noexcept { return fields_.openingId; }
    const std::optional<std::string>& poId() const noexcept { return fields_.poId; }
    const std::optional<Money>& invoiceTotal() const noexcept { return fields_.invoiceTotal; }
    const std::optional<Money>& cashPaid() const noexcept { return fields_.cashPaid; }
    // Has the same precondition as the line's instants: the optional behind it must be filled,
    // because nothing is tested here or in confirmedAt().
    const ProtocolInstant& receivedAt() const noexcept { return *fields_.receivedAt; }
    const ProtocolInstant& confirmedAt() const noexcept { return *fields_.confirmedAt; }
    const std::vector<PurchaseReceiptLine>& lines() const noexcept { return fields_.lines; }
    // Empty when the payload holds no manifest, so callers must test it before dereferencing.
    const std::optional<InitializationManifest>& initialization() const noexcept { return fields_.initialization; }

private:
    struct Fields {
        std::string schemaVersion;
        std::string id;
        std::string number;
        std::string supplierId;
        std::string businessDate;
        std::string openingId;
        std::optional<std::string> poId;
        std::optional<Money> invoiceTotal;
        std::optional<Money> cashPaid;
        std::optional<ProtocolInstant> receivedAt;
        std::optional<ProtocolInstant> confirmedAt;
        std::vector<PurchaseReceiptLine> lines;
        std::optional<InitializationManifest> initialization;
    };
    static Fields read(const Json& object, std::string_view schemaVersion);
    static void readReceipt(Fields& fields, const Json& receipt, int version);
    // Sees the Fields as const and returns nothing, so it can refuse a payload only by throwing
    // and cannot repair one. The same goes for requireInitialization.
    static void requireLineLinkage(const Fields& fields);
    static void requireInitialization(const Fields& fields);

    Fields fields_;
};

}  // namespace tovera
