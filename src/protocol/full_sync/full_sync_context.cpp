#include "protocol/full_sync/full_sync_context.h"

#include <array>
#include <utility>

#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/core/members.h"

namespace tovera {

namespace {

struct ReasonRow {
    FullSyncReason reason;
    std::string_view text;
    bool gateHeldWhenSucceeded;
};

constexpr std::array<ReasonRow, 7> kReasons{{
    {FullSyncReason::user, "USER", false},
    {FullSyncReason::server, "SERVER", false},
    {FullSyncReason::callCenter, "CALL_CENTER", false},
    {FullSyncReason::count, "COUNT", true},
    {FullSyncReason::newDay, "NEW_DAY", true},
    {FullSyncReason::logout, "LOGOUT", true},
    {FullSyncReason::bootstrap, "BOOTSTRAP", true},
}};

const ReasonRow& rowOf(FullSyncReason reason) {
    return kReasons[static_cast<std::size_t>(reason)];
}

}  // namespace

FullSyncReason parseFullSyncReason(std::string_view text) {
    for (const ReasonRow& row : kReasons) {
        if (row.text == text) {
            return row.reason;
        }
    }
    throw FormatException("Unknown Full Sync reason");
}

std::string_view fullSyncReasonText(FullSyncReason reason) { return rowOf(reason).text; }

bool holdsGateWhenSucceeded(FullSyncReason reason) { return rowOf(reason).gateHeldWhenSucceeded; }

FullSyncContext::FullSyncContext(MainStoreScope scope, std::string sessionId, std::string runId,
                                 FullSyncReason reason)
    : scope_(std::move(scope)), sessionId_(std::move(sessionId)), runId_(std::move(runId)), reason_(reason) {
    scope_.validate();
    requireUuidId(sessionId_);
    requireUuidId(runId_);
}

FullSyncContext FullSyncContext::restore(std::string_view text) {
    const Json stored = syncObject(text);
    std::string pharmacyId = uuidField(stored, "pharmacy_id");
    std::string branchId = uuidField(stored, "branch_id");
    std::string terminalId = uuidField(stored, "main_terminal_id");
    std::string sessionId = uuidField(stored, "session_id");
    std::string runId = uuidField(stored, "run_id");
    const FullSyncReason reason = parseFullSyncReason(stringField(stored, "reason"));
    return FullSyncContext(MainStoreScope(std::move(pharmacyId), std::move(branchId), std::move(terminalId)),
                           std::move(sessionId), std::move(runId), reason);
}

Json FullSyncContext::toJson() const {
    return Json{
        {"pharmacy_id", scope_.pharmacyId()},
        {"branch_id", scope_.branchId()},
        {"main_terminal_id", scope_.terminalId()},
        {"session_id", sessionId_},
        {"run_id", runId_},
        {"reason", fullSyncReasonText(reason_)},
    };
}

Json FullSyncContext::request() const {
    return Json{
        {"run_id", runId_},
        {"branch_id", scope_.branchId()},
        {"reason", fullSyncReasonText(reason_)},
    };
}

}  // namespace tovera
