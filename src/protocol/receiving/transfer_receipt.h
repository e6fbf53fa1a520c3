/*
 * Declares the typed form of a transfer receipt: a payload with header values, its lines and an
 * optional manifest. A record does all its reading in its constructor, through static readers that
 * fill a Fields value, so the accessors merely hand out what is stored. The payload passes its
 * version text on to its lines, because the accepted keys depend on it. Accessors return
 * references into the record, and the manifest comparison points at line values in the same way,
 * so lines must stay where they are while it runs.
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

// The expiry triple of a transfer line or allocation, read leniently; any
// format error of the read becomes "Original transfer expiry differs".
LotExpiry transferLotExpiry(const Json& object);

// One received transfer allocation, which becomes a new lot at the
// destination. `schemaVersion` is the payload's, "2" or "3".
class TransferReceiptLine : public FrozenRecord {
public:
    // Throws a FormatException when the object breaks a rule, so an existing line has passed the
    // reader's checks. It relies on the caller for a supported version.
    TransferReceiptLine(const Json& object, std::string_view schemaVersion);

    const std::string& id() const noexcept { return fields_.id; }
    const std::string& allocationId() const noexcept { return fields_.allocationId; }
    // The lot the goods came from; the reader makes sure that it differs from lotId(), the new lot
    // at the destination.
    const std::string& sourceLotId() const noexcept { return fields_.sourceLotId; }
    const std::string& batchId() const noexcept { return fields_.batchId; }
    const std::string& stockId() const noexcept { return fields_.stockId; }
    const std::string& lotId() const noexcept { return fields_.lotId; }
    // The two movement identifiers are the two sides of one transfer: this one leaves the source,
    // and destinationInId() is the one a manifest lot's movement must equal.
    const std::string& sourceOutId() const noexcept { return fields_.sourceOutId; }
    const std::string& destinationInId() const noexcept { return fields_.destinationInId; }
    const std::string& correlationId() const noexcept { return fields_.correlationId; }
    const std::string& precision() const noexcept { return fields_.expiry.precision(); }
    const std::optional<std::string>& expiry() const noexcept { return fields_.expiry.effectiveDate(); }
    const std::optional<std::string>& originalExpiry() const noexcept { return fields_.expiry.originalValue(); }
    const LotExpiry& lotExpiry() const noexcept { return fields_.expiry; }
    const Quantity& quantity() const noexcept { return fields_.quantity; }
    const Money& cost() const noexcept { return fields_.cost; }
    // Filled only under version "3", whose key set includes a box price, and even there it may be
    // empty.
    const std::optional<Money>& boxPrice() const noexcept { return fields_.boxPrice; }
    // Dereferences without a test. The reader assigns both instants before it returns, so they are
    // present once the constructor has finished.
    const ProtocolInstant& lotReceivedAt() const noexcept { return *fields_.lotReceivedAt; }
    const ProtocolInstant& movementAt() const noexcept { return *fields_.movementAt; }

    // The recall companion's "recall_id", "line_id" and "movement_id", when it has one.
    const std::vector<std::string>& companionIds() const noexcept { return fields_.companionIds; }

private:
    // Starts out with zero amounts and absent instants so that the reader can fill it step by
    // step. The reader assigns quantity and cost on every successful path; the optional price is
    // the one amount that may stay unset.
    struct Fields {
        std::string id;
        std::string allocationId;
        std::string sourceLotId;
        std::string batchId;
        std::string stockId;
        std::string lotId;
        std::string sourceOutId;
        std::string destinationInId;
        std::string correlationId;
        LotExpiry expiry;
        Quantity quantity = Quantity::fromUnits(0);
        Money cost = Money::fromUnits(0);
        std::optional<Money> boxPrice;
        std::optional<ProtocolInstant> lotReceivedAt;
        std::optional<ProtocolInstant> movementAt;
        std::vector<std::string> companionIds;
    };
    static Fields read(const Json& object, std::string_view schemaVersion);

    // Initialised after the base class, whose toJson() supplies the input for the reader.
    Fields fields_;
};

// The payload of the Main's "TRANSFER_RECEIPT" operation, schema versions "2" and "3".
class TransferReceiptPayload : public FrozenRecord {
public:
    // Accepts "2" and "3" and throws for other versions. Version "3" additionally allows an
    // initialization manifest.
    TransferReceiptPayload(const Json& object, std::string_view schemaVersion);

    const std::string& schemaVersion() const noexcept { return fields_.schemaVersion; }
    const std::string& transferId() const noexcept { return fields_.transferId; }
    const std::string& businessDate() const noexcept { return fields_.businessDate; }
    const std::string& openingId() const noexcept { return fields_.openingId; }
    const std::string& id() const noexcept { return fields_.id; }
    const std::string& number() const noexcept { return fields_.number; }
    const ProtocolInstant& receivedAt() const noexcept { return *fields_.receivedAt; }
    const ProtocolInstant& confirmedAt() const noexcept { return *fields_.confirmedAt; }
    // Holds 1 to 1000 lines in the order of the JSON array.
    const std::vector<TransferReceiptLine>& lines() const noexcept { return fields_.lines; }
    const std::optional<InitializationManifest>& initialization() const noexcept { return fields_.initialization; }

private:
    // Unlike in the line, the plain members here are text that starts empty; the two instants are
    // optional just so that the struct can exist before they are read.
    struct Fields {
        std::string schemaVersion;
        std::string transferId;
        std::string businessDate;
        std::string openingId;
        std::string id;
        std::string number;
        std::optional<ProtocolInstant> receivedAt;
        std::optional<ProtocolInstant> confirmedAt;
        std::vector<TransferReceiptLine> lines;
        std::optional<InitializationManifest> initialization;
    };
    static Fields read(const Json& object, std::string_view schemaVersion);
    // Fills the receipt's identifier, number and two instants. The identifier must be in place
    // before requireDistinctLines runs, since it is the first one entered in the shared set.
    static void readReceipt(Fields& fields, const Json& receipt);
    static void requireDistinctLines(const Fields& fields);
    // Call it only after the lines and the manifest are stored; it reads both and throws when a
    // manifest lot has no matching line.
    static void requireInitialization(const Fields& fields);

    Fields fields_;
};

}  // namespace tovera
