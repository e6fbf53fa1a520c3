#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "protocol/core/json.h"

// Whether a stored credit or loyalty snapshot already counts one of the Main's
// own operations, from its marks and the operation's cloud receipt.
namespace tovera {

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

}  // namespace tovera
