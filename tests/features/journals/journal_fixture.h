/*
 * Supplies the identities and the sign-in answer that the journal tests share. Scopes and keys are
 * built from these values, so a test and its journal must use the same ones.
 */
#pragma once

#include <string>

#include "protocol/identity/user_identity.h"

namespace tovera::test::journals {

inline const std::string kOrigin = "https://service.example";
inline const std::string kPharmacy = "11111111-1111-4111-8111-111111111111";
inline const std::string kUser = "22222222-2222-4222-8222-222222222222";
inline const std::string kOtherUser = "22222222-2222-4222-8222-333333333333";
inline const std::string kBranch = "33333333-3333-4333-8333-333333333333";
inline const std::string kOtherBranch = "33333333-3333-4333-8333-444444444444";

// The sign-in answer of one user of the pharmacy.
inline HumanLoginResponse loginOf(const std::string& user = kUser) {
    // Only the user id varies; the pharmacy stays the same, so two logins give scopes that differ
    // in human_id alone.
    return HumanLoginResponse::fromJson(
        {{"token", "t"},
         {"user",
          {{"id", user}, {"pharmacyId", kPharmacy}, {"displayName", "Mona"}, {"usernameNormalized", "mona"},
           {"status", "ACTIVE"}, {"emailNormalized", nullptr}, {"createdAt", "2024-05-01T08:00:00Z"},
           {"updatedAt", "2024-05-01T08:00:00Z"}, {"lastLoginAt", nullptr}, {"isOwner", true}}}});
}

}  // namespace tovera::test::journals
