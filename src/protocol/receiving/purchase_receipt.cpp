/*
 * Validates a purchase receipt payload of schema "2" to "6" together with its lines. The version
 * text decides which fields are allowed and is mapped to the line version that the lines are read
 * with. Each line checks its own quantities, costs and expiry as it is built; only then does the
 * payload check identities across lines and match the initialization manifest, if there is one,
 * against them. Both constructors freeze the source first and take their fields from the record's
 * own decode.
 */
#include "protocol/receiving/purchase_receipt.h"

#include <array>

#include "protocol/core/business_days.h"
#include "protocol/core/members.h"
#include "protocol/receiving/receipt_line_checks.h"
#include "protocol/core/failures.h"
#include "protocol/receiving/receipt_bonus.h"
#include "protocol/core/text.h"

namespace tovera {

namespace {

// The keys shared by all line versions. The array size must match the list: a size left too large
// would add an empty key to the required ones.
constexpr std::array<std::string_view, 18> kLineKeys = {
    "id", "purchase_order_line_id", "manufacturing_batch_id", "batch_number", "branch_batch_stock_id",
    "packaging_unit_id", "received_quantity", "received_base_quantity", "conversion_factor_snapshot", "unit_cost",
    "effective_expiry_date", "expiry_precision", "original_expiry_value", "inventory_lot_id",
    "receipt_in_movement_id", "movement_correlation_id", "lot_received_at", "movement_occurred_at"};

void lineKeySet(const Json& object, int version) {
    std::vector<std::string_view> required(kLineKeys.begin(), kLineKeys.end());
    // Version 2 names the product by a bare id, later ones by an object with kind and id.
    required.push_back(version == 2 ? "product_id" : "product_ref");
    if (version == 5) {
        required.insert(required.end(), {"paid_quantity", "bonus_quantity", "paid_unit_cost"});
    }
    std::vector<std::string_view> optional{"recall_companion"};
    if (version >= 4) {
        optional.push_back("box_selling_price");
    }
    receiptFields(object, required, optional);
}

bool hasLength(std::string_view text, std::size_t minimum, std::size_t maximum) {
    // Counts UTF-16 units, both limits included, so a character outside the basic plane counts as
    // two.
    const std::size_t length = utf16Length(text);
    return length >= minimum && length <= maximum;
}

std::optional<Money> optionalMoney(const Json& object, std::string_view key) {
    // Only an absent member means no value; one that is present, even as null, goes on to
    // receiptMoney.
    if (findMember(object, key) == nullptr) {
        return std::nullopt;
    }
    return receiptMoney(object, key);
}

// The line version a payload version reads its lines as; 0 for an unknown version.
int lineVersionOf(std::string_view schemaVersion) {
    for (int version = 2; version <= 6; ++version) {
        // The text must match exactly, so "02" is unknown. Version 6 differs from 5 only in the
        // receipt part, hence its lines are read as 5.
        if (schemaVersion == std::to_string(version)) {
            return version == 6 ? 5 : version;
        }
    }
    return 0;
}

}  // namespace

// The base is built before fields_, so toJson() already has the stored record to work on. The
// decoded object is gone once fields_ is set, so no field may point into it.
PurchaseReceiptLine::PurchaseReceiptLine(const Json& source, int lineVersion)
    : FrozenRecord(source), fields_(read(toJson(), lineVersion)) {}

PurchaseReceiptLine::Fields PurchaseReceiptLine::read(const Json& object, int lineVersion) {
    Fields fields;
    // A wrong line version comes from the calling code and not from the data, hence ArgumentError.
    // The payload passes only 2 to 5.
    if (lineVersion < 2 || lineVersion > 5) {
        throw ArgumentError("Unknown purchase receipt line version");
    }
    lineKeySet(object, lineVersion);
    fields.id = receiptUuid(object, "id");
    fields.poLineId = optionalOf(object, "purchase_order_line_id", receiptUuid);
    readProduct(fields, object, lineVersion);
    fields.batchId = receiptUuid(object, "manufacturing_batch_id");
    fields.stockId = receiptUuid(object, "branch_batch_stock_id");
    fields.unitId = receiptUuid(object, "packaging_unit_id");
    fields.lotId = receiptUuid(object, "inventory_lot_id");
    fields.movementId = receiptUuid(object, "receipt_in_movement_id");
    fields.correlationId = receiptUuid(object, "movement_correlation_id");
    fields.batchNumber = nullableString(object, "batch_number");
    if (fields.batchNumber && !hasLength(*fields.batchNumber, 1, 100)) {
        throw FormatException("Receipt batch number required");
    }
    fields.quantity = receiptQuantity(object, "received_quantity", true);
    fields.baseQuantity = receiptQuantity(object, "received_base_quantity", true);
    fields.factor = receiptQuantity(object, "conversion_factor_snapshot", true);
    fields.cost = receiptMoney(object, "unit_cost");
    fields.boxPrice = optionalMoney(object, "box_selling_price");
    // Has to follow the reads above, since the split is checked against the quantity and cost
    // already in fields.
    if (lineVersion == 5) {
        readPaidSplit(fields, object);
    }
    const BigInteger scaled = fields.quantity.units() * fields.factor.units();
    // Quantities are whole millionths, so the product of two is scaled twice and has to be divided
    // once. 2.5 times 12 is 2500000 * 12000000, which divides to 30000000, a base quantity of 30.
    // A remainder, as in 0.000001 times 0.5, throws instead of being rounded.
    if (scaled % 1000000 != 0 || scaled / 1000000 != fields.baseQuantity.units()) {
        throw FormatException("Receipt conversion snapshot differs or loses precision");
    }
    // Strict, unlike the manifest's read of its own lots: a "MONTH" line needs the month-end date
    // and a matching original value.
    fields.expiry = LotExpiry::read(object, true);
    fields.lotReceivedAt = instantField(object, "lot_received_at");
    fields.movementAt = instantField(object, "movement_occurred_at");
    fields.companionIds =
        readRecallCompanion(object, fields.baseQuantity, "Receipt Recall companion quantity differs");
    return fields;
}

void PurchaseReceiptLine::readProduct(Fields& fields, const Json& object, int lineVersion) {
    if (lineVersion == 2) {
        // Version 2 lines carry no kind; setting it here gives later steps one form for all
        // versions.
        fields.kind = "CENTRAL";
        fields.productId = receiptUuid(object, "product_id");
        return;
    }
    const Json& reference = objectField(object, "product_ref");
    receiptFields(reference, {"kind", "id"});
    fields.kind = stringField(reference, "kind");
    fields.productId = receiptUuid(reference, "id");
    if (fields.kind != "CENTRAL" && fields.kind != "PHARMACY") {
        throw FormatException("Known receipt product authority required");
    }
}

void PurchaseReceiptLine::readPaidSplit(Fields& fields, const Json& object) {
    fields.paidQuantity = receiptQuantity(object, "paid_quantity", true);
    fields.bonusQuantity = receiptQuantity(object, "bonus_quantity");
    fields.paidUnitCost = receiptMoney(object, "paid_unit_cost");
    // With 12 received, 10 paid and 2 bonus pass, while 10 and 3 throw.
    if (fields.paidQuantity->units() + fields.bonusQuantity->units() != fields.quantity.units()) {
        throw FormatException("Receipt paid and bonus quantities differ from the received quantity");
    }
    // The bonus arithmetic has no upper limit: the spread cost is compared by
    // value, never read as money.
    const std::string spread =
        receiptUnitCost(stringField(object, "bonus_quantity"), stringField(object, "conversion_factor_snapshot"),
                        stringField(object, "paid_quantity"), stringField(object, "paid_unit_cost"));
    if (compareDecimals(spread, fields.cost.toWire()) != 0) {
        throw FormatException("Receipt unit cost differs from the paid amount over paid and bonus units");
    }
}

PurchaseReceiptPayload::PurchaseReceiptPayload(const Json& source, std::string_view schemaVersion)
    : FrozenRecord(source), fields_(read(toJson(), schemaVersion)) {}

PurchaseReceiptPayload::Fields PurchaseReceiptPayload::read(const Json& object, std::string_view schemaVersion) {
    Fields fields;
    fields.schemaVersion = std::string(schemaVersion);
    const int lineVersion = lineVersionOf(schemaVersion);
    if (lineVersion == 0) {
        throw FormatException("Unsupported PURCHASE_RECEIPT schema");
    }
    // Versions 5 and 6 share line version 5, so 6 is kept apart here; otherwise readReceipt would
    // not list "cash_paid" as a field.
    const int version = schemaVersion == "6" ? 6 : lineVersion;
    if (version >= 4) {
        receiptFields(object, {"business_date", "business_day_opening_id", "receipt", "lines"},
                      {"initialization_manifest"});
    } else {
        receiptFields(object, {"business_date", "business_day_opening_id", "receipt", "lines"});
    }
    fields.businessDate = calendarDate(stringField(object, "business_date"));
    fields.openingId = receiptUuid(object, "business_day_opening_id");
    readReceipt(fields, objectField(object, "receipt"), version);

    const Json* lines = findMember(object, "lines");
    if (lines == nullptr || !lines->is_array() || lines->empty() || lines->size() > 1000) {
        throw FormatException("Bounded receipt lines required");
    }
    fields.lines.reserve(lines->size());
    for (const Json& line : *lines) {
        if (!line.is_object()) {
            throw FormatException("Receipt line object required");
        }
        fields.lines.emplace_back(line, lineVersion);
    }
    requireLineLinkage(fields);
    // Comes after all lines are read, because the manifest is compared with them. Its lots are
    // read as receipt lots, hence the true below.
    if (findMember(object, "initialization_manifest") != nullptr) {
        fields.initialization.emplace(objectField(object, "initialization_manifest"), true);
        requireInitialization(fields);
    }
    return fields;
}

void PurchaseReceiptPayload::readReceipt(Fields& fields, const Json& receipt, int version) {
    std::vector<std::string_view> optional;
    if (version >= 5) {
        optional.push_back("invoice_total");
    }
    if (version == 6) {
        optional.push_back("cash_paid");
    }
    receiptFields(receipt, std::vector<std::string_view>{"id", "receipt_number", "supplier_id", "purchase_order_id",
                                                         "received_at", "confirmed_at"},
                  optional);
    fields.invoiceTotal = optionalMoney(receipt, "invoice_total");
    fields.cashPaid = optionalMoney(receipt, "cash_paid");
    // Paying the whole invoice passes, 100 of 100, while 100.01 of 100 throws. Without an invoice
    // total there is no upper limit here.
    if (fields.cashPaid && (fields.cashPaid->units().is_zero() ||
                            (fields.invoiceTotal && fields.cashPaid->units() > fields.invoiceTotal->units()))) {
        throw FormatException("Cash paid must be above 0 and at most the invoice total");
    }
    fields.id = receiptUuid(receipt, "id");
    fields.supplierId = receiptUuid(receipt, "supplier_id");
    fields.poId = optionalOf(receipt, "purchase_order_id", receiptUuid);
    fields.number = stringField(receipt, "receipt_number");
    if (!hasLength(fields.number, 1, 100)) {
        throw FormatException("Receipt number required");
    }
    ReceiptTimes times = readReceiptTimes(receipt, "Receipt confirmation precedes goods receipt");
    fields.receivedAt = std::move(times.receivedAt);
    fields.confirmedAt = std::move(times.confirmedAt);
}

void PurchaseReceiptPayload::requireLineLinkage(const Fields& fields) {
    // Collects the ids that may not be reused within the payload, the receipt's own included.
    // Batch, stock and product ids are not added, so this check lets two lines share them.
    PayloadIdentities identities("Receipt identities reused within payload");
    identities.add(fields.id);
    for (const PurchaseReceiptLine& line : fields.lines) {
        // All or nothing: with an order on the receipt each line needs its order line, and without
        // one no line may name any.
        if (fields.poId.has_value() != line.poLineId().has_value()) {
            throw FormatException("Explicit receipt PO line linkage required");
        }
        identities.add(line.id());
        identities.add(line.lotId());
        identities.add(line.movementId());
        identities.add(line.correlationId());
        identities.add(line.companionIds());
    }
}

// Call only once fields.initialization is set, as it is dereferenced without a test.
void PurchaseReceiptPayload::requireInitialization(const Fields& fields) {
    std::vector<InboundLine> inbound;
    inbound.reserve(fields.lines.size());
    for (const PurchaseReceiptLine& line : fields.lines) {
        // Quantity, cost and expiry are passed as pointers into fields.lines, so the lines must
        // stay in place until the call below returns. The values are matched to the members of
        // InboundLine by position.
        inbound.push_back({line.id(), line.stockId(), line.batchId(), line.lotId(), line.movementId(),
                           &line.baseQuantity(), &line.cost(), &line.lotExpiry(), line.kind(), line.productId()});
    }
    requireInitializationFromLines(*fields.initialization, inbound,
                                   {"Receipt initialization source line missing",
                                    "Receipt initialization differs from original inbound"});
}

}  // namespace tovera
