/*
 * Reads the answer to a Main sign-in into checked values and writes it back for storage. The
 * private constructors are reached through the fromJson functions, which throw FormatException
 * instead of returning a partly valid object. The response reads the terminal and the session
 * separately, then requires both to name the same terminal, pharmacy and branch. Each part also
 * keeps its received JSON, so toJson followed by fromJson runs the same checks over the same
 * objects.
 */
#include "protocol/sync/main_login.h"

#include <utility>

#include "protocol/core/members.h"
#include "protocol/core/failures.h"

namespace tovera {

MainTerminal::MainTerminal(std::string id, std::string pharmacyId, std::string branchId, std::string role,
                           std::optional<std::string> mainTerminalId, Json object)
    : id_(std::move(id)),
      pharmacyId_(std::move(pharmacyId)),
      branchId_(std::move(branchId)),
      role_(std::move(role)),
      mainTerminalId_(std::move(mainTerminalId)),
      object_(std::move(object)) {}

MainTerminal MainTerminal::fromJson(const Json& terminal) {
    std::string id = uuidField(terminal, "id");
    std::string pharmacyId = uuidField(terminal, "pharmacyId");
    std::string branchId = uuidField(terminal, "branchId");
    std::string role = stringField(terminal, "role");
    std::optional<std::string> mainTerminalId = nullableString(terminal, "mainTerminalId");
    // All three conditions must hold together: the role is MAIN, no other Main is named, and the
    // branch is a retail branch. The location type gets no field of its own and stays readable
    // through object().
    if (role != "MAIN" || mainTerminalId || !memberIs(terminal, "branchLocationType", "RETAIL_BRANCH")) {
        throw FormatException("Expected retail Main terminal");
    }
    return MainTerminal(std::move(id), std::move(pharmacyId), std::move(branchId), std::move(role),
                        std::move(mainTerminalId), terminal);
}

MainDeviceSession::MainDeviceSession(std::string id, std::string requestId, std::string terminalId,
                                     std::string pharmacyId, std::string branchId, std::string deviceId,
                                     std::string state, std::string bootstrapState, ProtocolInstant createdAt,
                                     std::optional<ProtocolInt64> committedLocalSequence, Json object)
    : id_(std::move(id)),
      requestId_(std::move(requestId)),
      terminalId_(std::move(terminalId)),
      pharmacyId_(std::move(pharmacyId)),
      branchId_(std::move(branchId)),
      deviceId_(std::move(deviceId)),
      state_(std::move(state)),
      bootstrapState_(std::move(bootstrapState)),
      createdAt_(std::move(createdAt)),
      committedLocalSequence_(committedLocalSequence),
      object_(std::move(object)) {}

MainDeviceSession MainDeviceSession::fromJson(const Json& session) {
    std::string id = uuidField(session, "id");
    std::string requestId = uuidField(session, "request_id");
    std::string terminalId = uuidField(session, "terminal_id");
    std::string pharmacyId = uuidField(session, "pharmacy_id");
    std::string branchId = uuidField(session, "branch_id");
    std::string deviceId = uuidField(session, "device_id");
    std::string state = stringField(session, "state");
    std::string bootstrapState = stringField(session, "bootstrap_state");
    // Called for its check alone. The value is not kept in a field and can be read from object().
    nullableString(session, "bootstrap_run_id");
    ProtocolInstant createdAt = responseInstantField(session, "created_at");
    std::optional<ProtocolInt64> committedLocalSequence;
    // A missing key and an explicit null both leave the sequence unset, so a received 0 stays
    // distinct from no sequence at all.
    if (const Json* sequence = findMember(session, "committed_local_sequence");
        sequence != nullptr && !sequence->is_null()) {
        committedLocalSequence = int64Field(session, "committed_local_sequence");
    }
    // A RELEASED session is still a readable answer here; it is ownsStore that turns it down. Any
    // other state or bootstrap state is refused, so isBootstrapReady can take everything but READY
    // as REQUIRED.
    const bool supported = memberIs(session, "terminal_role", "MAIN") &&
                           (state == "ACTIVE" || state == "RELEASED") &&
                           (bootstrapState == "REQUIRED" || bootstrapState == "READY");
    if (!supported) {
        throw FormatException("Unsupported Main session state");
    }
    return MainDeviceSession(std::move(id), std::move(requestId), std::move(terminalId), std::move(pharmacyId),
                             std::move(branchId), std::move(deviceId), std::move(state), std::move(bootstrapState),
                             std::move(createdAt), committedLocalSequence, session);
}

MainLoginResponse::MainLoginResponse(std::string token, MainTerminal terminal, MainDeviceSession session)
    : token_(std::move(token)), terminal_(std::move(terminal)), session_(std::move(session)) {}

MainLoginResponse MainLoginResponse::fromJson(const Json& answer) {
    std::string token = stringField(answer, "token");
    MainTerminal terminal = MainTerminal::fromJson(objectField(answer, "terminal"));
    MainDeviceSession session = MainDeviceSession::fromJson(objectField(answer, "session"));
    // Ties the two objects together by plain string comparison. ownsStore relies on this: it
    // compares only the terminal's ids with the store, and the session's are equal to them.
    if (terminal.id() != session.terminalId() || terminal.pharmacyId() != session.pharmacyId() ||
        terminal.branchId() != session.branchId()) {
        throw FormatException("Main session scope mismatch");
    }
    return MainLoginResponse(std::move(token), std::move(terminal), std::move(session));
}

// Writes these three keys only, so other top-level keys of the service's answer are lost, while
// unknown keys inside the terminal and session objects survive. The result holds the token and
// needs the same secrecy.
Json MainLoginResponse::toJson() const {
    Json answer = Json::object();
    answer["token"] = token_;
    answer["terminal"] = terminal_.object();
    answer["session"] = session_.object();
    return answer;
}

// False for a RELEASED session even when every id matches. Ids are compared through sameIdText
// here, not with the string equality that fromJson uses.
bool MainLoginResponse::ownsStore(const MainStoreScope& scope) const {
    return session_.state() == "ACTIVE" && sameIdText(terminal_.pharmacyId(), scope.pharmacyId()) &&
           sameIdText(terminal_.branchId(), scope.branchId()) && sameIdText(terminal_.id(), scope.terminalId());
}

}  // namespace tovera
