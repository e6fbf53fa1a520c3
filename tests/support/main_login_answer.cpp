/*
 * Builds the JSON of a terminal login from a store scope and the ids a test picks: the scope's
 * terminal, pharmacy and branch ids go into both the terminal and the session, so the two parts
 * agree.
 */
#include "support/main_login_answer.h"

namespace tovera::test {

Json mainLoginAnswer(const MainStoreScope& scope, const MainLoginAnswerIds& ids) {
    Json terminal{{"id", scope.terminalId()},     {"pharmacyId", scope.pharmacyId()},
                  {"branchId", scope.branchId()}, {"role", "MAIN"},
                  {"mainTerminalId", nullptr},    {"status", "ACTIVE"},
                  {"branchLocationType", "RETAIL_BRANCH"}};
    // Without a user name the key is left out altogether, unlike mainTerminalId, which is present
    // as null.
    if (ids.username) terminal["usernameNormalized"] = *ids.username;
    // Session keys are in snake case while the terminal's are in camel case, so a key cannot be
    // copied between them unchanged.
    const Json session{{"id", ids.sessionId},
                       {"request_id", ids.requestId},
                       {"terminal_id", scope.terminalId()},
                       {"pharmacy_id", scope.pharmacyId()},
                       {"branch_id", scope.branchId()},
                       {"device_id", ids.deviceId},
                       {"state", "ACTIVE"},
                       {"bootstrap_state", ids.bootstrapState},
                       {"bootstrap_run_id", nullptr},
                       {"created_at", ids.createdAt.value_or("2026-03-01 08:00:00.123+02")},
                       {"committed_local_sequence", ids.committedLocalSequence},
                       {"terminal_role", "MAIN"}};
    return Json{{"token", ids.token}, {"terminal", terminal}, {"session", session}};
}

}  // namespace tovera::test
