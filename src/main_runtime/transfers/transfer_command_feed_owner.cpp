/*
 * Checks feed changes that echo a transfer command this Main applied itself, and projects those
 * that are not outdated. The change's correlation id leads to the outbox envelope, its payload to
 * the command id, and that to the kept result with its manifest; the echo is compared with these.
 * Which comparisons run depends on the entity type. Lot and stock figures are taken up to the
 * envelope's local sequence, the point at which the command was applied. A mismatch throws before
 * the projection at the end is reached.
 */
#include "main_runtime/transfers/transfer_command_feed_owner.h"

#include <array>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "main_runtime/receiving/echo_fields.h"
#include "main_runtime/receiving/receipt_feed_owner.h"
#include "main_runtime/sales/bucket_overlay.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/storage/stored_local_result.h"
#include "main_runtime/sync/feed_failures.h"
#include "main_runtime/write/feed_transaction.h"
#include "protocol/core/decode.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"
#include "protocol/sync/branch_change.h"
#include "protocol/sync/operation_envelope.h"
#include "protocol/transfers/transfer_command_manifest.h"

namespace tovera {
namespace {

constexpr std::string_view kLots = "inventory.inventory_lots";
constexpr std::string_view kStocks = "inventory.branch_batch_stocks";
constexpr std::string_view kTimestamp = "Transfer command echo timestamp differs";

// The installed rows of the kind with the provisional receipt rows committed
// up to `sequence` and not incorporated yet, an id taken once.
std::vector<Json> rowsThrough(SqliteConnection& db, std::string_view kind, const ProtocolInt64& sequence) {
    std::vector<Json> rows = MainReceiptFeedOwner::installed(db, kind);
    // Seeded with the installed ids, so an installed row wins over a provisional one with the same
    // id.
    std::set<std::string> ids;
    for (const Json& row : rows) {
        if (const std::string* id = textMember(row, "id")) ids.insert(*id);
    }
    // With an incorporated sequence of 10 and `sequence` 14, this takes the rows of operations 11
    // to 14. The casts make the comparison numeric; as text, 9 would sort after 10.
    auto provisional = db.prepare(
        "SELECT m.raw_json FROM local_receipt_metadata m JOIN local_outbox o ON o.operation_id=m.operation_id "
        "JOIN main_metadata x ON x.id=1 WHERE m.kind=? AND CAST(o.local_sequence AS INTEGER)>"
        "CAST(x.incorporated_sequence AS INTEGER) AND CAST(o.local_sequence AS INTEGER)<=?");
    provisional.bindText(1, kind).bindInt64(2, sequence.value());
    while (provisional.step()) {
        Json row = syncObject(provisional.text(0));
        const std::string* id = textMember(row, "id");
        // A provisional row without a text id is dropped, since it could not be checked for
        // duplicates.
        if (id != nullptr && ids.insert(*id).second) rows.push_back(std::move(row));
    }
    return rows;
}

// Turns a decimal text into whole units at the quantity scale, so figures can be added and
// compared exactly.
BigInteger units(const Json& echo, std::string_view key) {
    return ExactDecimal::parseUnits(stringField(echo, key), Quantity::kScale, Quantity::kDigits);
}

}  // namespace

MainTransferCommandFeedOwner::MainTransferCommandFeedOwner(MainStorage& storage) : scope_(storage.scope()) {}

// Gathers the evidence, works out whether the echo is outdated, checks it by type and then
// projects it. UnsupportedFeedOwner is thrown when the original operation or its result cannot be
// found or does not fit this owner; StateError is thrown when the evidence is there but the echo
// contradicts it.
void MainTransferCommandFeedOwner::apply(const BranchChange& change, const FeedTransaction& transaction) const {
    SqliteConnection& db = transaction.connection();
    auto stored = db.prepare("SELECT envelope FROM local_outbox WHERE operation_id=?");
    stored.bindText(1, change.correlationId());
    if (!stored.step()) throw UnsupportedFeedOwner("Source transfer echo lacks original Main operation");
    const OperationEnvelope envelope = OperationEnvelope::restore(stored.blob(0));
    const std::string& type = change.entityType();
    // The type list also guards the final else branch below, which treats whatever is left as a
    // recall or a recall line. A type added here needs its own branch there, or it would be
    // checked as a recall line.
    if (envelope.operation().operationType() != "MAIN_COMMAND_APPLICATION" ||
        envelope.operation().schemaVersion() != "1" || !sameIdText(envelope.pharmacyId(), scope_.pharmacyId()) ||
        !sameIdText(envelope.branchId(), scope_.branchId()) || !sameIdText(envelope.terminalId(), scope_.terminalId()) ||
        !sameIdText(change.branchId(), scope_.branchId()) || change.schemaVersion() != "1" ||
        change.operation() != "UPSERT" ||
        !isOneOf(type, {"MAIN_COMMAND_APPLICATION", "TERMINAL_APPLY_OPERATION", "STOCK_TRANSFER", "BRANCH_BATCH_STOCK",
                        "INVENTORY_LOT", "STOCK_MOVEMENT", "BATCH_RECALL", "BATCH_RECALL_LINE"})) {
        throw UnsupportedFeedOwner("Source command echo owner/schema/scope differs");
    }
    const Json application = envelope.payload();
    const std::string commandId = uuidField(application, "command_id");
    const auto kept = transaction.storage().recover("MAIN_TRANSFER_COMMAND", commandId);
    // The kept result must come from this very envelope; a result stored for the same command by
    // another operation is no evidence for this echo.
    if (!kept || kept->envelope().id() != envelope.id()) {
        throw UnsupportedFeedOwner("Original source command result missing");
    }
    const Json result = syncObject(kept->resultJson());
    const TransferCommandManifest manifest(objectField(result, "manifest"));
    const Json& echo = change.payload();
    // The application echo is exempt because it is identified by application_id, which its own
    // branch compares.
    if (type != "MAIN_COMMAND_APPLICATION" && !memberIsSameId(echo, "id", change.entityId())) {
        throw StateError("Source transfer echo identity differs");
    }
    const ProtocolInt64& sequence = envelope.localSequence();
    // Collects the lots this command may touch; lot and stock echoes outside the set are refused.
    // A cancel also adds the lots of the manifest's allocations, so an allocation without an
    // effect of its own still counts.
    std::set<std::string> lotIds;
    for (const TransferCommandEffect& effect : manifest.effects()) lotIds.insert(effect.sourceLotId);
    const Json payload = manifest.toJson();
    if (manifest.action() == TransferCommandAction::cancel) {
        for (const Json& allocation : objectListField(payload, "allocations")) {
            lotIds.insert(uuidField(allocation, "source_inventory_lot_id"));
        }
    }
    const std::vector<Json> lots = rowsThrough(db, kLots, sequence);
    const std::vector<Json> stocks = rowsThrough(db, kStocks, sequence);
    // Set when the installed row is at least as new as the echo: with version 7 installed, echoes
    // 6 and 7 are stale and 8 is not. Without exactly one installed row, or with a version missing
    // on either side, the echo counts as current. Being stale skips the figure comparisons and the
    // projection, while identity and metadata are still checked. Types outside this list are not
    // tested for it.
    bool stale = false;
    if (isOneOf(type, {"INVENTORY_LOT", "BRANCH_BATCH_STOCK", "STOCK_TRANSFER"})) {
        const std::string_view kind = type == "INVENTORY_LOT"        ? kLots
                                      : type == "BRANCH_BATCH_STOCK" ? kStocks
                                                                     : std::string_view("inventory.stock_transfers");
        const std::vector<Json> installed = MainReceiptFeedOwner::installedWithId(db, kind, change.entityId());
        stale = installed.size() == 1 && textMember(installed.front(), "row_version") != nullptr &&
                textMember(echo, "row_version") != nullptr &&
                int64Field(installed.front(), "row_version").compareTo(int64Field(echo, "row_version")) >= 0;
    }

    // The lot row of a lot of this command, on a stock of this branch.
    const auto lot = [&](const std::string& lotId) -> const Json& {
        // The returned reference points into `lots`, which lives until the end of apply. A lot
        // that exists in this branch but is not part of the command is refused with the same
        // message as one whose ancestry is wrong.
        const std::string ancestry = "Source echo lot ancestry differs";
        const Json& row = soleWithId(lots, lotId, ancestry);
        const Json& stock = soleWithId(stocks, stringField(row, "branch_batch_stock_id"), ancestry);
        if (!lotIds.contains(lotId) || !memberIsSameId(stock, "pharmacy_id", scope_.pharmacyId()) ||
            !memberIsSameId(stock, "branch_id", scope_.branchId())) {
            throw StateError(ancestry);
        }
        return row;
    };
    // The lot's physical, hold and quarantine units as of the application.
    const auto boundary = [&](const Json& row) {
        const std::string id = uuidField(row, "id");
        const auto [hold, quarantine] = MainBucketOverlay::buckets(transaction.storage(), row, row, sequence);
        return std::array<BigInteger, 3>{MainReceiptFeedOwner::physical(db, id, sequence), hold.units(),
                                         quarantine.units()};
    };
    // Has to keep the order used by `boundary`: physical, hold, quarantine. The arrays are
    // compared whole, so reordering one of them would set unlike figures against each other.
    const auto echoedFigures = [&] {
        return std::array<BigInteger, 3>{units(echo, "physical_on_hand_projection"), units(echo, "on_hold_projection"),
                                         units(echo, "quarantine_projection")};
    };
    const auto appliedEffect = [&](const std::string& movementId) -> const Json* {
        for (const Json& effect : objectListField(application, "effects")) {
            if (memberIs(effect, "movement_id", movementId)) return &effect;
        }
        return nullptr;
    };
    const auto manifestEffect = [&](const std::string& movementId) -> const TransferCommandEffect* {
        // Null stands for no match and for several, so an ambiguous movement id is not settled by
        // picking the first effect.
        const TransferCommandEffect* found = nullptr;
        for (const TransferCommandEffect& effect : manifest.effects()) {
            if (effect.movementId != movementId) continue;
            if (found != nullptr) return nullptr;
            found = &effect;
        }
        return found;
    };
    // The application effect whose companion names the id under `key`, with its manifest effect.
    const auto companionOf = [&](std::string_view key, const std::string& id, std::string_view refusal) {
        // A companion movement is not looked up in the manifest directly but reached through the
        // effect that caused it. If application effect M1 has a companion whose movement_id is M2,
        // asking for M2 returns that companion together with the manifest effect of M1. No owner,
        // two owners or an owner without a single manifest effect are refused with the caller's
        // message.
        const Json* owner = nullptr;
        for (const Json& effect : objectListField(application, "effects")) {
            const Json* companion = givenMember(effect, "recall_companion");
            if (companion == nullptr || !companion->is_object() || !memberIsSameId(*companion, key, id)) continue;
            if (owner != nullptr) throw StateError(std::string(refusal));
            owner = &effect;
        }
        if (owner == nullptr) throw StateError(std::string(refusal));
        const TransferCommandEffect* effect = manifestEffect(stringField(*owner, "movement_id"));
        if (effect == nullptr) throw StateError(std::string(refusal));
        return std::pair<Json, const TransferCommandEffect*>{objectField(*owner, "recall_companion"), effect};
    };

    const std::string& id = change.entityId();
    if (type == "MAIN_COMMAND_APPLICATION") {
        // The work may have been retried between the command and its application, so the applied
        // count may exceed the expected one: with 2 expected, 2 and 3 pass and 1 fails.
        const int appliedRetry = attemptField(echo, "applied_retry_count");
        const int expectedRetry = attemptField(application, "expected_retry_count");
        // Built in the order of the application's effects and compared as one list, so a missing
        // or additional movement id is a mismatch.
        Json movements = Json::array();
        for (const Json& effect : objectListField(application, "effects")) movements.push_back(effect.at("movement_id"));
        EchoFields(echo, "Source command application echo differs")
            .require(sameIdText(id, envelope.id()))
            .id("application_id", envelope.id())
            .id("command_id", commandId)
            .text("outcome", "APPLIED")
            .require(appliedRetry >= expectedRetry)
            .require(WireJson::canonical(memberOrNull(echo, "movement_ids")) == WireJson::canonical(movements));
    } else if (type == "TERMINAL_APPLY_OPERATION") {
        // This echo is identified by the command id, whereas the application echo above is
        // identified by the envelope id. Payload version and hash tie the acknowledgement to the
        // command content that was applied.
        EchoFields(echo, "Source command ACK echo differs")
            .require(sameIdText(id, commandId))
            .id("application_id", envelope.id())
            .text("state", "ACKNOWLEDGED")
            .require(WireJson::canonical(memberOrNull(echo, "payload_version")) ==
                     WireJson::canonical(memberOrNull(application, "payload_version")))
            .text("payload_hash", stringField(application, "payload_hash"));
    } else if (type == "STOCK_TRANSFER") {
        const std::string* status = textMember(echo, "status");
        // Stays false when the status is missing or the action has no case below, and the
        // require(known) at the end then refuses the echo.
        bool known = false;
        if (status != nullptr) {
            switch (manifest.action()) {
            case TransferCommandAction::hold: known = *status == "APPROVED"; break;
            case TransferCommandAction::cancel: known = *status == "CANCELLED"; break;
            case TransferCommandAction::release:
                // A release may finish the transfer or put it back where it was, so both CLOSED
                // and the manifest's previous status are accepted.
                known = *status == "CLOSED" || memberIs(payload, "previous_status", *status);
                break;
            }
        }
        // The destination is taken from the kept result, while the transfer id comes from the
        // manifest.
        EchoFields(echo, "Source transfer aggregate echo differs")
            .require(sameIdText(id, manifest.transferId()))
            .id("pharmacy_id", scope_.pharmacyId())
            .id("source_branch_id", scope_.branchId())
            .id("destination_branch_id", stringField(result, "destination_branch_id"))
            .require(known);
    } else if (type == "INVENTORY_LOT") {
        const Json& row = lot(id);
        // Called for its check alone and also for a stale echo: the buckets must be valid in
        // themselves before they are compared with anything.
        echoedBuckets(echo, "Invalid source transfer projection buckets");
        const EchoFields metadata(echo, "Source lot echo changes metadata");
        // The command moves quantity between buckets and leaves these fields alone, so they must
        // match the known row even when the echo is stale.
        for (const char* key : {"branch_batch_stock_id", "effective_expiry_date", "expiry_precision", "original_expiry_value"}) {
            metadata.require(WireJson::canonical(memberOrNull(echo, key)) == WireJson::canonical(memberOrNull(row, key)));
        }
        EchoFields(echo, "Source lot cost differs").money("unit_acquisition_cost", Money(stringField(row, "unit_acquisition_cost")));
        requireSameInstant(echo, "received_at", responseInstantField(row, "received_at"), "Source lot receipt time differs");
        // A stale echo describes an earlier state than the installed row, so its figures are not
        // held against the boundary.
        if (!stale && echoedFigures() != boundary(row)) {
            throw StateError("Source lot echo does not match original boundary");
        }
    } else if (type == "BRANCH_BATCH_STOCK") {
        echoedBuckets(echo, "Invalid source transfer projection buckets");
        bool related = false;
        // One lot of the command on this stock is enough. Once a match is found, the short circuit
        // skips the lookup of the remaining lots.
        for (const std::string& lotId : lotIds) related = related || memberIsSameId(lot(lotId), "branch_batch_stock_id", id);
        if (!related) throw StateError("Source stock echo is unrelated");
        if (!stale) {
            // A stock's projection totals all its lots, so lots the command did not touch are
            // summed as well. Two lots with physical, hold and quarantine of 10, 4, 0 and 5, 0, 1
            // must echo as 15, 4, 1.
            std::array<BigInteger, 3> sums{0, 0, 0};
            for (const Json& row : lots) {
                if (!memberIsSameId(row, "branch_batch_stock_id", id)) continue;
                const std::array<BigInteger, 3> figures = boundary(row);
                for (std::size_t i = 0; i < 3; ++i) sums[i] += figures[i];
            }
            if (sums != echoedFigures()) throw StateError("Source stock echo boundary differs");
        }
    } else if (type == "STOCK_MOVEMENT") {
        // A movement is either an effect of the manifest itself or the quarantine movement that
        // accompanies one. The second case is tried when the first gives no single effect, and
        // throws if it fails too.
        const TransferCommandEffect* effect = manifestEffect(id);
        std::optional<Json> companion;
        if (effect == nullptr) {
            auto [found, owner] = companionOf("movement_id", id, "Unknown source command movement");
            companion = std::move(found);
            // The companion movement is checked against the lot and quantity of the effect that
            // owns it.
            effect = owner;
        }
        const EchoFields provenance(echo, "Source movement provenance differs");
        provenance.id("pharmacy_id", scope_.pharmacyId())
            .id("inventory_lot_id", effect->sourceLotId)
            .id("sync_bundle_id", envelope.id())
            .quantity("base_unit_quantity", effect->quantity);
        // The quarantine movement is correlated with its recall, and its time comes from the
        // companion instead of the application effect.
        if (companion) {
            provenance.text("movement_type", "RECALL_TO_QUARANTINE")
                .text("from_bucket", "AVAILABLE")
                .text("to_bucket", "QUARANTINE")
                .id("correlation_id", stringField(*companion, "recall_id"));
            requireSameInstant(echo, "occurred_at", instantField(*companion, "occurred_at"), kTimestamp);
        } else {
            // The direction decides the correlation as well as the buckets: a hold carries the
            // correlation id from the manifest, a release the id of the command that released it.
            if (effect->holds) {
                provenance.text("movement_type", "TRANSFER_HOLD")
                    .text("from_bucket", "AVAILABLE")
                    .text("to_bucket", "ON_HOLD")
                    .id("correlation_id", stringField(payload, "correlation_id"));
            } else {
                provenance.text("movement_type", "TRANSFER_HOLD_RELEASE")
                    .text("from_bucket", "ON_HOLD")
                    .text("to_bucket", "AVAILABLE")
                    .id("correlation_id", commandId);
            }
            // The expected time is taken from the application's effect, so a movement found in the
            // manifest must also be present there.
            const Json* applied = appliedEffect(id);
            if (applied == nullptr) throw StateError("Unknown source command movement");
            requireSameInstant(echo, "occurred_at", instantField(*applied, "occurred_at"), kTimestamp);
        }
    } else {
        const bool recall = type == "BATCH_RECALL";
        const std::string refusal = "Source Recall echo differs";
        // A recall and its line come from the same companion and differ in the key that names
        // them, recall_id or line_id.
        const auto [companion, effect] = companionOf(recall ? "recall_id" : "line_id", id, refusal);
        const Json& row = lot(effect->sourceLotId);
        // Supplies the manufacturing batch that the recall has to name, since the lot is tied to
        // it through its stock.
        const Json& stock = soleWithId(stocks, stringField(row, "branch_batch_stock_id"), refusal);
        const EchoFields fields(echo, refusal);
        // Two different movements are involved: the recall names the transfer effect's movement as
        // its trigger, while the line names the companion's movement, the one that put the
        // quantity into quarantine.
        if (recall) {
            fields.id("pharmacy_id", scope_.pharmacyId())
                .id("manufacturing_batch_id", stringField(stock, "manufacturing_batch_id"))
                .id("origin_recall_id", stringField(companion, "origin_recall_id"))
                .id("trigger_movement_id", effect->movementId)
                .text("issuance_kind", "SYSTEM")
                .text("status", "ACTIVE");
        } else {
            fields.id("batch_recall_id", stringField(companion, "recall_id"))
                .id("inventory_lot_id", effect->sourceLotId)
                .id("branch_id", scope_.branchId())
                .id("quarantine_movement_id", stringField(companion, "movement_id"))
                .quantity("quarantined_quantity", effect->quantity);
        }
    }
    // A stale echo has passed its checks by now and is accepted without being projected, so it
    // cannot replace the newer installed row.
    if (!stale) putNewerProjection(change, transaction);
}

}  // namespace tovera
