/*
 * Decodes a source-effect payload in full at construction, so a payload object exists only once
 * its fields, date, quantity, instant and transfer-out buckets have been read without a throw. The
 * hash is a separate step: requireHash must be called to tie the payload to the hash of its work.
 */
#include "protocol/sync/source_effect.h"

#include "protocol/core/business_days.h"
#include "protocol/core/members.h"
#include "protocol/core/failures.h"
#include "protocol/sync/operation_envelope.h"
#include "protocol/core/wire_json.h"

namespace tovera {

// The FrozenRecord base is initialised before fields_, so toJson() can already be read here.
SourceEffectPayload::SourceEffectPayload(const Json& source)
    : FrozenRecord(source), fields_(read(toJson())) {}

SourceEffectPayload::Fields SourceEffectPayload::read(const Json& object) {
    Fields fields;
    receiptFields(object, {"id", "inventory_lot_id", "quantity", "occurred_at", "business_date",
                           "business_day_opening_id", "receipt_id", "transfer_id", "movement_type", "from_bucket",
                           "to_bucket"});
    fields.id = uuidField(object, "id");
    fields.lotId = uuidField(object, "inventory_lot_id");
    fields.receiptId = uuidField(object, "receipt_id");
    fields.transferId = uuidField(object, "transfer_id");
    // A null opening leaves openingId empty, while any other value must read as a UUID.
    if (!object.at("business_day_opening_id").is_null()) {
        fields.openingId = uuidField(object, "business_day_opening_id");
    }
    fields.date = calendarDate(stringField(object, "business_date"));
    fields.quantity = receiptQuantity(object, "quantity", true);
    // Always set before read returns, which is what lets occurredAt() dereference the optional.
    fields.occurredAt = instantField(object, "occurred_at");
    if (!memberIs(object, "movement_type", "TRANSFER_OUT") || !memberIs(object, "from_bucket", "ON_HOLD") ||
        !memberIs(object, "to_bucket", "OUTSIDE")) {
        throw FormatException("Original source transfer-out buckets required");
    }
    return fields;
}

void SourceEffectPayload::requireHash(std::string_view hash) const {
    ServerCommandHash::parse(hash);
    if (WireJson::canonicalHash(toJson()) != hash) {
        throw FormatException("Source-effect canonical payload hash differs");
    }
}

Quantity SourceEffectPayload::physicalDelta() const { return Quantity::fromUnits(-fields_.quantity.units()); }

}  // namespace tovera
