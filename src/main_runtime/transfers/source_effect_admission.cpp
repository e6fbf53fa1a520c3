/*
 * Checks whether a source effect may be applied, throwing on refusal instead of returning a
 * verdict. One step judges the circumstances: open gates, the state of the work, the reconciling
 * run and the business day. The other judges the evidence: the transfer's dispatch, what was
 * received from the lot, what earlier effects already claimed and what the lot still holds. This
 * code issues no writes of its own, so its answer holds only while the caller's transaction keeps
 * the rows it read from changing.
 */
#include "main_runtime/transfers/source_effect_admission.h"

#include <algorithm>
#include <map>

#include "main_runtime/sales/lot_reader.h"
#include "main_runtime/sales/sale_catalogue.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/write/business_gates.h"
#include "main_runtime/write/full_sync_store.h"
#include "main_runtime/write/write_failures.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/sync/required_work.h"
#include "protocol/sync/source_effect.h"
#include "protocol/transfers/stock_transfer.h"

namespace tovera {

namespace {

// Both ids have to match, so a row of another branch of the same pharmacy does not count.
bool ofBranch(const Json& row, const MainStoreScope& scope) {
    return memberIs(row, "pharmacy_id", scope.pharmacyId()) && memberIs(row, "branch_id", scope.branchId());
}

// The effect is another claim on the same transfer's allocations of the same lot.
bool sameAllocation(const SourceEffectPayload& claim, const SourceEffectPayload& payload) {
    return claim.transferId() == payload.transferId() && claim.lotId() == payload.lotId();
}

}  // namespace

// The opening's interval starts at its opened_at and ends just before the branch's next opening,
// or at `now` if there is none. With openings at 08:00 and 20:00 and a payload naming the first, a
// movement at 08:00 or 19:59 passes, while one at 20:00 belongs to the second opening and is
// refused.
void verifySourceEffectExecution(SqliteConnection& db, const SaleCatalogueSnapshot& snapshot,
                                 const MainExecutionAuthority& authority, const FullSyncTechnicalPermit& permit,
                                 const SourceEffectPayload& payload, const ProtocolInstant& now) {
    authority.verifyTechnicalCommand(db, permit, now);
    if (!payload.openingId()) {
        throw StateError(
            "Source delta needs its original recorded opening; legacy effects require incorporated baseline");
    }
    const MainStoreScope& scope = snapshot.scope();
    const std::vector<Json> openings = snapshot.records("inventory.business_day_openings");
    // These pointers refer to elements of `openings`, which therefore has to stay unchanged and
    // alive until the last use of `recorded`.
    std::vector<const Json*> recorded;
    for (const Json& row : openings) {
        if (memberIs(row, "id", *payload.openingId()) && ofBranch(row, scope) &&
            memberIs(row, "business_date", payload.date())) {
            recorded.push_back(&row);
        }
    }
    // No match and several matches are refused alike, because either way there is no single
    // opening time to measure from.
    if (recorded.size() != 1) throw StateError("Original source recorded-day evidence missing");

    const ProtocolInstant openedAt = responseInstantField(*recorded.front(), "opened_at");
    const ProtocolInstant& occurredAt = payload.occurredAt();
    // Both ends are inclusive: a movement at the very moment of opening counts, and so does one
    // stamped exactly `now`.
    bool inInterval = occurredAt.compareTo(openedAt) >= 0 && occurredAt.compareTo(now) <= 0;
    // This pass does not filter by business date, so a later opening under another date also ends
    // the interval. The recorded opening cannot exclude itself, since it is not later than its own
    // time.
    for (const Json& row : openings) {
        if (!inInterval) break;
        if (!ofBranch(row, scope)) continue;
        const ProtocolInstant other = responseInstantField(row, "opened_at");
        inInterval = !(other.compareTo(openedAt) > 0 && other.compareTo(occurredAt) <= 0);
    }
    if (!inInterval) throw StateError("Source movement differs from durable opening interval");
}

SourceEffectAdmission::SourceEffectAdmission(MainStorage& storage, MainExecutionAuthority authority,
                                             std::string sessionId)
    : storage_(storage), authority_(std::move(authority)), sessionId_(std::move(sessionId)) {}

void SourceEffectAdmission::admit(SqliteConnection& db, const SaleCatalogueSnapshot& snapshot,
                                  const RemoteRequiredWork& work, const FullSyncTechnicalPermit& permit,
                                  const SourceEffectPayload& payload, const ProtocolInstant& now) const {
    // FULL_SYNC has to be let through here because requireReconcilingRun demands that this very
    // gate be held by the permit's run. A gate of any name other than these two blocks the effect.
    for (const BusinessGate& gate : businessGates(db)) {
        if (gate.name != "LEASE" && gate.name != "FULL_SYNC") throw BranchBusinessBlocked();
    }
    // A movement stamped exactly `now` passes; one from the future does not. A work item without a
    // retry count is refused even while it is pending.
    if (work.state() != "PENDING" || !work.retryCount() || now.compareTo(payload.occurredAt()) < 0) {
        throw StateError("Pending source effect and actual application time required");
    }
    requireReconcilingRun(db, permit);
    verifySourceEffectExecution(db, snapshot, authority_, permit, payload, now);
}

// Ties the permit to the stored run from several sides: the gate's owner, the attempt, the stage,
// the run's state and the session. A permit from an earlier attempt fails on the attempt even if
// the run id is the same. The tests of `entry` and `entry->run` come before their uses, so a
// missing entry or run ends as a refusal.
void SourceEffectAdmission::requireReconcilingRun(SqliteConnection& db, const FullSyncTechnicalPermit& permit) const {
    const std::optional<FullSyncEntry> entry = FullSyncStore::entryInTransaction(db, permit.fullSyncRunId);
    const bool reconciling = gateOwner(db, "FULL_SYNC") == permit.fullSyncRunId && entry &&
                             entry->attempt == permit.fullSyncRetryCount && entry->stage == "APPLYING" &&
                             entry->run && entry->run->state() == "RECONCILING" &&
                             entry->context.sessionId() == sessionId_ && permit.sessionId == sessionId_;
    if (!reconciling) throw BranchBusinessBlocked();
}

void SourceEffectAdmission::decide(const StorageTransaction& transaction, const SaleCatalogueSnapshot& snapshot,
                                   const StockTransferDetail& transfer, const SourceEffectPayload& payload) const {
    const Json detail = transfer.toJson();
    // Status alone is not enough: the transfer must also carry a dispatch time, and its source
    // must be the snapshot's branch.
    const bool dispatched = transfer.id() == payload.transferId() &&
                            transfer.sourceBranchId() == snapshot.scope().branchId() &&
                            isOneOf(transfer.status(), {"IN_TRANSIT", "PARTIALLY_RECEIVED", "RECEIVED", "CLOSED"}) &&
                            !isAbsentOrNull(detail, "dispatched_at");
    if (!dispatched) throw StateError("Original dispatched source transfer evidence required");
    requireReceivedAllocation(transaction.connection(), snapshot, transfer, payload);
    requireLotStock(transaction, snapshot, payload);
}

// Compares two sums for one lot of one transfer. If its allocations received 6 and 4, 10 is
// allowed. With effect A of 3 both incorporated and applied locally, and effect B of 5, the map
// holds 3 and 5, so a new effect of 2 reaches 10 and passes, while one of 3 makes 11 and is
// refused.
void SourceEffectAdmission::requireReceivedAllocation(SqliteConnection& db, const SaleCatalogueSnapshot& snapshot,
                                                      const StockTransferDetail& transfer,
                                                      const SourceEffectPayload& payload) const {
    bool allocated = false;
    BigInteger allowed = 0;
    for (const Json& allocation : transfer.allocations()) {
        if (!memberIs(allocation, "source_inventory_lot_id", payload.lotId())) continue;
        // Kept apart from the sum, so a lot allocated with nothing received yet is refused for its
        // quantity and not as a missing allocation.
        allocated = true;
        allowed += receiptQuantity(allocation, "received_quantity").units();
    }
    if (!allocated) throw StateError("Original source allocation missing");

    // Per effect id, a later claim replacing an earlier one.
    std::map<std::string, BigInteger> claims;
    auto claim = [&](const SourceEffectPayload& effect) {
        if (sameAllocation(effect, payload)) claims[effect.id()] = effect.quantity().units();
    };
    for (const Json& row : snapshot.records("sync.incorporated_source_effects")) {
        const Json* incorporated = findMember(row, "payload");
        if (incorporated != nullptr && incorporated->is_object()) claim(SourceEffectPayload(*incorporated));
    }
    // The query reads the applications of all transfers; the lambda picks those on this transfer
    // and lot.
    auto applications = db.prepare("SELECT raw_payload FROM local_source_effect_applications");
    while (applications.step()) claim(SourceEffectPayload(syncObject(applications.text(0))));
    // Added last, so the quantity being decided replaces one already recorded under the same
    // effect id instead of being counted on top of it.
    claim(payload);

    BigInteger claimed = 0;
    for (const auto& [id, units] : claims) claimed += units;
    if (claimed > allowed) throw StateError("Source effect exceeds original received allocation evidence");
}

void SourceEffectAdmission::requireLotStock(const StorageTransaction& transaction,
                                            const SaleCatalogueSnapshot& snapshot,
                                            const SourceEffectPayload& payload) const {
    // Built once and thrown for a missing lot row, a lot absent from its stock's sale lots and too
    // small a quantity, so a caller sees the same error for all three.
    const StateError exceeds("Source effect exceeds local physical/Hold stock");
    const std::vector<Json> lotRows = snapshot.recordsById("inventory.inventory_lots", {payload.lotId()});
    if (lotRows.size() != 1) throw exceeds;
    // Sale lots are loaded per stock, so the lot's own row is needed first to learn which stock to
    // load.
    const std::string stockId = stringField(lotRows.front(), "branch_batch_stock_id");
    const MainSaleLots saleLots(storage_);
    const std::vector<FefoLot> lots = saleLots.loadFrom(transaction, MainSaleLots::rows(transaction), stockId);
    const auto lot = std::find_if(lots.begin(), lots.end(),
                                  [&](const FefoLot& candidate) { return candidate.lotId() == payload.lotId(); });
    const BigInteger& quantity = payload.quantity().units();
    // The end test must stay first, as the last test dereferences the iterator. Working stock and
    // hold each have to cover the quantity: with 10 in working stock but 4 on hold, an effect of 5
    // is refused.
    if (lot == lots.end() || transaction.workingQuantity(payload.lotId()).units() < quantity ||
        lot->onHold().units() < quantity) {
        throw exceeds;
    }
}

}  // namespace tovera
