/*
 * Compares what the feed echoes with expected values and throws at the first difference.
 * EchoFields offers chained comparisons that share one refusal text, and the checks for inbound
 * movements, recall roots and recall lines are built from it. Instants, stock buckets and row
 * versions have functions of their own, since they need more than equality of one member. Of the
 * functions here only putNewerProjection writes, and it does so through the caller's transaction.
 */
#include "main_runtime/receiving/echo_fields.h"

#include "main_runtime/data/local_documents.h"
#include "main_runtime/receiving/receipt_feed_owner.h"
#include "main_runtime/sync/feed_failures.h"
#include "main_runtime/write/feed_transaction.h"
#include "main_runtime/write/outbox_envelopes.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"
#include "protocol/sync/branch_change.h"
#include "protocol/sync/operation_envelope.h"

namespace tovera {

// A missing envelope becomes an UnsupportedFeedOwner with the caller's text, so callers can use
// the result without a null test.
std::shared_ptr<const OperationEnvelope> echoedOriginal(SqliteConnection& db, const std::string& operationId,
                                                        std::string_view missing) {
    std::shared_ptr<const OperationEnvelope> held = outboxEnvelope(db, operationId);
    if (!held) throw UnsupportedFeedOwner(std::string(missing));
    return held;
}

// All three ids have to agree: an envelope from another terminal of the same branch is not this
// Main's own.
bool sentByMain(const OperationEnvelope& envelope, const MainStoreScope& scope) {
    return sameIdText(envelope.pharmacyId(), scope.pharmacyId()) && sameIdText(envelope.branchId(), scope.branchId()) &&
           sameIdText(envelope.terminalId(), scope.terminalId());
}
namespace {

std::optional<BigInteger> unitsOf(const Json& echo, std::string_view key, int scale, int digits) {
    const std::string* text = textMember(echo, key);
    // An absent member gives no value, which never equals the expected units, so quantity and
    // money refuse it like a wrong amount.
    if (text == nullptr) return std::nullopt;
    return ExactDecimal::parseUnits(*text, scale, digits);
}

}  // namespace

const EchoFields& EchoFields::id(std::string_view key, std::string_view expected) const {
    return require(memberIsSameId(echo_, key, expected));
}

// When nothing is expected the echo must hold nothing either; a value in that place is refused,
// not ignored.
const EchoFields& EchoFields::nullableId(std::string_view key, const std::optional<std::string>& expected) const {
    return expected ? id(key, *expected) : null(key);
}

const EchoFields& EchoFields::text(std::string_view key, std::string_view expected) const {
    return require(memberIs(echo_, key, expected));
}

const EchoFields& EchoFields::nullableText(std::string_view key, const std::optional<std::string>& expected) const {
    return expected ? text(key, *expected) : null(key);
}

const EchoFields& EchoFields::null(std::string_view key) const { return require(isAbsentOrNull(echo_, key)); }

const EchoFields& EchoFields::quantity(std::string_view key, const Quantity& expected) const {
    return require(unitsOf(echo_, key, Quantity::kScale, Quantity::kDigits) == expected.units());
}

const EchoFields& EchoFields::money(std::string_view key, const Money& expected) const {
    return require(unitsOf(echo_, key, Money::kScale, Money::kDigits) == expected.units());
}

// Returning the object is what lets the checks be chained; a failed one throws, so later links are
// not evaluated.
const EchoFields& EchoFields::require(bool holds) const {
    if (!holds) refuse();
    return *this;
}

void EchoFields::refuse() const { throw StateError(refusal_); }

void requireSameInstant(const Json& echo, std::string_view key, const ProtocolInstant& expected,
                        std::string_view refusal) {
    const std::string* text = textMember(echo, key);
    if (text == nullptr) throw StateError(std::string(refusal));
    // Compares moments in microseconds instead of text, so a different spelling of the same
    // instant is accepted.
    if (ProtocolInstant::parseResponse(*text).microseconds() != expected.microseconds()) {
        throw StateError(std::string(refusal));
    }
}

BigInteger echoedBuckets(const Json& echo, std::string_view refusal) {
    const auto units = [&](std::string_view key) {
        return ExactDecimal::parseUnits(stringField(echo, key), Quantity::kScale, Quantity::kDigits);
    };
    const BigInteger physical = units("physical_on_hand_projection");
    const BigInteger hold = units("on_hold_projection");
    const BigInteger quarantine = units("quarantine_projection");
    // Hold and quarantine are parts of the physical stock, and the rest is free. Physical 10, hold
    // 2 and quarantine 3 leave 5, and available_quantity, if sent, must then be 5. Physical 10
    // with hold 6 and quarantine 5 gives -1 and is refused, although each bucket alone is not
    // negative.
    const BigInteger free = physical - hold - quarantine;
    const bool balanced = physical >= 0 && hold >= 0 && quarantine >= 0 && free >= 0 &&
                          (isAbsentOrNull(echo, "available_quantity") || units("available_quantity") == free);
    if (!balanced) throw StateError(std::string(refusal));
    // The value is not kept; the line stands only for what int64Field demands of row_version.
    int64Field(echo, "row_version", true);
    return physical;
}

const Json& soleWithId(const std::vector<Json>& rows, std::string_view id, std::string_view refusal) {
    return soleLine(rows, [id](const Json& row) { return memberIsSameId(row, "id", id); }, refusal);
}

// The sign tells which side is newer: installed 4 against echoed 6 is negative, equal versions
// give 0, and a newer installed row is positive. There is no answer when the kind is empty, a
// row_version is not text, or the number of installed rows is not exactly one.
std::optional<int> installedVersionOrder(SqliteConnection& db, std::string_view kind, const BranchChange& change) {
    const Json& echo = change.payload();
    if (kind.empty() || textMember(echo, "row_version") == nullptr) return std::nullopt;
    const std::vector<Json> rows = MainReceiptFeedOwner::installedWithId(db, kind, change.entityId());
    if (rows.size() != 1 || textMember(rows.front(), "row_version") == nullptr) return std::nullopt;
    return int64Field(rows.front(), "row_version").compareTo(int64Field(echo, "row_version"));
}

void requireInboundMovement(const Json& echo, std::string_view id, const InboundEchoLine& line,
                            std::string_view pharmacyId, std::string_view bundleId, const InboundEchoTexts& texts) {
    const EchoFields fields(echo, std::string(texts.movement));
    // These members are common to both kinds of movement, so they are checked before the id
    // decides which kind this is.
    fields.id("pharmacy_id", pharmacyId)
        .id("inventory_lot_id", line.lotId)
        .id("sync_bundle_id", bundleId)
        .quantity("base_unit_quantity", line.quantity);
    // The id picks the rule: the line's own inbound movement must come from outside into physical
    // stock. Any other id is held to the recall rule below, which reads the companion, so the line
    // must have one by then.
    if (sameIdText(line.inMovementId, id)) {
        fields.id("correlation_id", line.correlationId)
            .text("movement_type", texts.inMovementType)
            .text("from_bucket", "OUTSIDE")
            .text("to_bucket", "PHYSICAL_ON_HAND");
        requireSameInstant(echo, "occurred_at", line.movementAt, texts.timestamp);
        return;
    }
    fields.id("correlation_id", stringField(line.companion, "recall_id"))
        .text("movement_type", "RECALL_TO_QUARANTINE")
        .text("from_bucket", "AVAILABLE")
        .text("to_bucket", "QUARANTINE");
    requireSameInstant(echo, "occurred_at", instantField(line.companion, "occurred_at"), texts.timestamp);
}

void requireRecallRoot(const Json& echo, const InboundEchoLine& line, std::string_view pharmacyId,
                       const InboundEchoTexts& texts) {
    // The recall has to name the line's inbound movement as its trigger, which ties it to the
    // delivery that brought the batch in.
    EchoFields(echo, std::string(texts.recall))
        .id("pharmacy_id", pharmacyId)
        .id("manufacturing_batch_id", line.batchId)
        .id("origin_recall_id", stringField(line.companion, "origin_recall_id"))
        .id("trigger_movement_id", line.inMovementId)
        .text("issuance_kind", "SYSTEM")
        .text("status", "ACTIVE");
}

void requireRecallLine(const Json& echo, const InboundEchoLine& line, std::string_view branchId,
                       const InboundEchoTexts& texts) {
    // Positions in companionIds carry meaning: index 0 is matched with the recall and index 2 with
    // the quarantine movement, so the list must reach index 2 in that order. The whole line
    // quantity is expected in quarantine.
    EchoFields(echo, std::string(texts.recallLine))
        .id("batch_recall_id", line.companionIds[0])
        .id("inventory_lot_id", line.lotId)
        .id("branch_id", branchId)
        .id("quarantine_movement_id", line.companionIds[2])
        .quantity("quarantined_quantity", line.quantity);
}

void putNewerProjection(const BranchChange& change, const FeedTransaction& transaction) {
    const Json& echo = change.payload();
    if (const auto kept = LocalDocuments(transaction.connection()).one(change.entityType(), change.entityId())) {
        const Json stored = syncObject(*kept);
        // Only a strictly newer stored version is kept: stored 7 against echoed 6 stays, while 6
        // against 6 or 5 against 6 is replaced. If either side has no row_version text, the echo
        // is written as well.
        if (textMember(echo, "row_version") != nullptr && textMember(stored, "row_version") != nullptr &&
            int64Field(stored, "row_version").compareTo(int64Field(echo, "row_version")) > 0) {
            return;
        }
    }
    transaction.putProjection(change.entityId(), change.entityType(), WireJson::javascript(echo));
}

}  // namespace tovera
