#include "main_runtime/main_login_sample.h"

#include "main_runtime/sample_commands.h"

namespace tovera::test {

MainLoginResponse activeMainLogin(const MainStoreScope& scope) {
    const Json terminal{{"id", scope.terminalId()},  {"pharmacyId", scope.pharmacyId()},
                        {"branchId", scope.branchId()}, {"role", "MAIN"},
                        {"mainTerminalId", nullptr},    {"branchLocationType", "RETAIL_BRANCH"}};
    const Json session{{"id", testUuid(60)},
                       {"request_id", testUuid(61)},
                       {"terminal_id", scope.terminalId()},
                       {"pharmacy_id", scope.pharmacyId()},
                       {"branch_id", scope.branchId()},
                       {"device_id", testUuid(62)},
                       {"state", "ACTIVE"},
                       {"bootstrap_state", "READY"},
                       {"bootstrap_run_id", nullptr},
                       {"created_at", "2026-03-01 08:00:00.123+02"},
                       {"committed_local_sequence", "0"},
                       {"terminal_role", "MAIN"}};
    return MainLoginResponse::fromJson(Json{{"token", "token"}, {"terminal", terminal}, {"session", session}});
}

}  // namespace tovera::test
