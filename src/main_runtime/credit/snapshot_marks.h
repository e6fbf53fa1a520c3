#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/core/exact_values.h"
#include "protocol/core/json.h"

// Whether a stored credit or loyalty snapshot already counts one of the Main's
// own operations, from its marks and the operation's cloud receipt.
namespace tovera {

class SqliteConnection;

struct OperationReceipt {
    std::optional<std::string> status;
    std::optional<std::int64_t> at;  // applied, else received; UTC microseconds
};

// The receipt of a joined row: its status column and raw JSON (both null without one).
OperationReceipt operationReceipt(const std::optional<std::string>& status, const std::optional<std::string>& rawJson);

// UTC microseconds of a date-time text; none for anything else.
std::optional<std::int64_t> instantMicros(const Json& value);

struct SnapshotMarks {
    const std::optional<std::set<std::string>>& marks;
    bool exact;
    std::optional<std::int64_t> asOf;
};

// Exact marks alone decide. Otherwise only an applied operation can be in the
// snapshot: when marked, or, with the time rule, when applied before the as-of moment.
bool inSnapshot(const SnapshotMarks& snapshot, const std::string& operation, const OperationReceipt& receipt,
                bool timeRule);

// One of the Main's own operations in its outbox.
struct OutboxOperation {
    std::string id;  // lower-cased
    BigInteger localSequence;
};

// The outbox operations whose id the SQL select of operation ids yields.
std::vector<OutboxOperation> outboxOperationsIn(SqliteConnection& db, std::string_view operationIds);
// The lower-cased ids among those that the cloud has applied.
std::set<std::string> appliedOperationsIn(SqliteConnection& db, std::string_view operationIds);

// The operations a checkpoint's snapshot block already counts: those at or below
// its applied prefix, and those its operation receipts list as applied under the
// same local sequence. None when the block has no integer "applied_through_sequence".
std::optional<std::set<std::string>> checkpointMarks(const Json& block, const std::vector<Json>& receipts,
                                                     const std::vector<OutboxOperation>& operations);

}  // namespace tovera
