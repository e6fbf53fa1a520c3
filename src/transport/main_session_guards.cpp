/*
 * Stops a Main call by throwing when the sign-in or an argument does not fit. The binding checks
 * demand an active session, then compare ids through one shared helper; the argument checks lean
 * on the protocol parsers and mostly hand the value back, so a caller can check it in place.
 */
#include "transport/main_session_guards.h"

#include "protocol/core/failures.h"
#include "protocol/core/json.h"
#include "protocol/core/members.h"
#include "protocol/directives/directive_fields.h"
#include "protocol/full_sync/checkpoint_context.h"
#include "protocol/full_sync/full_sync_context.h"
#include "protocol/sync/main_login.h"
#include "protocol/sync/operation_envelope.h"

namespace tovera::main_guard {
namespace {

bool boundTo(const MainLoginResponse& login, const MainStoreScope& scope, const std::string& sessionId) {
    const MainTerminal& terminal = login.terminal();
    return sessionId == login.session().id() && scope.terminalId() == terminal.id() &&
           scope.branchId() == terminal.branchId() && scope.pharmacyId() == terminal.pharmacyId();
}

}  // namespace

void requireActive(const MainLoginResponse& login) {
    if (login.session().state() != "ACTIVE") throw StateError("Released Main cannot synchronize");
}

MainStoreScope workScope(const MainLoginResponse& login) {
    requireActive(login);
    const MainTerminal& terminal = login.terminal();
    return MainStoreScope(terminal.pharmacyId(), terminal.branchId(), terminal.id());
}

void requireCheckpointBinding(const MainLoginResponse& login, const CheckpointContext& context) {
    // Comes first, so a released session gets the released error even when the context differs
    // too.
    requireActive(login);
    if (!boundTo(login, context.scope(), context.sessionId())) {
        throw StateError("Checkpoint requires the matching bound Main session");
    }
}

void requireFullSyncBinding(const MainLoginResponse& login, const FullSyncContext& context) {
    requireActive(login);
    if (!boundTo(login, context.scope(), context.sessionId())) {
        throw StateError("Full Sync requires the bound Main scope/session");
    }
}

// The result is the argument itself, so it lives no longer than what the caller passed.
const std::string& validatedId(const std::string& id) {
    requireUuidId(id);
    return id;
}

const std::string& canonicalDirectiveId(const std::string& id) {
    // The parser reads a member of an object, so the id is wrapped in one for the check.
    directiveUuid(Json{{"id", id}}, "id");
    return id;
}

const std::string& payloadHash(const std::string& hash) {
    // Parsed only to throw on a bad hash; the text goes back unchanged.
    ServerCommandHash::parse(hash);
    return hash;
}

// Handed over at 64 bits, so 2147483648 meets the range check whole instead of being narrowed
// first.
int retryCount(std::int64_t count) { return syncAttempt(Json(count)); }

}  // namespace tovera::main_guard
