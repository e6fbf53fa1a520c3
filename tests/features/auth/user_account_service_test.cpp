#include <gtest/gtest.h>

#include <functional>

#include "human_session_fixture.h"
#include "protocol/core/wire_json.h"
#include "transport/cloud_transport.h"

namespace tovera::test {
namespace {

// The status a call of the client ended with: 200 when it was answered.
int statusOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const ProblemFailure& failure) {
        return failure.problem().status();
    }
    return 200;
}

// The user-account service the tests run against refuses what the service
// refuses, so a client that asks beyond an account's rights fails its tests.
class UserAccountServiceTest : public HumanSessionFixture {
protected:
    HumanLoginResponse login() const { return *controller_->response(); }

    const std::string downtown_ = service_.branches().front().id;
    const std::string harbour_ = service_.addBranch("Harbour");
};

TEST_F(UserAccountServiceTest, SectionsAndBranchesBoundWhatAStaffAccountReads) {
    service_.addStaff("omar", "omar-password", {"overview", "count_review"}, {downtown_});
    service_.addStaff("sara", "sara-password", {"transfers"}, {downtown_});
    struct Row {
        const char* what;
        const char* user;
        std::function<void(HumanCloudClient&, const HumanLoginResponse&)> call;
        int status;
    };
    const std::string downtown = downtown_;
    const std::string harbour = harbour_;
    const std::vector<Row> rows = {
        {"counts of the own branch", "omar", [=](auto& c, auto& l) { runTask(c.pendingCounts(l, downtown)); }, 200},
        {"counts of another branch", "omar", [=](auto& c, auto& l) { runTask(c.pendingCounts(l, harbour)); }, 403},
        {"counts without the section", "sara", [=](auto& c, auto& l) { runTask(c.pendingCounts(l, downtown)); }, 403},
        {"overview of the own branch", "omar", [=](auto& c, auto& l) { runTask(c.overview(l, downtown)); }, 200},
        {"overview of another branch", "omar", [=](auto& c, auto& l) { runTask(c.overview(l, harbour)); }, 403},
        {"overview without the section", "sara", [=](auto& c, auto& l) { runTask(c.overview(l, std::nullopt)); }, 403},
        {"settings without the section", "omar", [](auto& c, auto& l) { runTask(c.firstExpiryFirstOut(l)); }, 403},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        signIn(row.user, std::string(row.user) + "-password");
        EXPECT_EQ(statusOf([&] { row.call(client_, login()); }), row.status);
        runTask(controller_->logout());
    }
    signInOwner();
    EXPECT_EQ(statusOf([&] { runTask(client_.firstExpiryFirstOut(login())); }), 200) << "the owner opens every section";
}

TEST_F(UserAccountServiceTest, AScriptedRefusalWaitsForAValidTokenAndUnknownFieldsAreRefused) {
    signInOwner();
    const HumanLoginResponse ended = login();
    runTask(controller_->logout());
    service_.revokeAll();
    service_.refuseNext("/api/v1/reports/overview", FakeAnswer::problem(503, "BUSY", "Busy"));
    EXPECT_EQ(statusOf([&] { runTask(client_.overview(ended, std::nullopt)); }), 401);
    signInOwner();
    EXPECT_EQ(statusOf([&] { runTask(client_.overview(login(), std::nullopt)); }), 503);

    CloudTransport bare(CloudTransport::Settings{nullptr, cloud_.clientTls()});
    const auto loginWith = [&](Json body) {
        return runTask(bare.exchange({"POST", cloud_.origin() + "/api/v1/identity/auth/login",
                                      {{"Content-Type", "application/json"}}, WireJson::javascript(body)}))
            .status();
    };
    const Json known = {{"accountNumber", FakeHumanService::kAccountNumber},
                        {"username", FakeHumanService::kOwnerName},
                        {"password", FakeHumanService::kOwnerPassword}};
    EXPECT_EQ(loginWith(known), 200);
    Json extra = known;
    extra["remember"] = true;
    EXPECT_EQ(loginWith(extra), 400);
}

}  // namespace
}  // namespace tovera::test
