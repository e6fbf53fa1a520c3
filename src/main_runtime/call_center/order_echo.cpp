/*
 * Accepts a feed change about a call-centre request only when it agrees with the decision held
 * locally. The change's entity id leads to the journalled request, its correlation id to the
 * outbox operation; the echo, the operation's payload and the latest priced attempt are then
 * compared member by member. A change that cannot be tied to local records throws
 * UnsupportedFeedOwner; one that is tied but disagrees throws StateError. The projection is
 * written last, so a refused change leaves none behind.
 */
#include "main_runtime/call_center/order_echo.h"

#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/sync/feed_failures.h"
#include "main_runtime/write/feed_transaction.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"
#include "protocol/sync/branch_change.h"
#include "protocol/sync/operation_envelope.h"

namespace tovera {
namespace {

bool sameCanonical(const Json& left, const Json& right) {
    return WireJson::canonical(left) == WireJson::canonical(right);
}

const Json& member(const Json& object, std::string_view key) { return memberOrNull(object, key); }

}  // namespace

void CallCenterOrderEcho::applyFeed(const BranchChange& change, const FeedTransaction& transaction) const {
    const bool shaped = change.entityType() == "CALL_CENTER_ORDER_REQUEST" && change.schemaVersion() == "1" &&
                        change.operation() == "UPSERT" && sameIdText(change.branchId(), scope_.branchId());
    if (!shaped) throw UnsupportedFeedOwner("Unsupported Call Center result scope/shape");
    SqliteConnection& db = transaction.connection();
    const std::optional<CallCenterOrderEntry> found = journal_.entry(db, change.entityId());
    if (!found) throw UnsupportedFeedOwner("Call Center echo has no original local request");
    const CallCenterOrderEntry& entry = *found;

    // The change's correlation id is matched with the operation id in the outbox, which finds the
    // decision as it was queued.
    auto row = db.prepare("SELECT envelope FROM local_outbox WHERE operation_id=?");
    row.bindText(1, change.correlationId());
    if (!row.step()) throw UnsupportedFeedOwner("Call Center echo has no original operation");
    const OperationEnvelope envelope = OperationEnvelope::restore(row.text(0));
    const Json payload = envelope.payload();
    const Json& echo = change.payload();

    const std::string& type = envelope.operation().operationType();
    const std::string& schema = envelope.operation().schemaVersion();
    // The two types carry different schema versions; an approval at version 1 or a rejection at
    // version 2 makes both flags false and fails the check below.
    const bool approval = type == "ORDER_APPROVAL" && schema == "2";
    const bool rejection = type == "CALL_CENTER_ORDER_REJECTION" && schema == "1";
    const bool ours = sameIdText(envelope.pharmacyId(), scope_.pharmacyId()) &&
                      sameIdText(envelope.branchId(), scope_.branchId()) &&
                      sameIdText(envelope.terminalId(), scope_.terminalId()) && (approval || rejection) &&
                      memberIsSameId(echo, "request_id", entry.view.id()) &&
                      memberIsSameId(echo, "order_id", entry.view.orderId()) &&
                      memberIsSameId(echo, "bundle_id", envelope.id()) &&
                      memberIs(echo, "state", approval ? "APPROVED" : "REJECTED");
    if (!ours) throw StateError("Call Center echo differs from original scope/decision");

    const Json commercial = entry.prepared.order.toJson();
    // The quote must equal the latest attempt: an approval priced by attempt 1 does not match once
    // attempt 2 with other amounts is journalled. The echo of an approval may not carry code or
    // commit_state at all.
    if (approval) {
        const bool same = memberIsSameId(payload, "call_center_request_id", entry.view.id()) &&
                          memberIs(payload, "status", "APPROVED") &&
                          sameCanonical(member(payload, "order"), member(commercial, "order")) &&
                          sameCanonical(member(payload, "lines"), member(commercial, "lines")) &&
                          findMember(echo, "code") == nullptr && findMember(echo, "commit_state") == nullptr;
        if (!same) throw StateError("Call Center approval echo differs from its full original quote");
    } else {
        // The payload must state the literal shortage values first; comparing the echo with the
        // payload then pins the echo to the same ones.
        const bool same = memberIsSameId(payload, "request_id", entry.view.id()) &&
                          memberIs(payload, "request_hash", entry.view.requestHash()) &&
                          memberIsSameId(payload, "order_id", entry.view.orderId()) &&
                          memberIs(payload, "commit_state", "BEFORE_COMMIT") &&
                          memberIs(payload, "code", "INSUFFICIENT_STOCK") &&
                          sameCanonical(member(echo, "commit_state"), member(payload, "commit_state")) &&
                          sameCanonical(member(echo, "code"), member(payload, "code"));
        if (!same) throw StateError("Call Center rejection echo differs from original shortage");
    }
    // The day is that of the latest attempt, since withAttempt() replaces the context together
    // with the order.
    const MainSaleContext& context = entry.prepared.context;
    const bool sameDay = memberIs(payload, "occurred_at", context.at().text()) &&
                         memberIs(payload, "business_date", context.businessDate()) &&
                         memberIs(payload, "business_day_opening_id", context.openingId());
    if (!sameDay) throw StateError("Call Center original recorded-day context differs");
    // Stored under the id as the journalled request spells it, whatever letter case the change
    // used.
    transaction.putProjection(entry.view.id(), "CALL_CENTER_ORDER_REQUEST", WireJson::javascript(echo));
}

}  // namespace tovera
