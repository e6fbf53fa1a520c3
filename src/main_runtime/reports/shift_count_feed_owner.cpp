/*
 * Verifies a shift count that comes back through the branch feed. The apply method first checks
 * the change's owner key, operation and branch, then finds the outbox envelope by the change's
 * correlation id on the feed transaction's own connection, and last compares the two. Its whole
 * result is to return or to throw: UnsupportedFeedOwner for a change it cannot tie to a sent
 * operation, StateError for one that it can tie but that disagrees.
 */
#include "main_runtime/reports/shift_count_feed_owner.h"

#include "main_runtime/storage/main_storage.h"
#include "main_runtime/sync/feed_failures.h"
#include "main_runtime/write/feed_transaction.h"
#include "main_runtime/write/outbox_envelopes.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/sync/branch_change.h"
#include "protocol/sync/operation_envelope.h"

namespace tovera {
namespace {

// A key without a text value on either side gives false, so two missing values never pass as
// equal.
bool sameText(const Json& left, const Json& right, std::string_view key) {
    const std::string* a = textMember(left, key);
    const std::string* b = textMember(right, key);
    return a != nullptr && b != nullptr && *a == *b;
}

bool sameInteger(const Json& left, const Json& right, std::string_view key) {
    const std::optional<std::int64_t> a = jsonInt64Member(left, key);
    const std::optional<std::int64_t> b = jsonInt64Member(right, key);
    return a && b && *a == *b;
}

}  // namespace

// The scope is held by value; apply needs nothing more from the storage and reads through the
// transaction it is given.
MainShiftCountFeedOwner::MainShiftCountFeedOwner(MainStorage& storage) : scope_(storage.scope()) {}

void MainShiftCountFeedOwner::apply(const BranchChange& change, const FeedTransaction& transaction) const {
    if (change.ownerKey() != "MAIN_SHIFT_COUNT/1" || change.operation() != "UPSERT" ||
        !sameIdText(change.branchId(), scope_.branchId())) {
        throw UnsupportedFeedOwner("Shift count echo shape unsupported");
    }
    const std::shared_ptr<const OperationEnvelope> envelope =
        outboxEnvelope(transaction.connection(), change.correlationId());
    if (!envelope) throw UnsupportedFeedOwner("Shift count echo lacks its original Main operation");
    const Json payload = envelope->payload();
    const Json& echo = change.payload();
    const std::string* countId = textMember(payload, "shift_count_id");
    const std::string* eventId = textMember(echo, "event_id");
    // The order of these terms matters: countId and eventId are tested for null before they are
    // dereferenced, and && stops at the first failure. An echo with revision 2 for a payload with
    // revision 1 fails here even when all the ids agree.
    const bool matches = envelope->operation().operationType() == "SHIFT_COUNT" &&
                         sameIdText(envelope->branchId(), scope_.branchId()) &&
                         sameIdText(envelope->terminalId(), scope_.terminalId()) && countId != nullptr &&
                         change.entityId() == *countId && memberIs(echo, "id", *countId) && eventId != nullptr &&
                         *eventId == envelope->id() && sameText(echo, payload, "shift_id") &&
                         sameInteger(echo, payload, "revision");
    if (!matches) throw StateError("Shift count echo differs from what Main sent");
}

}  // namespace tovera
