/*
 * Builds active retail branches of one pharmacy through the JSON parser, differing only in id,
 * code and name.
 */
#pragma once

#include <string>
#include <vector>

#include "protocol/identity/user_identity.h"

namespace tovera::test {

inline OwnerBranch reportBranch(const std::string& id, const std::string& code, const std::string& name) {
    return OwnerBranch::fromJson(Json{{"id", id},
                                      {"pharmacyId", "22222222-2222-4222-8222-22222222222a"},
                                      {"code", code},
                                      {"name", name},
                                      {"locationType", "RETAIL_BRANCH"},
                                      {"status", "ACTIVE"}});
}

// North, South and "east side" (written in small letters), in that order.
inline std::vector<OwnerBranch> threeBranches() {
    // The order holds under a plain character comparison, where capitals come before small
    // letters. A sort that ignores case would put \"east side\" first, so the two can be told
    // apart.
    return {reportBranch("11111111-1111-4111-8111-111111111111", "N", "North"),
            reportBranch("33333333-3333-4333-8333-333333333333", "S", "South"),
            reportBranch("55555555-5555-4555-8555-555555555555", "E", "east side")};
}

}  // namespace tovera::test
