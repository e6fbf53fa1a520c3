/*
 * Applies a cloud transfer command (hold, cancel or release) to the Main's local stock once and
 * returns the stored local result. A delivery waits for its turn, is checked against its manifest,
 * and returns the earlier result if one was committed. Otherwise the transfer is fetched, the
 * application's ids and times are frozen in a table, and a writer commits the bucket effects with
 * a local document. Freshness and the stock decision are checked inside that commit, against the
 * snapshot of the same transaction. Frozen rows and stored results share one actor key, and later
 * commands read the earlier results to learn which releases are still pending.
 */
#include "main_runtime/transfers/transfer_command_owner.h"

#include <algorithm>

#include "main_runtime/receiving/echo_fields.h"
#include "main_runtime/sales/fefo.h"
#include "main_runtime/sales/local_catalogue.h"
#include "main_runtime/sales/lot_reader.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/main_clock.h"
#include "main_runtime/write/main_execution_authority.h"
#include "main_runtime/write/main_transaction.h"
#include "main_runtime/write/write_failures.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"

namespace tovera {
namespace {

// Key under which results are recovered and frozen intents are stored. Rows written under another
// value would no longer be found, so a repeated command would look new.
constexpr std::string_view kActor = "MAIN_TRANSFER_COMMAND";

// These words go into the stored document. The empty text is reached only by a value outside the
// three enumerators.
const char* actionName(TransferCommandAction action) {
    switch (action) {
    case TransferCommandAction::hold: return "HOLD";
    case TransferCommandAction::cancel: return "CANCEL";
    case TransferCommandAction::release: return "RELEASE";
    }
    return "";
}

// Both no row and several rows are refused, with the caller's text, so callers may treat the
// returned record as the one match.
Json soleRecord(const SaleCatalogueSnapshot& snapshot, std::string_view kind, const std::string& id,
                std::string_view refusal) {
    std::vector<Json> rows = snapshot.recordsById(kind, {id});
    if (rows.size() != 1) throw StateError(std::string(refusal));
    return std::move(rows.front());
}

// The application's effect object of that movement, when there is one.
const Json* appliedEffect(const Json& application, const std::string& movementId) {
    for (const Json& effect : objectListField(application, "effects")) {
        if (memberIs(effect, "movement_id", movementId)) return &effect;
    }
    // Null means that the application has no effect for this movement; callers treat that the same
    // as an effect without a companion.
    return nullptr;
}

// The sequence is stored as text and parsed here. With no metadata row it reads as 0, so local
// operations with a positive sequence all count as not yet incorporated.
ProtocolInt64 incorporatedSequence(SqliteConnection& db) {
    auto row = db.prepare("SELECT incorporated_sequence FROM main_metadata WHERE id=1");
    return ProtocolInt64::parse(row.step() ? row.text(0) : std::string("0"));
}

}  // namespace

// scope_ reads from services_ and not from the parameter, which has been moved from by then. This
// relies on services_ being declared before scope_ in the class, because members are initialised
// in declaration order.
MainTransferCommandOwner::MainTransferCommandOwner(Services services)
    : services_(std::move(services)), scope_(services_.storage.scope()) {}

// Parses the command's payload and ties it to its envelope, throwing on a mismatch. The other
// methods go through here, so none of them works from an unchecked manifest.
TransferCommandManifest MainTransferCommandOwner::manifest(const RemoteRequiredWork& work) const {
    const Json raw = scopedCommandObject(work, scope_, "TRANSFER_HOLD", "STOCK_TRANSFER",
                                         "Original scoped transfer command required");
    const Json& payload = raw.at("payload");
    TransferCommandManifest manifest(payload);
    const bool hold = manifest.action() == TransferCommandAction::hold;
    // The envelope must name the same transfer as the payload. A hold has to be payload version 1,
    // while a cancel or release needs 2 or more, so a version 1 release is refused as malformed.
    if (!memberIsSameId(raw, "aggregate_id", manifest.transferId()) ||
        (hold ? work.payloadVersion() != 1 : work.payloadVersion() < 2)) {
        throw FormatException("Transfer command aggregate/version differs");
    }
    return manifest;
}

// Answers whether this command already has a committed local result. False means none is stored; a
// result stored under the same id for a different command identity throws instead of being reused.
QCoro::Task<bool> MainTransferCommandOwner::prepared(RemoteRequiredWork work) const {
    // Called for its checks alone; the parsed manifest is dropped.
    manifest(work);
    const std::optional<StoredLocalResult> stored = co_await services_.storage.recover(std::string(kActor), work.id());
    if (!stored) co_return false;
    if (!memberIs(syncObject(stored->resultJson()), "command_identity", work.identityText())) {
        throw RequestIntentConflict();
    }
    co_return true;
}

// The turn is a local of this coroutine, so it is held until applyNow has finished, across all its
// suspensions. Otherwise two deliveries could interleave between the recovery lookup, the freeze
// and the commit. The arguments are taken by value because the caller's objects may be gone after
// the first suspension.
QCoro::Task<std::optional<StoredLocalResult>> MainTransferCommandOwner::apply(RemoteRequiredWork work,
                                                                              FullSyncTechnicalPermit permit) {
    const OwnerQueue::Turn turn = co_await queue_.next();
    co_return co_await applyNow(std::move(work), std::move(permit));
}

// Runs the steps in a fixed order: recover, read receipts, fetch, freeze, commit. The earlier
// steps only gather input; the binding checks are made in write, inside the commit.
QCoro::Task<std::optional<StoredLocalResult>> MainTransferCommandOwner::applyNow(RemoteRequiredWork work,
                                                                                 FullSyncTechnicalPermit permit) {
    MainStorage& storage = services_.storage;
    const TransferCommandManifest commandManifest = manifest(work);
    // Recovery comes before the state checks, so a redelivery after a commit gets its stored
    // result back even if the command has since been acknowledged.
    if (co_await prepared(work)) co_return co_await storage.recover(std::string(kActor), work.id());
    // Acknowledged, but with no local result under this actor: nothing is written and the caller
    // receives an empty optional.
    if (work.state() == "ACKNOWLEDGED") co_return std::nullopt;
    // freeze dereferences the retry count, so a command without one has to stop here.
    if (!work.retryCount()) throw StateError("Full original transfer command required");
    // Collects the operation ids of this transfer's local commands whose cloud receipt says
    // APPLIED. The transfer id is captured by value, since the lambda is handed to the storage to
    // run.
    auto lookup = [transferId = commandManifest.transferId()](StorageTransaction& transaction) {
        auto rows = transaction.connection().prepare(
            "SELECT r.operation_id,r.result_json FROM local_requests r JOIN local_cloud_receipts c "
            "ON c.operation_id=r.operation_id AND c.status='APPLIED' WHERE r.actor_key=?");
        rows.bindText(1, kActor);
        std::set<std::string> applied;
        while (rows.step()) {
            if (memberIs(syncObject(rows.text(1)), "transfer_id", transferId)) applied.insert(rows.text(0));
        }
        return applied;
    };
    // Read before the fetch on purpose of order: a receipt present now belongs to an operation the
    // cloud had applied before the detail was requested. If the set were read afterwards, a
    // receipt arriving in between could exclude a release that the fetched remaining quantity does
    // not yet reflect.
    const std::set<std::string> applied = co_await storage.serialized(std::move(lookup));
    const StockTransferDetail detail = co_await services_.fetch(commandManifest.transferId());
    // Freezing is a serialized step of its own ahead of the commit. If the commit then fails, the
    // next pass with the same retry count finds the row and reuses its ids and times.
    auto freezing = [this, work, commandManifest](StorageTransaction& transaction) {
        return freeze(transaction, work, commandManifest);
    };
    const Frozen frozen = co_await storage.serialized(std::move(freezing));
    MainCommitIntent intent{work.id(), std::string(kActor), frozen.operationId,
                            SupportedOperation::parse("MAIN_COMMAND_APPLICATION", "1"),
                            Json{{"command_identity", work.identityText()}, {"application", frozen.application}}};
    // The body owns copies of everything it needs, including the receipts as they stood before the
    // fetch; re-reading them here would no longer match the fetched detail.
    auto body = [this, work, permit, commandManifest, detail, application = frozen.application,
                 applied](const MainTransaction& transaction) {
        return write(transaction, work, permit, commandManifest, detail, application, applied);
    };
    BranchWriter writer(storage);
    co_return co_await writer.commit(std::move(intent), std::move(body), permit);
}

// Returns the application for this retry count, creating and storing it on first use. There is one
// row per attempt: retry 0 keeps its ids and times however often it is run, while retry 1 gets new
// ones.
MainTransferCommandOwner::Frozen MainTransferCommandOwner::freeze(const StorageTransaction& transaction,
                                                                  const RemoteRequiredWork& work,
                                                                  const TransferCommandManifest& manifest) const {
    SqliteConnection& db = transaction.connection();
    const int retry = *work.retryCount();
    auto rows = db.prepare(
        "SELECT retry_count,operation_id,command_identity,raw_application FROM local_main_command_intents "
        "WHERE actor_key=? AND command_id=?");
    rows.bindText(1, kActor).bindText(2, work.id());
    while (rows.step()) {
        // The identity is compared before the retry count, so a row of another attempt can also
        // reveal that the command id was reused for different content.
        if (rows.text(2) != work.identityText()) throw RequestIntentConflict();
        // Returned exactly as stored, without asking for the time or new ids.
        if (rows.int64(0) == retry) return Frozen{rows.text(1), syncObject(rows.text(3))};
    }
    // One clock reading serves the application, its effects and their companions, so these
    // instants are equal.
    const ProtocolInstant now = services_.clock->now();
    const SaleCatalogueSnapshot snapshot = LocalSaleCatalogue(services_.storage).snapshotInTransaction(transaction);
    Json effects = Json::array();
    for (const TransferCommandEffect& effect : manifest.effects()) {
        Json object{{"movement_id", effect.movementId}, {"occurred_at", now.text()}};
        // Stock leaving a hold while its batch is under recall needs a companion movement. Holds
        // get none.
        if (!effect.holds) {
            // roots sorts by effective time, so the companion names the earliest active recall.
            // decision looks it up again and compares the id.
            const std::vector<Json> found = roots(snapshot, effect.sourceLotId);
            if (!found.empty()) {
                object["recall_companion"] = Json{{"recall_id", services_.newId()},
                                                  {"line_id", services_.newId()},
                                                  {"movement_id", services_.newId()},
                                                  {"origin_recall_id", stringField(found.front(), "id")},
                                                  {"quantity", effect.quantity.toWire()},
                                                  {"occurred_at", now.text()}};
            }
        }
        effects.push_back(std::move(object));
    }
    const Json application{{"command_id", work.id()},
                           {"payload_version", work.payloadVersion()},
                           {"payload_hash", work.payloadHash()},
                           {"expected_retry_count", retry},
                           {"applied_at", now.text()},
                           {"effects", effects}};
    // The operation id is frozen along with the application, so a repeated commit of the same
    // attempt carries the same one.
    Frozen frozen{services_.newId(), application};
    db.prepare(
          "INSERT INTO local_main_command_intents(actor_key,command_id,retry_count,operation_id,command_identity,"
          "raw_application) VALUES(?,?,?,?,?,?)")
        .bindText(1, kActor)
        .bindText(2, work.id())
        .bindInt64(3, retry)
        .bindText(4, frozen.operationId)
        .bindText(5, work.identityText())
        .bindText(6, WireJson::javascript(application))
        .run();
    return frozen;
}

// Body of the commit. Both check steps run before the first effect is added, and any refusal
// leaves by exception. The projection pairs the application with the local document.
CommitProjection MainTransferCommandOwner::write(const MainTransaction& transaction, const RemoteRequiredWork& work,
                                                 const FullSyncTechnicalPermit& permit,
                                                 const TransferCommandManifest& manifest,
                                                 const StockTransferDetail& detail, const Json& application,
                                                 const std::set<std::string>& applied) const {
    // The frozen application must belong to the attempt being delivered. A delivery without a
    // retry count never compares equal and is refused too.
    if (attemptField(application, "expected_retry_count") != work.retryCount()) {
        throw StateError("Uncommitted transfer application attempt differs from current delivery");
    }
    fresh(transaction.connection(), work, permit, instantField(application, "applied_at"));
    decision(transaction.storage(), manifest, detail, application, applied);
    const Quantity zero = Quantity::fromUnits(0);
    for (const TransferCommandEffect& effect : manifest.effects()) {
        // Holds add to the held amount and releases or cancellations subtract from it. Releasing 5
        // from a recalled lot gives a hold change of -5 under the effect's movement, then 5 in the
        // last amount under the companion's own movement id.
        const Quantity hold = effect.holds ? effect.quantity : Quantity::fromUnits(-effect.quantity.units());
        transaction.addBucketEffect(hold, effect.movementId, effect.sourceLotId, zero);
        const Json* effectObject = appliedEffect(application, effect.movementId);
        const Json* companion = effectObject != nullptr ? givenMember(*effectObject, "recall_companion") : nullptr;
        if (companion != nullptr && companion->is_object()) {
            transaction.addBucketEffect(zero, uuidField(*companion, "movement_id"), effect.sourceLotId, effect.quantity);
        }
    }
    // Later commands depend on these member names in stored results: prepared reads
    // command_identity, the receipt lookup transfer_id, and pendingReleases both transfer_id and
    // manifest.
    const Json document{{"command_id", work.id()},
                        {"transfer_id", manifest.transferId()},
                        {"destination_branch_id", detail.destinationBranchId()},
                        {"action", actionName(manifest.action())},
                        {"command_identity", work.identityText()},
                        {"manifest", manifest.toJson()},
                        {"application", application},
                        {"local_state", "APPLIED_PENDING_UPLOAD"}};
    transaction.putDocument("TRANSFER_COMMAND_LOCAL_APPLICATION", work.id(), WireJson::javascript(document));
    return CommitProjection{application, document};
}

// Checks that the command may still be applied at this moment: no blocking gate, a valid permit, a
// pending attempt, and a frozen instant inside the command's lifetime.
void MainTransferCommandOwner::fresh(SqliteConnection& db, const RemoteRequiredWork& work,
                                     const FullSyncTechnicalPermit& permit, const ProtocolInstant& instant) const {
    // One gate of any other name blocks the command. LEASE and FULL_SYNC do not block it here.
    auto gates = db.prepare("SELECT 1 FROM local_business_gates WHERE name NOT IN ('LEASE','FULL_SYNC')");
    if (gates.step()) throw BranchBusinessBlocked();
    services_.authority.verifyTechnicalCommand(db, permit, instant);
    if (!isOneOf(work.state(), {"PENDING", "SENT"}) || !work.retryCount()) {
        throw StateError("Transfer command needs its original pending attempt");
    }
    const Json raw = syncObject(work.rawText());
    const ProtocolInstant created = responseInstantField(raw, "created_at");
    // A command without an expiry has no upper limit beyond the current time.
    const std::optional<ProtocolInstant> expires = optionalOf(raw, "expires_at", responseInstantField);
    // Read again because the frozen instant may come from an earlier pass. It must not lie in the
    // future, which also refuses a clock that has since been set back.
    const ProtocolInstant now = services_.clock->now();
    // The start is inclusive and the end exclusive. Created at 10:00 and applied at 10:00 passes;
    // with an expiry of 10:07 the commit is refused once the clock shows 10:07, even if the frozen
    // instant is 10:05.
    const bool within = created.compareTo(instant) <= 0 && instant.compareTo(now) <= 0 &&
                        (!expires || (expires->compareTo(now) > 0 && expires->compareTo(instant) > 0));
    if (!within) throw StateError("Fresh transfer command is outside its original interval");
}

// Finds the recalls that bear on a lot by going from lot to branch stock to manufacturing batch,
// then keeping this pharmacy's active, human-issued recalls of that batch, earliest first. An
// empty list means no recall applies; a missing lot or stock throws.
std::vector<Json> MainTransferCommandOwner::roots(const SaleCatalogueSnapshot& snapshot,
                                                  const std::string& lotId) const {
    const StateError missing("Original source lot snapshot differs or is recalled");
    const Json lot = soleRecord(snapshot, "inventory.inventory_lots", lotId, missing.message());
    const Json stock = soleRecord(snapshot, "inventory.branch_batch_stocks", stringField(lot, "branch_batch_stock_id"),
                                  missing.message());
    std::vector<Json> found;
    for (Json& recall : snapshot.records("inventory.batch_recalls")) {
        if (memberIs(recall, "manufacturing_batch_id", stringField(stock, "manufacturing_batch_id")) &&
            memberIs(recall, "pharmacy_id", scope_.pharmacyId()) && memberIs(recall, "status", "ACTIVE") &&
            memberIs(recall, "issuance_kind", "HUMAN")) {
            found.push_back(std::move(recall));
        }
    }
    // The sort is stable, so recalls with the same effective time keep their snapshot order.
    // Callers take the first one, and freeze and decision must arrive at the same choice.
    std::stable_sort(found.begin(), found.end(), [](const Json& left, const Json& right) {
        return responseInstantField(left, "effective_at").compareTo(responseInstantField(right, "effective_at")) < 0;
    });
    return found;
}

// Sums, by allocation, the units taken off hold by this Main's earlier commands that the fetched
// transfer may not show yet. Cancellations count as well as releases, since neither has holding
// effects.
std::map<std::string, BigInteger> MainTransferCommandOwner::pendingReleases(SqliteConnection& db,
                                                                            const std::string& transferId,
                                                                            const std::set<std::string>& applied) const {
    const ProtocolInt64 incorporated = incorporatedSequence(db);
    auto rows = db.prepare(
        "SELECT r.result_json,r.operation_id,o.local_sequence FROM local_requests r JOIN local_outbox o "
        "ON o.operation_id=r.operation_id WHERE r.actor_key=?");
    rows.bindText(1, kActor);
    std::map<std::string, BigInteger> released;
    while (rows.step()) {
        // An operation that is incorporated or has an applied receipt is skipped, or its quantity
        // would be deducted twice. With incorporated sequence 40, an operation at 40 is skipped
        // and one at 41 counts unless it has a receipt.
        if (ProtocolInt64::parse(rows.text(2)).compareTo(incorporated) <= 0 || applied.contains(rows.text(1))) continue;
        const Json result = syncObject(rows.text(0));
        if (!memberIs(result, "transfer_id", transferId)) continue;
        const TransferCommandManifest earlier(objectField(result, "manifest"));
        for (const TransferCommandEffect& effect : earlier.effects()) {
            // A new map entry starts at zero, so several releases of one allocation add up.
            if (!effect.holds) released[effect.allocationId] += effect.quantity.units();
        }
    }
    return released;
}

// Proves that a cancellation undoes the very hold it names, by rebuilding that hold from the
// locally kept work and comparing version, hash and allocations.
void MainTransferCommandOwner::checkCancellation(SqliteConnection& db, const TransferCommandManifest& manifest,
                                                 const Json& application) const {
    const Json payload = manifest.toJson();
    const std::string original = stringField(payload, "original_operation_id");
    auto committed = db.prepare("SELECT 1 FROM local_requests WHERE actor_key=? AND request_id=?");
    committed.bindText(1, kActor).bindText(2, original);
    // The payload does not report the hold as applied centrally, yet it was committed here. A
    // cancellation without effects would leave that local hold standing, so it is refused.
    if (!memberIsTrue(payload, "central_hold_applied") && committed.step()) {
        throw UnsupportedError("Resolve original unacknowledged local Hold before zero-effect cancellation");
    }
    auto latest = db.prepare("SELECT raw_latest FROM local_required_work WHERE kind='command' AND work_id=?");
    latest.bindText(1, original);
    if (!latest.step()) throw UnsupportedError("Original cancellation command evidence unavailable");
    const RemoteRequiredWork cancelled = RemoteRequiredWork::command(latest.text(0), scope_, true);
    // The original passes through the same manifest checks, which fixes a hold at version 1. The
    // cancellation's application must therefore have version 2.
    const TransferCommandManifest held = this->manifest(cancelled);
    if (held.action() != TransferCommandAction::hold ||
        cancelled.payloadHash() != stringField(payload, "original_payload_hash") ||
        attemptField(application, "payload_version") != cancelled.payloadVersion() + 1) {
        throw StateError("Cancellation original version/hash differs");
    }
    // Works on a copy. The two release members exist for the cancellation alone, so they are
    // removed before the allocations are compared with those of the hold.
    Json allocations = listField(payload, "allocations");
    for (Json& allocation : allocations) {
        allocation.erase("release_id");
        allocation.erase("release_movement_id");
    }
    if (WireJson::canonical(allocations) != WireJson::canonical(listField(held.toJson(), "allocations"))) {
        throw StateError("Cancellation changes original allocations");
    }
}

// Decides whether the command fits the fetched transfer and the local stock. It writes nothing and
// reports refusals by throwing. Transfer-wide conditions come first, then each effect is checked
// against its lot, line and product, and for a hold the line totals come last.
void MainTransferCommandOwner::decision(const StorageTransaction& transaction, const TransferCommandManifest& manifest,
                                        const StockTransferDetail& detail, const Json& application,
                                        const std::set<std::string>& applied) const {
    SqliteConnection& db = transaction.connection();
    if (detail.id() != manifest.transferId() || !sameIdText(detail.sourceBranchId(), scope_.branchId()) ||
        detail.status() != "PENDING_TERMINAL_APPLY") {
        throw StateError("Original pending source transfer decision required");
    }
    const SaleCatalogueSnapshot snapshot = LocalSaleCatalogue(services_.storage).snapshotInTransaction(transaction);
    // An absent local transfer passes, and so does an equal version. With version 7 installed, a
    // fetched version 6 is stale and refused.
    for (const Json& installed : snapshot.recordsById("inventory.stock_transfers", {detail.id()})) {
        if (int64Field(installed, "row_version").compareTo(int64Field(detail.toJson(), "row_version")) > 0) {
            throw StateError("Transfer decision is older than installed evidence");
        }
    }
    const std::map<std::string, BigInteger> released = pendingReleases(db, detail.id(), applied);
    if (manifest.action() == TransferCommandAction::cancel) checkCancellation(db, manifest, application);

    // From here on a cancellation follows the same path as a release; it differs only in the extra
    // check above.
    const bool holding = manifest.action() == TransferCommandAction::hold;
    const std::string ancestry = "Transfer source product/batch ancestry differs";
    const std::string lotDiffers = "Original source lot snapshot differs or is recalled";
    const std::string remainder = "Original release/cancellation remainder differs";
    const MainSaleLots lots(services_.storage);
    // Both maps run across the effects, because several effects may draw on one lot or fill one
    // line. Checking them singly would let their sum pass the limit.
    std::map<std::string, BigInteger> net;
    std::map<std::string, BigInteger> lineHolds;
    for (const TransferCommandEffect& effect : manifest.effects()) {
        const Json lot = soleRecord(snapshot, "inventory.inventory_lots", effect.sourceLotId, lotDiffers);
        const Json stock =
            soleRecord(snapshot, "inventory.branch_batch_stocks", stringField(lot, "branch_batch_stock_id"), lotDiffers);
        const std::string stockId = uuidField(stock, "id");
        const std::vector<FefoLot> stockLots = lots.loadFrom(transaction, lots.rows(transaction, {stockId}), stockId);
        const auto fefo = std::find_if(stockLots.begin(), stockLots.end(),
                                       [&](const FefoLot& candidate) { return sameIdText(candidate.lotId(), effect.sourceLotId); });
        if (fefo == stockLots.end()) throw StateError(lotDiffers);
        const BigInteger working = transaction.workingQuantity(effect.sourceLotId).units();

        // A hold's allocation comes from the command itself, as the terms to verify. For a release
        // or cancellation the fetched transfer supplies it, so the remaining quantity is the
        // cloud's figure.
        const Json allocation = holding ? parseJsonText(effect.rawText)
                                        : soleWithId(detail.allocations(), effect.allocationId, remainder);
        const Json& line = soleWithId(detail.lines(), stringField(allocation, "transfer_line_id"),
                                  holding ? "Hold allocations must exactly cover approved transfer lines" : remainder);
        if (holding) {
            // The hold must have been planned on the lot as it is now. Cost is compared in units
            // and not as text, and an absent expiry member equals an explicit null.
            const bool same = fefo->sellable() &&
                              Money(stringField(allocation, "unit_cost")).units() == fefo->cost().units() &&
                              WireJson::canonical(textOrNull(fefo->expiry())) ==
                                  WireJson::canonical(memberOrNull(allocation, "effective_expiry_date")) &&
                              WireJson::canonical(memberOrNull(lot, "expiry_precision")) ==
                                  WireJson::canonical(memberOrNull(allocation, "expiry_precision")) &&
                              WireJson::canonical(memberOrNull(lot, "original_expiry_value")) ==
                                  WireJson::canonical(memberOrNull(allocation, "original_expiry_value"));
            if (!same) throw StateError(lotDiffers);
            lineHolds[stringField(line, "id")] += effect.quantity.units();
        } else {
            // Releases the cloud's figure may not include yet are set against it. With 10
            // remaining and 4 pending, releasing 6 passes, while 7 gives 11 and is refused.
            const auto earlier = released.find(effect.allocationId);
            const BigInteger pending = earlier == released.end() ? BigInteger(0) : earlier->second;
            if (!memberIsSameId(allocation, "source_inventory_lot_id", effect.sourceLotId) ||
                !memberIsSameId(allocation, "hold_movement_id", effect.holdMovementId) ||
                effect.quantity.units() + pending > Quantity(stringField(allocation, "remaining_quantity")).units()) {
                throw StateError(remainder);
            }
        }

        const Json batch =
            soleRecord(snapshot, "catalog.manufacturing_batches", stringField(stock, "manufacturing_batch_id"), ancestry);
        // A line names either the pharmacy's own product or a shared one. An own product must
        // carry no shared product_id, and exactly one catalogue entry has to match.
        const bool own = !isAbsentOrNull(line, "pharmacy_product_id");
        std::vector<const Json*> products;
        // Kept in a local for the whole step because products holds pointers into it.
        const std::vector<Json> pharmacyProducts = snapshot.records("catalog.pharmacy_products");
        for (const Json& product : pharmacyProducts) {
            if (!memberIsSameId(product, "pharmacy_id", scope_.pharmacyId())) continue;
            const bool matches = own ? memberIs(product, "id", stringField(line, "pharmacy_product_id")) &&
                                           isAbsentOrNull(product, "product_id")
                                     : memberIs(product, "product_id", stringField(line, "product_id"));
            if (matches) products.push_back(&product);
        }
        if (products.size() != 1) throw StateError(ancestry);
        const Json& product = *products.front();
        // Checkpoint batches carry no status (their dataset has no such field); only a stated one can refuse.
        const bool activeBatch = isAbsentOrNull(batch, "status") || memberIs(batch, "status", "ACTIVE");
        // The active status of product and batch matters only when stock is being held. A release
        // or cancellation must still work after either was deactivated, or the stock would stay on
        // hold.
        const bool related =
            (!holding || (memberIs(product, "status", "ACTIVE") && activeBatch)) &&
            (own ? memberIs(batch, "pharmacy_product_id", stringField(line, "pharmacy_product_id")) &&
                       memberIsSameId(batch, "local_pharmacy_id", scope_.pharmacyId())
                 : memberIs(batch, "product_id", stringField(line, "product_id"))) &&
            (isAbsentOrNull(line, "requested_batch_id") ||
             memberIs(line, "requested_batch_id", stringField(batch, "id")));
        if (!related) throw StateError(ancestry);
        if (!snapshot.initialized(uuidField(product, "id"))) throw StateError("Transfer source item is uninitialized");

        // A reference into the map, so the sum carries over to later effects on the same lot.
        BigInteger& lotNet = net[effect.sourceLotId];
        lotNet += holding ? effect.quantity.units() : BigInteger(-effect.quantity.units());
        // The stored hold does not yet contain this command, since write adds its effects after
        // this check. With 20 working, 5 held and 3 quarantined, two holds of 6 reach 5+12+3=20
        // and pass; one more unit is refused. A negative result means releasing more than is held.
        const BigInteger held = fefo->onHold().units() + lotNet;
        if (held < 0 || held + fefo->quarantine().units() > working) {
            throw StateError("Transfer command exceeds current available/Hold stock");
        }
        if (!holding) {
            // Recalls are looked up again at commit time, as one may have started or ended since
            // the freeze. The companion must be absent without a recall and otherwise name the
            // earliest one. A mismatch persists for this retry count, because its frozen row is
            // reused.
            const std::vector<Json> found = roots(snapshot, effect.sourceLotId);
            const Json* appliedObject = appliedEffect(application, effect.movementId);
            const Json* companion = appliedObject != nullptr ? givenMember(*appliedObject, "recall_companion") : nullptr;
            const bool kept = found.empty() ? companion == nullptr
                                            : companion != nullptr &&
                                                  memberIs(*companion, "origin_recall_id", stringField(found.front(), "id"));
            if (!kept) {
                throw StateError("Original Recall companion changed; frozen transfer application cannot be rewritten");
            }
        }
    }
    if (holding) {
        // Equal counts mean that no approved line lacks a hold; the loop then requires exact
        // totals. An approved 10 is covered by 6 and 4 from two lots, but not by 6 and 3.
        bool covered = lineHolds.size() == detail.lines().size();
        for (const Json& line : detail.lines()) {
            const auto total = lineHolds.find(stringField(line, "id"));
            // The end test has to stay ahead of the comparison, which dereferences the iterator.
            covered = covered && total != lineHolds.end() &&
                      total->second == Quantity(stringField(line, "approved_base_quantity")).units();
        }
        if (!covered) throw StateError("Hold allocations must exactly cover approved transfer lines");
    }
}

}  // namespace tovera
