/*
 * Builds a login response by parsing the shared sample answer for the given scope, with fixed ids
 * and token.
 */
#include "main_runtime/main_login_sample.h"

#include "main_runtime/sample_commands.h"
#include "support/main_login_answer.h"

namespace tovera::test {

MainLoginResponse activeMainLogin(const MainStoreScope& scope) {
    return MainLoginResponse::fromJson(mainLoginAnswer(
        scope, {.sessionId = testUuid(60), .requestId = testUuid(61), .deviceId = testUuid(62), .token = "token"}));
}

}  // namespace tovera::test
