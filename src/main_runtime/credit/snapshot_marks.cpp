/*
 * Gathers the evidence on whether a snapshot already counts an operation, and weighs it.
 * checkpointMarks compares outbox operations with a checkpoint to get a set of marked ids,
 * operationReceipt reads the status and moment of a cloud receipt, and inSnapshot decides from
 * marks and receipt. The ids collected here are lower-cased, while inSnapshot looks up its
 * operation id as given, so the caller must pass it in the same case.
 */
#include "main_runtime/credit/snapshot_marks.h"

#include <utility>

#include "main_runtime/storage/sqlite_connection.h"

#include "protocol/core/decode.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"
#include "protocol/core/text.h"
#include "protocol/sales/snapshot_fields.h"

namespace tovera {

std::optional<std::int64_t> instantMicros(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    // Malformed text counts as an unknown moment, so one bad date does not stop the caller.
    try {
        return ProtocolInstant::parseResponse(value.get<std::string>()).microseconds();
    } catch (const FormatException&) {
        return std::nullopt;
    }
}

OperationReceipt operationReceipt(const std::optional<std::string>& status, const std::optional<std::string>& rawJson) {
    OperationReceipt receipt{.status = status, .at = std::nullopt};
    if (!rawJson) return receipt;
    const Json raw = syncObject(*rawJson);
    const Json& applied = memberOrNull(raw, "applied_at");
    // received_at stands in only when applied_at is absent or null; an unreadable applied_at
    // leaves the moment unknown.
    receipt.at = instantMicros(applied.is_null() ? memberOrNull(raw, "received_at") : applied);
    return receipt;
}

bool inSnapshot(const SnapshotMarks& snapshot, const std::string& operation, const OperationReceipt& receipt,
                bool timeRule) {
    const bool marked = snapshot.marks && snapshot.marks->contains(operation);
    if (snapshot.exact) return marked;
    if (receipt.status != "APPLIED") return false;
    if (marked) return true;
    // The comparison is strict: with an as-of moment of 1000, an operation applied at 999 is
    // counted and one at 1000 is not. If either moment is unknown, it is not counted.
    return timeRule && receipt.at && snapshot.asOf && *receipt.at < *snapshot.asOf;
}

// The argument becomes part of the SQL text, so it must be a select that yields a single column.
std::vector<OutboxOperation> outboxOperationsIn(SqliteConnection& db, std::string_view operationIds) {
    auto statement = db.prepare("SELECT operation_id,local_sequence FROM local_outbox WHERE operation_id IN (" +
                                std::string(operationIds) + ")");
    std::vector<OutboxOperation> operations;
    while (statement.step()) operations.push_back({lowerAscii(statement.text(0)), integerText(statement.text(1))});
    return operations;
}

std::set<std::string> appliedOperationsIn(SqliteConnection& db, std::string_view operationIds) {
    auto statement = db.prepare("SELECT operation_id FROM local_cloud_receipts WHERE status='APPLIED' AND "
                                "operation_id IN (" + std::string(operationIds) + ")");
    std::set<std::string> applied;
    while (statement.step()) applied.insert(lowerAscii(statement.text(0)));
    return applied;
}

// With a prefix of 40, operation 38 is marked at once, while 43 needs an APPLIED receipt carrying
// both its id and sequence 43. "applied_through_sequence" only has to be present; its value is not
// used. An empty set means the block counts none of the operations, unlike no set at all.
std::optional<std::set<std::string>> checkpointMarks(const Json& block, const std::vector<Json>& receipts,
                                                     const std::vector<OutboxOperation>& operations) {
    if (!integerTextOrNone(block, "applied_through_sequence")) return std::nullopt;
    const std::optional<BigInteger> prefix = integerTextOrNone(block, "applied_prefix_sequence");
    std::set<std::pair<std::string, BigInteger>> applied;
    for (const Json& row : receipts) {
        const std::optional<BigInteger> sequence = integerTextOrNone(row, "local_sequence");
        if (!memberIs(row, "status", "APPLIED") || !sequence) continue;
        applied.emplace(lowerAscii(ordinaryText(memberOrNull(row, "id"))), *sequence);
    }
    std::set<std::string> marks;
    for (const OutboxOperation& operation : operations) {
        if ((prefix && operation.localSequence <= *prefix) ||
            applied.contains(std::make_pair(operation.id, operation.localSequence))) {
            marks.insert(operation.id);
        }
    }
    return marks;
}

}  // namespace tovera
