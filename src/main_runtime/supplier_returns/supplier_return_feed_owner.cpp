/*
 * Verifies that a supplier return coming back through the branch feed is the one this Main put in
 * its outbox. The change is first checked for a supported shape, then its correlation id leads to
 * the stored envelope, and finally the echo is compared with that envelope's payload, header first
 * and lines last. An unsupported shape or a missing envelope raises UnsupportedFeedOwner, while a
 * difference in content raises StateError, so the caller can tell the two apart. Nothing is
 * written on any path.
 */
#include "main_runtime/supplier_returns/supplier_return_feed_owner.h"

#include <algorithm>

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

// Both members are the same text.
bool sameText(const Json& left, std::string_view leftKey, const Json& right, std::string_view rightKey) {
    const std::string* a = textMember(left, leftKey);
    const std::string* b = textMember(right, rightKey);
    return a != nullptr && b != nullptr && *a == *b;
}

// The objects of a list member; none for an absent one, and none at all for anything but a list of objects.
std::optional<std::vector<Json>> linesOf(const Json& object) {
    const Json* lines = findMember(object, "lines");
    if (lines == nullptr) return std::vector<Json>{};
    if (!lines->is_array()) return std::nullopt;
    std::vector<Json> objects;
    for (const Json& line : *lines) {
        if (!line.is_object()) return std::nullopt;
        objects.push_back(line);
    }
    return objects;
}

// The order of lines is free: each line made here must have an echoed copy with the same identity,
// lot, bucket and movement. Comparing the sizes first refuses an echo that carries additional
// lines.
bool linesMatch(const Json& echo, const Json& payload) {
    const std::optional<std::vector<Json>> echoed = linesOf(echo);
    const std::optional<std::vector<Json>> made = linesOf(payload);
    if (!echoed || !made || echoed->size() != made->size()) return false;
    return std::all_of(made->begin(), made->end(), [&echoed](const Json& line) {
        return std::any_of(echoed->begin(), echoed->end(), [&line](const Json& copy) {
            return sameText(copy, "id", line, "id") && sameText(copy, "inventory_lot_id", line, "inventory_lot_id") &&
                   sameText(copy, "from_bucket", line, "from_bucket") &&
                   sameText(copy, "stock_movement_id", line, "movement_id");
        });
    });
}

}  // namespace

MainSupplierReturnFeedOwner::MainSupplierReturnFeedOwner(MainStorage& storage) : scope_(storage.scope()) {}

void MainSupplierReturnFeedOwner::apply(const BranchChange& change, const FeedTransaction& transaction) const {
    if (change.entityType() != "MAIN_SUPPLIER_RETURN" || change.schemaVersion() != "1" ||
        change.operation() != "UPSERT" || !sameIdText(change.branchId(), scope_.branchId())) {
        throw UnsupportedFeedOwner("Supplier return echo shape unsupported");
    }
    const std::shared_ptr<const OperationEnvelope> envelope =
        outboxEnvelope(transaction.connection(), change.correlationId());
    if (!envelope) throw UnsupportedFeedOwner("Supplier return echo lacks its original Main operation");
    const Json payload = envelope->payload();
    const Json& echo = change.payload();
    const std::string* echoId = textMember(echo, "id");
    const std::string* eventId = textMember(echo, "event_id");
    // The order of the tests matters, because echoId and eventId may be null and are dereferenced
    // only after their own null checks. The echo's event_id must be the envelope's id, which ties
    // it to that one operation and not just to a return with the same number.
    const bool matches = envelope->operation().operationType() == "SUPPLIER_RETURN" &&
                         sameIdText(envelope->branchId(), scope_.branchId()) &&
                         sameIdText(envelope->terminalId(), scope_.terminalId()) && echoId != nullptr &&
                         memberIs(payload, "supplier_return_id", *echoId) && *echoId == change.entityId() &&
                         eventId != nullptr && *eventId == envelope->id() &&
                         sameText(echo, "return_number", payload, "return_number") &&
                         sameText(echo, "supplier_id", payload, "supplier_id") && linesMatch(echo, payload);
    if (!matches) throw StateError("Supplier return echo differs from what Main made");
}

}  // namespace tovera
