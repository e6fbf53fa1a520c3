/*
 * Decides whether an incoming branch change about Waste may be stored as a projection, by holding
 * it against what this Main recorded when it committed the command. apply() finds the outbox
 * envelope through the change's correlation id, recovers the stored result, bundles both as
 * Evidence and picks the check for the entity type. A change without an envelope goes to
 * unowned(), which accepts only states that claim no applied stock. Lot and stock changes take a
 * longer path, because their quantities are recomputed as of the envelope's local sequence.
 * Refusals leave by exception, before the change is projected.
 */
#include "main_runtime/waste/waste_feed_owner.h"

#include <array>
#include <vector>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/receiving/echo_fields.h"
#include "main_runtime/receiving/receipt_feed_owner.h"
#include "main_runtime/retention/journal_compaction.h"
#include "main_runtime/sales/bucket_overlay.h"
#include "main_runtime/sales/local_catalogue.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/sync/feed_failures.h"
#include "main_runtime/waste/waste_cancellation.h"
#include "main_runtime/waste/waste_command_rules.h"
#include "main_runtime/write/feed_transaction.h"
#include "main_runtime/write/outbox_envelopes.h"
#include "protocol/core/decode.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"
#include "protocol/sync/branch_change.h"
#include "protocol/sync/operation_envelope.h"
#include "protocol/waste/waste_cancellation.h"
#include "protocol/waste/waste_command.h"

namespace tovera {
namespace {

constexpr std::string_view kLots = "inventory.inventory_lots";
constexpr std::string_view kStocks = "inventory.branch_batch_stocks";

// Serves the types that carry no stock level; lot and stock changes go through putNewerProjection
// instead.
void project(const BranchChange& change, const FeedTransaction& transaction) {
    transaction.putProjection(change.entityId(), change.entityType(), WireJson::javascript(change.payload()));
}

// Reads the first effect, so it relies on a Waste application holding at most one. An empty list
// gives nullopt, which the checks take as an application that moved no stock.
std::optional<std::string> soleMovement(const Json& application) {
    const Json& effects = objectListField(application, "effects");
    if (effects.empty()) return std::nullopt;
    return uuidField(effects.front(), "movement_id");
}

// Whole units at the Quantity scale let the bucket sums in stockEcho() be compared exactly.
BigInteger quantityUnits(const Json& echo, std::string_view key) {
    return ExactDecimal::parseUnits(stringField(echo, key), Quantity::kScale, Quantity::kDigits);
}

// Compares canonical text, so member order cannot cause a difference, and an absent member counts
// as equal to null.
bool sameJson(const Json& left, std::string_view leftKey, const Json& right, std::string_view rightKey) {
    return WireJson::canonical(memberOrNull(left, leftKey)) == WireJson::canonical(memberOrNull(right, rightKey));
}

}  // namespace

// The scope is read once and held by value, while the storage is held by reference and must
// outlive this owner.
MainWasteFeedOwner::MainWasteFeedOwner(MainStorage& storage) : storage_(storage), scope_(storage.scope()) {}

// The steps depend on each other: the kind of change, then the envelope's owner, then the stored
// result, then the check for the type. A normal return means the change was projected or, for a
// lot or stock, that the installed row was already as new.
void MainWasteFeedOwner::apply(const BranchChange& change, const FeedTransaction& transaction) const {
    const std::string& type = change.entityType();
    // The chain of types further down ends in an else that takes whatever is left as a lot or
    // stock change, so a type added to this list needs its own branch there.
    if (!sameIdText(change.branchId(), scope_.branchId()) || change.schemaVersion() != "1" ||
        change.operation() != "UPSERT" ||
        !isOneOf(type, {"WASTE_OPERATION", "WASTE_CANCELLATION", "STOCK_MOVEMENT", "INVENTORY_LOT",
                        "BRANCH_BATCH_STOCK", "MAIN_COMMAND_APPLICATION", "TERMINAL_APPLY_OPERATION"})) {
        throw UnsupportedFeedOwner("Waste schema/scope/operation differs");
    }
    SqliteConnection& db = transaction.connection();
    // The correlation id of an echo is the id of the envelope it answers. Without that envelope
    // there is no local application to compare with.
    const std::shared_ptr<const OperationEnvelope> envelope = outboxEnvelope(db, change.correlationId());
    if (!envelope) {
        unowned(change, transaction);
        return;
    }
    // The payload is read as a Waste application only after this test, since the correlation id
    // alone does not tell what kind of operation was sent or by whom.
    if (envelope->operation().operationType() != "MAIN_COMMAND_APPLICATION" ||
        envelope->operation().schemaVersion() != "1" || !sentByMain(*envelope, scope_)) {
        throw UnsupportedFeedOwner("Waste original envelope owner differs");
    }
    const Json& application = envelope->payload();
    const std::string commandId = uuidField(application, "command_id");
    const std::optional<StoredLocalResult> kept = transaction.storage().recover(std::string(kWasteActor), commandId);
    // The result is looked up by command id, so its envelope id must also match. Otherwise the
    // result and the local sequence used below could describe different commits.
    if (!kept || kept->envelope().id() != envelope->id()) {
        throw UnsupportedFeedOwner("Original Waste result unavailable");
    }
    const Json result = syncObject(kept->resultJson());
    // Version 1 carries a Waste and version 2 its cancellation. The manifest is parsed by this
    // number, and the checks below branch on it.
    const int version = attemptField(application, "payload_version");
    const WasteCommandManifest manifest(objectField(result, "manifest"), version);
    // The envelope and the stored result each hold the application. They must agree before either
    // serves as evidence.
    if (WireJson::canonical(objectField(result, "application")) != WireJson::canonical(application)) {
        throw StateError("Original Waste application differs");
    }
    std::optional<std::string> movement = soleMovement(application);
    // An executed cancellation leaves the original movement standing, so the id comes from the
    // original command's result. If C1 made movement M1 and C2 cancels C1 with EXECUTED, movement
    // becomes M1, and checkWaste() then expects a CONFIRMED Waste that names M1.
    if (version == 2 && memberIs(result, "cancellation_outcome", "EXECUTED")) {
        const std::string originalId = uuidField(manifest.toJson(), "original_operation_id");
        const std::optional<StoredLocalResult> original =
            transaction.storage().recover(std::string(kWasteActor), originalId);
        if (!original) throw StateError("Executed cancellation lost original Waste result");
        movement = soleMovement(objectField(syncObject(original->resultJson()), "application"));
    }
    // Evidence holds references to the envelope, its payload, the result and the manifest, so
    // these locals must live until the check returns. Only the movement id is copied.
    const Evidence evidence{*envelope, application, result, manifest, movement};
    if (type == "MAIN_COMMAND_APPLICATION") {
        checkApplication(change, evidence);
    } else if (type == "TERMINAL_APPLY_OPERATION") {
        checkCommand(change, transaction, evidence);
    } else if (type == "WASTE_OPERATION") {
        checkWaste(change, evidence);
    } else if (type == "WASTE_CANCELLATION") {
        checkCancellation(change, evidence);
    } else if (type == "STOCK_MOVEMENT") {
        checkMovement(change, transaction, evidence);
    } else {
        // Only INVENTORY_LOT and BRANCH_BATCH_STOCK get here. A cancellation changes no stock, so
        // such a change under its envelope is refused.
        if (version == 2) throw StateError("Cancellation must not emit stock projections");
        // An echo that is not newer is skipped without an error, because arriving late is no
        // disagreement.
        if (!stockEcho(change, transaction, evidence)) return;
        putNewerProjection(change, transaction);
        return;
    }
    project(change, transaction);
}

// With no evidence at hand, this accepts a Waste in any status but CONFIRMED, and a VOIDED
// cancellation that names no original operation. The other types are refused, since each of them
// reports the effect of a Main application.
void MainWasteFeedOwner::unowned(const BranchChange& change, const FeedTransaction& transaction) const {
    const Json& echo = change.payload();
    const std::string& type = change.entityType();
    if (type == "WASTE_OPERATION") {
        const WasteOperation waste(echo, scope_.branchId(), scope_.pharmacyId(), change.entityId());
        if (waste.status() == "CONFIRMED") {
            throw UnsupportedFeedOwner("Confirmed Waste requires original Main application");
        }
    } else if (type == "WASTE_CANCELLATION") {
        // The requesting user, the reason and the Waste id are taken from the echo itself, as
        // there is no local record to supply them.
        const WasteCancellation cancellation(echo, uuidField(echo, "requested_by_user_id"), scope_.branchId(),
                                             scope_.pharmacyId(),
                                             WasteCancelRequest(change.entityId(), stringField(echo, "reason")),
                                             uuidField(echo, "waste_id"));
        // An original_operation_id would tie the cancellation to a Waste command, whose settlement
        // needs the evidence this path lacks.
        if (cancellation.status() != "VOIDED" || !isAbsentOrNull(echo, "original_operation_id")) {
            throw UnsupportedFeedOwner("Unowned Waste cancellation cannot settle Main work");
        }
    } else {
        throw UnsupportedFeedOwner("Waste echo lacks original Main operation");
    }
    project(change, transaction);
}

// The entity is identified by the envelope id, while command_id names the command inside it. The
// applied retry count may run ahead of the expected one but not behind it: with 1 expected, 1 and
// 3 pass and 0 is refused.
void MainWasteFeedOwner::checkApplication(const BranchChange& change, const Evidence& evidence) const {
    const Json& echo = change.payload();
    const int appliedRetry = attemptField(echo, "applied_retry_count");
    const int expectedRetry = attemptField(evidence.application, "expected_retry_count");
    // The ids are rebuilt in the order of the effects and compared as one array, so a missing,
    // extra or reordered id is refused. An application without effects expects an empty array.
    Json movements = Json::array();
    for (const Json& effect : objectListField(evidence.application, "effects")) {
        movements.push_back(effect.at("movement_id"));
    }
    EchoFields(echo, "Waste application result echo differs")
        .require(sameIdText(change.entityId(), evidence.envelope.id()))
        .id("application_id", evidence.envelope.id())
        .id("command_id", stringField(evidence.application, "command_id"))
        .text("outcome", "APPLIED")
        .require(appliedRetry >= expectedRetry)
        .require(WireJson::canonical(memberOrNull(echo, "movement_ids")) == WireJson::canonical(movements));
}

// The expected state is ACKNOWLEDGED unless the settlement documents prove an executed
// cancellation. The echo's own claim of CANCELLED only starts the search for that proof.
void MainWasteFeedOwner::checkCommand(const BranchChange& change, const FeedTransaction& transaction,
                                      const Evidence& evidence) const {
    const Json& echo = change.payload();
    const std::string commandId = stringField(evidence.application, "command_id");
    std::string expected = "ACKNOWLEDGED";
    // This applies to version 1 only; the echo of a cancellation command itself must say
    // ACKNOWLEDGED.
    if (evidence.manifest.payloadVersion() == 1 && memberIs(echo, "state", "CANCELLED")) {
        // A Waste cancelled after this Main had applied it.
        const LocalDocuments documents(transaction.connection());
        // Two keys are in play. The fence is stored under the original command's id and names the
        // cancellation command, and the decision and the receipt are stored under that second id.
        const std::optional<std::string> fence = documents.one(WasteCancellationSettlement::kFenceKind, commandId);
        if (!fence) throw StateError("Cancelled original echo requires retained cancellation proof");
        const std::string cancellationCommand = stringField(syncObject(*fence), "cancellation_command_id");
        const std::optional<std::string> decision =
            documents.one(WasteCancellationSettlement::kDecisionKind, cancellationCommand);
        const std::optional<std::string> receipt =
            documents.one(WasteCancellationSettlement::kReceiptKind, cancellationCommand);
        // The decision and the receipt must both say EXECUTED, and the receipt's hash must be that
        // of this very application, or a receipt for another payload would do. The presence tests
        // come first because the later terms dereference both documents.
        const bool executed =
            decision && receipt &&
            memberIs(objectField(syncObject(*decision), "receipt_request"), "outcome", "EXECUTED") &&
            memberIs(syncObject(*receipt), "outcome", "EXECUTED") &&
            memberIs(syncObject(*receipt), "original_payload_hash", stringField(evidence.application, "payload_hash"));
        if (!executed) throw StateError("Cancelled original Waste lacks EXECUTED receipt");
        expected = "CANCELLED";
    }
    EchoFields(echo, "Waste command echo differs")
        .require(sameIdText(change.entityId(), commandId))
        .id("id", commandId)
        .id("application_id", evidence.envelope.id())
        .text("state", expected)
        .require(sameJson(echo, "payload_version", evidence.application, "payload_version"))
        .text("payload_hash", stringField(evidence.application, "payload_hash"));
}

// Three cases are told apart. A version 1 Waste must be CONFIRMED with its own movement, an
// EXECUTED cancellation leaves it CONFIRMED with the original's movement, and a VOIDED one makes
// it CANCELLED with no movement.
void MainWasteFeedOwner::checkWaste(const BranchChange& change, const Evidence& evidence) const {
    const Json& echo = change.payload();
    const Json expected = evidence.manifest.toJson();
    const WasteOperation waste(echo, scope_.branchId(), scope_.pharmacyId(), evidence.manifest.wasteId());
    const bool voided = evidence.manifest.payloadVersion() == 2 &&
                        memberIs(evidence.result, "cancellation_outcome", "VOIDED");
    const std::optional<std::string> movement = voided ? std::nullopt : evidence.movement;
    // Presence is compared first, so when the ids are compared both optionals hold a value.
    const bool sameMovement = waste.movementId().has_value() == movement.has_value() &&
                              (!movement || sameIdText(*waste.movementId(), *movement));
    // Quantity, lot, reason and notes come from the manifest; the creator comes from the
    // waste_snapshot kept in the stored result.
    EchoFields(echo, "Waste operation echo differs from original decision")
        .require(sameIdText(change.entityId(), evidence.manifest.wasteId()))
        .text("status", voided ? "CANCELLED" : "CONFIRMED")
        .require(sameMovement)
        .quantity("base_unit_quantity", evidence.manifest.quantity())
        .id("inventory_lot_id", stringField(expected, "inventory_lot_id"))
        .text("reason_code", stringField(expected, "reason_code"))
        .require(nullableString(echo, "notes") == nullableString(expected, "notes"))
        .id("created_by_user_id", stringField(objectField(evidence.result, "waste_snapshot"), "created_by_user_id"));
}

// Two commands meet here. The original's id and hash come from the manifest, and the
// cancellation's own from the application that carried it. The status must equal the stored
// outcome, so an EXECUTED echo cannot stand in for a VOIDED decision.
void MainWasteFeedOwner::checkCancellation(const BranchChange& change, const Evidence& evidence) const {
    const Json& echo = change.payload();
    const Json expected = evidence.manifest.toJson();
    EchoFields(echo, "Waste cancellation echo differs")
        .require(evidence.manifest.payloadVersion() == 2)
        .require(sameIdText(change.entityId(), stringField(expected, "cancellation_id")))
        .id("id", change.entityId())
        .id("waste_id", evidence.manifest.wasteId())
        .id("pharmacy_id", scope_.pharmacyId())
        .id("branch_id", scope_.branchId())
        .id("terminal_id", scope_.terminalId())
        .id("original_operation_id", stringField(expected, "original_operation_id"))
        .text("original_payload_hash", stringField(expected, "original_payload_hash"))
        .id("cancellation_operation_id", stringField(evidence.application, "command_id"))
        .text("cancellation_payload_hash", stringField(evidence.application, "payload_hash"))
        .text("status", stringField(evidence.result, "cancellation_outcome"));
    // The value is dropped: the call is there to refuse a missing or malformed instant, and no
    // local time is compared with it.
    responseInstantField(echo, "resolved_at");
}

// Works in two stages: the echo must match the manifest and the envelope, and then the movement
// must be found in the Main's own effects.
void MainWasteFeedOwner::checkMovement(const BranchChange& change, const FeedTransaction& transaction,
                                       const Evidence& evidence) const {
    const Json& echo = change.payload();
    const Json expected = evidence.manifest.toJson();
    const std::string lotId = lowerAscii(stringField(expected, "inventory_lot_id"));
    // The version has to be tested as well, because for an EXECUTED cancellation evidence.movement
    // holds the original Waste's movement and would look like its own.
    const bool own = evidence.manifest.payloadVersion() == 1 && evidence.movement;
    EchoFields(echo, "Waste movement echo differs")
        .require(own)
        .require(own && sameIdText(change.entityId(), *evidence.movement))
        .id("id", evidence.movement.value_or(""))
        .id("pharmacy_id", scope_.pharmacyId())
        .id("inventory_lot_id", lotId)
        .text("movement_type", "WASTE_OUT")
        .text("from_bucket", "AVAILABLE")
        .text("to_bucket", "OUTSIDE")
        .quantity("base_unit_quantity", evidence.manifest.quantity())
        .id("correlation_id", evidence.manifest.wasteId())
        .id("sync_bundle_id", evidence.envelope.id());
    // front() relies on own: for version 1, movement has a value only if soleMovement() found a
    // first effect in this same list.
    const Json& effect = objectListField(evidence.application, "effects").front();
    requireSameInstant(echo, "occurred_at", instantField(effect, "occurred_at"), "Waste movement echo differs");

    // Waste takes stock out, so the recorded delta is negative: a quantity of 2.500000 gives
    // -2.500000.
    const std::string delta = "-" + evidence.manifest.quantity().toWire();
    SqliteConnection& db = transaction.connection();
    auto row = db.prepare("SELECT operation_id,lot_id,delta FROM local_effects WHERE effect_id=?");
    row.bindText(1, *evidence.movement);
    // A row still in local_effects decides by itself. The compacted proof is asked only when the
    // row is gone, so it cannot make up for a row that differs.
    const bool proved =
        row.step() ? row.text(0) == evidence.envelope.id() && sameIdText(row.text(1), lotId) &&
                         Quantity(row.text(2)).units() == -evidence.manifest.quantity().units()
                   : CompactedEffectProof::matches(db, delta, *evidence.movement, lotId, evidence.envelope.id(),
                                                   evidence.envelope.localSequence().toWire());
    if (!proved) throw StateError("Waste movement lacks original local proof");
}

// Identity and descriptive fields are checked before the row version, so even an outdated echo is
// refused if these differ. The quantities are compared only for an echo that is newer than the
// installed row.
bool MainWasteFeedOwner::stockEcho(const BranchChange& change, const FeedTransaction& transaction,
                                   const Evidence& evidence) const {
    const Json& echo = change.payload();
    const bool lot = change.entityType() == "INVENTORY_LOT";
    // The snapshot is taken in the feed's own transaction, so the catalogue rows and the bucket
    // figures below belong to one state.
    const SaleCatalogueSnapshot snapshot = LocalSaleCatalogue(storage_).snapshotInTransaction(transaction.storage());
    // The returned buckets are not used; the call serves to refuse malformed ones early.
    echoedBuckets(echo, "Invalid Waste projection buckets");
    const Json expected = evidence.manifest.toJson();
    const std::vector<Json> lots = snapshot.records(kLots);
    Json installed;
    if (lot) {
        if (!sameIdText(change.entityId(), stringField(expected, "inventory_lot_id"))) {
            throw StateError("Unrelated Waste lot");
        }
        installed = soleWithId(lots, change.entityId(), "Unrelated Waste lot");
        // These fields describe the lot, and writing off part of it does not change them, so they
        // must equal the installed row.
        const EchoFields metadata(echo, "Waste lot metadata differs");
        for (const char* key : {"branch_batch_stock_id", "effective_expiry_date", "expiry_precision",
                                "original_expiry_value"}) {
            metadata.require(sameJson(echo, key, installed, key));
        }
        EchoFields(echo, "Waste lot cost/time differs")
            .money("unit_acquisition_cost", Money(stringField(installed, "unit_acquisition_cost")));
        requireSameInstant(echo, "received_at", responseInstantField(installed, "received_at"),
                           "Waste lot cost/time differs");
    } else {
        const std::vector<Json> stocks = snapshot.recordsById(kStocks, {change.entityId()});
        const std::string ancestry = "Waste stock ancestry/price differs";
        if (stocks.size() != 1) throw StateError(ancestry);
        installed = stocks.front();
        // An absent or null price becomes an empty optional, which equals only another empty one.
        // No price and a price of zero therefore stay distinct.
        const auto price = [](const Json& row) {
            return isAbsentOrNull(row, "box_selling_price")
                       ? std::optional<BigInteger>()
                       : std::optional<BigInteger>(Money(stringField(row, "box_selling_price")).units());
        };
        EchoFields(echo, ancestry)
            .require(sameIdText(change.entityId(), stringField(expected, "branch_batch_stock_id")))
            .id("pharmacy_id", scope_.pharmacyId())
            .id("branch_id", scope_.branchId())
            .id("manufacturing_batch_id", stringField(installed, "manufacturing_batch_id"))
            .require(price(echo) == price(installed));
    }
    // With version 7 installed, an echo at 6 or 7 returns false and one at 8 goes on to the
    // quantities. An installed row without a row_version cannot rule out any echo.
    if (textMember(installed, "row_version") != nullptr &&
        int64Field(installed, "row_version").compareTo(int64Field(echo, "row_version", true)) >= 0) {
        return false;
    }
    // Figures are taken as of the Waste's sequence, not as of now. If 2 of 10 are wasted and 1 is
    // sold afterwards, the echo is held against 8, although 7 are left.
    const ProtocolInt64& sequence = evidence.envelope.localSequence();
    std::array<BigInteger, 3> sums{0, 0, 0};
    // A lot echo covers one row, while a stock echo adds up every lot under it: lots with 3 and 5
    // on hand must be echoed as 8.
    for (const Json& row : lots) {
        const bool covered = lot ? sameIdText(stringField(row, "id"), change.entityId())
                                 : memberIsSameId(row, "branch_batch_stock_id", change.entityId());
        if (!covered) continue;
        const std::string id = uuidField(row, "id");
        const auto [hold, quarantine] = MainBucketOverlay::buckets(transaction.storage(), row, row, sequence);
        sums[0] += MainReceiptFeedOwner::physical(transaction.connection(), id, sequence);
        sums[1] += hold.units();
        sums[2] += quarantine.units();
    }
    // The order physical, hold, quarantine must stay the same as in sums, because the arrays are
    // compared position by position.
    const std::array<BigInteger, 3> echoed{quantityUnits(echo, "physical_on_hand_projection"),
                                           quantityUnits(echo, "on_hold_projection"),
                                           quantityUnits(echo, "quarantine_projection")};
    if (sums != echoed) throw StateError("Waste projection differs from original local boundary");
    return true;
}

}  // namespace tovera
