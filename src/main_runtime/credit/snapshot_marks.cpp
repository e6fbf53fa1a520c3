#include "main_runtime/credit/snapshot_marks.h"

#include "protocol/core/decode.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"

namespace tovera {

std::optional<std::int64_t> instantMicros(const Json& value) {
    if (!value.is_string()) return std::nullopt;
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
    receipt.at = instantMicros(applied.is_null() ? memberOrNull(raw, "received_at") : applied);
    return receipt;
}

bool inSnapshot(const SnapshotMarks& snapshot, const std::string& operation, const OperationReceipt& receipt,
                bool timeRule) {
    const bool marked = snapshot.marks && snapshot.marks->contains(operation);
    if (snapshot.exact) return marked;
    if (receipt.status != "APPLIED") return false;
    if (marked) return true;
    return timeRule && receipt.at && snapshot.asOf && *receipt.at < *snapshot.asOf;
}

}  // namespace tovera
