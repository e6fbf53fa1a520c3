/*
 * Supplies the sample ids, a signed-in login and short helpers that the user-account client tests
 * build on. A test queues replies with answer(), runs calls on client_ with login_, then checks
 * what was sent through line() and body(). Replies are used up in the order they were queued, and
 * request indexes count from zero in sending order, so a call refused before sending takes neither
 * a reply nor an index.
 */
#pragma once

#include <string>

#include "main_cloud_fixture.h"
#include "protocol/core/wire_json.h"
#include "transport/human_cloud_client.h"

namespace tovera::test {

namespace human_sample {
// Ends in a hex letter, so an upper-case copy is the same UUID but a different text; tests of
// exact comparison depend on that.
inline const std::string kPharmacy = "22222222-2222-4222-8222-22222222222a";
inline const std::string kUser = "11111111-1111-4111-8111-111111111111";
inline const std::string kBranch = "33333333-3333-4333-8333-33333333333b";
inline const std::string kOther = "44444444-4444-4444-8444-44444444444c";
inline const std::string kRequest = "55555555-5555-4555-8555-55555555555d";
inline const std::string kToken = "user-token";
}  // namespace human_sample

inline Json humanUserObject() {
    return {{"id", human_sample::kUser},
            {"pharmacyId", human_sample::kPharmacy},
            {"displayName", "Mona"},
            {"usernameNormalized", "mona"},
            {"status", "ACTIVE"},
            {"emailNormalized", nullptr},
            {"createdAt", "2024-05-01T08:00:00Z"},
            {"updatedAt", "2024-05-01T08:00:00Z"},
            {"lastLoginAt", nullptr},
            {"isOwner", true}};
}

// Built through fromJson, so the sample user must keep satisfying that parser or the tests using
// this login fail during setup.
inline HumanLoginResponse humanLogin() {
    return HumanLoginResponse::fromJson({{"token", human_sample::kToken}, {"user", humanUserObject()}});
}

// The user-account client against the scripted cloud, signed in as Mona.
class HumanCallsFixture : public CloudFixture {
protected:
    void answer(const Json& body, int status = 200) {
        cloud_.answer(FakeAnswer::json(status, WireJson::javascript(body)));
    }
    // "<METHOD> <path and query>" of a recorded request.
    std::string line(std::size_t index) const {
        return cloud_.request(index).method + " " + cloud_.request(index).target;
    }
    const std::string& body(std::size_t index) const { return cloud_.request(index).body; }
    std::string pharmacy() const { return "/api/v1/identity/pharmacies/" + human_sample::kPharmacy; }

    // Takes its origin from cloud_, a base class member that is therefore already constructed
    // here.
    HumanCloudClient client_{cloud_.origin(), settings()};
    HumanLoginResponse login_ = humanLogin();
};

}  // namespace tovera::test
