#pragma once

#include <optional>
#include <string>

#include "protocol/core/json.h"
#include "protocol/sync/main_store_scope.h"

namespace tovera::test {

// What differs between the sign-in answers the tests give a Main.
struct MainLoginAnswerIds {
    std::string sessionId;
    Json requestId;
    Json deviceId;
    std::string token;
    // The terminal's normalised user name, when the answer carries one.
    std::optional<std::string> username;
    // "REQUIRED" for a session whose first setup has not run yet.
    std::string bootstrapState = "READY";
    // The highest local sequence of this terminal the service already holds.
    std::string committedLocalSequence = "0";
    // When the service opened the session; 2026-03-01 08:00:00.123+02 unless given.
    std::optional<std::string> createdAt;
};

// The cloud's answer to a terminal login: an active Main session of this
// store, bootstrapped unless the ids say otherwise.
Json mainLoginAnswer(const MainStoreScope& scope, const MainLoginAnswerIds& ids);

}  // namespace tovera::test
