/*
 * Checks signing in, the sections a user may open, user account management and the three pharmacy
 * settings. The account and settings tests compare whole bodies as text, so the order of the
 * fields matters as well as their values. Settings are read with a row version, and a change sends
 * the version it was based on as expected_row_version. Replies of the wrong shape must end in a
 * named failure rather than a default value.
 */
#include <gtest/gtest.h>

#include "human_calls_fixture.h"

namespace tovera::test {
namespace {

using namespace human_sample;

// Used as the reply to listing, adding and changing alike, so the tests show that a reply is not
// compared with the values that were sent.
Json account() {
    return {{"id", kOther}, {"username", "sara"}, {"displayName", "Sara"}, {"status", "ACTIVE"},
            {"sections", {"reports"}}, {"branchIds", {kBranch}}};
}

class HumanIdentityCallsTest : public HumanCallsFixture {};

TEST_F(HumanIdentityCallsTest, SignInSendsTheTypedTextsWithoutAToken) {
    answer({{"token", "new-token"}, {"user", humanUserObject()}});
    answer(Json::array());
    // The leading zeros and the trailing space must survive, so the account number is sent as text
    // and the name is not trimmed; the quote in the password is escaped.
    const HumanLoginResponse signedIn = runTask(client_.login({"0042", "Mona ", "p\"w"}));
    EXPECT_EQ(signedIn.token(), "new-token");
    EXPECT_EQ(line(0), "POST /api/v1/identity/auth/login");
    EXPECT_EQ(body(0), R"({"accountNumber":"0042","username":"Mona ","password":"p\"w"})");
    // No token exists before signing in, so the header must be absent rather than empty.
    EXPECT_FALSE(cloud_.request(0).header("Authorization"));
    EXPECT_EQ(outcomeOf([&] { runTask(client_.login({"1", "u", "p"})); }).message, "Invalid Human login response");
}

TEST_F(HumanIdentityCallsTest, SectionsAreNoneForA404OrAnAnswerWithoutAList) {
    // A 404 and a reply whose sections are not a list both mean that no sections are known, which
    // gives an empty optional. A 403 is different and must surface as a problem.
    answer({{"detail", "none"}}, 404);
    answer({{"sections", "reports"}});
    answer({{"detail", "no"}}, 403);
    answer({{"sections", {"reports"}}});
    EXPECT_FALSE(runTask(client_.mySections(login_)));
    EXPECT_FALSE(runTask(client_.mySections(login_)));
    EXPECT_EQ(outcomeOf([&] { runTask(client_.mySections(login_)); }).problem->status(), 403);
    EXPECT_EQ(runTask(client_.mySections(login_))->sections(), std::vector<std::string>{"reports"});
    EXPECT_EQ(line(0), "GET /api/v1/identity/me/sections");
    EXPECT_EQ(cloud_.request(0).header("Authorization"), "Bearer " + kToken);
}

TEST_F(HumanIdentityCallsTest, UserAccountsAreListedAddedAndChangedWithTheirBodiesInOrder) {
    answer(Json::array({account()}));
    answer(account());
    answer(account());
    answer(account());
    answer(Json::array());
    EXPECT_EQ(runTask(client_.userAccounts(login_)).size(), 1u);
    // The overview flag is derived from the sections: "overview" is in the list, so the flag is
    // true, and the entry stays in the list too.
    runTask(client_.addUserAccount(login_, {kBranch}, "Sara", "secret", {"reports", "overview"}, "sara"));
    // Absent optionals leave their fields out of the body, here the status, display name and
    // password, so those stay untouched. Sections, the overview flag and branches are sent
    // regardless.
    runTask(client_.changeUserAccount(login_, kOther, std::nullopt, {kBranch}, std::nullopt, std::nullopt, {"inbox"}));
    // False becomes the status DISABLED, and the empty lists are sent as empty arrays instead of
    // being left out.
    runTask(client_.changeUserAccount(login_, kOther, false, {}, "Sara K", "new", {}));
    EXPECT_EQ(line(0), "GET " + pharmacy() + "/user-accounts");
    EXPECT_EQ(line(1), "POST " + pharmacy() + "/user-accounts");
    EXPECT_EQ(body(1), R"({"username":"sara","displayName":"Sara","password":"secret","sections":["reports","overview"],)"
                       R"("branchIds":[")" + kBranch + R"("],"overview":true})");
    EXPECT_EQ(line(2), "PATCH " + pharmacy() + "/user-accounts/" + kOther);
    EXPECT_EQ(body(2), R"({"sections":["inbox"],"overview":false,"branchIds":[")" + kBranch + R"("]})");
    EXPECT_EQ(body(3), R"({"displayName":"Sara K","password":"new","sections":[],"overview":false,"branchIds":[],)"
                       R"("status":"DISABLED"})");
    // The cloud's reply is an array here, not an account, so the failure comes after the request
    // was sent.
    EXPECT_EQ(outcomeOf([&] { runTask(client_.addUserAccount(login_, {}, "S", "p", {}, "s")); }).message,
              "Expected the new user account");
    // Refused before sending because the id would become part of the path; the count below stays
    // at five.
    EXPECT_EQ(outcomeOf([&] {
                  runTask(client_.changeUserAccount(login_, "../x", true, {}, std::nullopt, std::nullopt, {}));
              }).message,
              "Expected UUID id");
    EXPECT_EQ(cloud_.requests().size(), 5u);
}

TEST_F(HumanIdentityCallsTest, TheThreeSettingsAreReadAndChangedWithTheirRowVersions) {
    // Three reads followed by three changes, in the order of the calls below.
    answer({{"paid_returns_need_approval", true}, {"row_version", 4}});
    answer({{"force_first_expiry_first_out", false}, {"row_version", 5}});
    answer({{"new_day_time", "07:30"}, {"row_version", 6}});
    answer({{"paid_returns_need_approval", false}, {"row_version", 5}});
    answer({{"force_first_expiry_first_out", true}, {"row_version", 6}});
    answer({{"new_day_time", "06:00"}, {"row_version", 7}});
    EXPECT_TRUE(runTask(client_.paidReturnApproval(login_)).needApproval());
    EXPECT_EQ(runTask(client_.firstExpiryFirstOut(login_)).rowVersion(), 5);
    EXPECT_EQ(runTask(client_.newDayTime(login_)).newDayTime(), "07:30");
    // Sends version 4, the one read earlier, and returns the version from the reply, 5, which is
    // the one to use for the next change.
    EXPECT_EQ(runTask(client_.setPaidReturnApproval(login_, false, 4)).rowVersion(), 5);
    EXPECT_TRUE(runTask(client_.setFirstExpiryFirstOut(login_, true, 5)).forceFirstExpiryFirstOut());
    EXPECT_EQ(runTask(client_.setNewDayTime(login_, "06:00", 6)).newDayTime(), "06:00");
    EXPECT_EQ(line(0), "GET " + pharmacy() + "/paid-return-approval");
    EXPECT_EQ(line(1), "GET " + pharmacy() + "/first-expiry-first-out");
    EXPECT_EQ(line(2), "GET " + pharmacy() + "/new-day-time");
    EXPECT_EQ(line(3), "PATCH " + pharmacy() + "/paid-return-approval");
    EXPECT_EQ(body(3), R"({"paid_returns_need_approval":false,"expected_row_version":4})");
    EXPECT_EQ(body(4), R"({"force_first_expiry_first_out":true,"expected_row_version":5})");
    EXPECT_EQ(body(5), R"({"new_day_time":"06:00","expected_row_version":6})");
}

TEST_F(HumanIdentityCallsTest, SettingAnswersOfTheWrongShapeAreRefused) {
    // The first three are strings that miss the strict form: an hour past 23, a missing leading
    // zero, and a trailing newline that a loose pattern match could let through. The others have a
    // number for the time, text for the version, and an array for the whole object.
    const std::pair<Json, std::string> newDayCases[] = {
        {{{"new_day_time", "24:00"}, {"row_version", 1}}, "Expected HH:MM new-day time"},
        {{{"new_day_time", "7:30"}, {"row_version", 1}}, "Expected HH:MM new-day time"},
        {{{"new_day_time", "07:30\n"}, {"row_version", 1}}, "Expected HH:MM new-day time"},
        {{{"new_day_time", 730}, {"row_version", 1}}, "Expected string new_day_time"},
        {{{"new_day_time", "07:30"}, {"row_version", "1"}}, "Expected row version"},
        {Json::array(), "Expected new-day time"},
    };
    for (const auto& [setting, message] : newDayCases) {
        answer(setting);
        // The expected message is added to the output so that a failing case can be told apart
        // from the others in the loop.
        EXPECT_EQ(outcomeOf([&] { runTask(client_.newDayTime(login_)); }).message, message) << message;
    }
    // Text is not taken as a boolean, so "yes" is refused rather than read as true.
    answer({{"force_first_expiry_first_out", "yes"}, {"row_version", 1}});
    EXPECT_EQ(outcomeOf([&] { runTask(client_.firstExpiryFirstOut(login_)); }).message, "Expected the setting");
    answer(Json::array());
    EXPECT_EQ(outcomeOf([&] { runTask(client_.paidReturnApproval(login_)); }).message, "Expected the returns setting");
}

}  // namespace
}  // namespace tovera::test
