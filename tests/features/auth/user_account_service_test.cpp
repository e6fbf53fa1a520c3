/*
 * Pins down the rules of the fake cloud service that other tests lean on: which account may read
 * what, which bodies are refused, and when a scripted refusal is used up. Calls go either through
 * the real client, whose thrown problem is turned back into a status, or through a bare transport
 * that can send what the client would not. A scripted refusal is armed first, then a caller
 * without the right is turned away by the ordinary check, and only a caller who passes that check
 * receives it. Most requests take their token from the current session, so signing in comes before
 * them and signing out before the next account.
 */
#include <gtest/gtest.h>

#include <functional>

#include "human_session_fixture.h"
#include "protocol/core/wire_json.h"
#include "protocol/sync/main_store_scope.h"
#include "support/fake_payout_service.h"
#include "support/fake_report_service.h"
#include "support/fake_return_requests.h"
#include "support/fake_setup_catalogue.h"
#include "support/fake_transfer_service.h"
#include "support/untimed_transport_clock.h"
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
    // The status the service answers a request sent as it is, with `token` as its bearer.
    int answerStatus(const std::string& method, const std::string& path, const std::string& token,
                     const Json& body = {}) {
        HttpHeaders headers = {{"Authorization", "Bearer " + token}};
        if (!body.is_null()) headers.emplace_back("Content-Type", "application/json");
        return runTask(bare_.exchange({method, cloud_.origin() + path, headers,
                                       body.is_null() ? std::optional<std::string>() : WireJson::javascript(body)}))
            .status();
    }

    // The members from here on are initialised from the base fixture's cloud_ and service_, which
    // exist by then. Both branches are therefore known to the service before any test body runs.
    CloudTransport bare_{untimedCloudSettings(cloud_.clientTls())};

    const std::string downtown_ = service_.branches().front().id;
    const std::string harbour_ = service_.addBranch("Harbour");
};

TEST_F(UserAccountServiceTest, SectionsAndBranchesBoundWhatAStaffAccountReads) {
    // One account has the right sections but only one branch, the other has that branch but not
    // the sections. Each 403 below thus has a single cause: the branch or the section.
    service_.addStaff("omar", "omar-password", {"overview", "count_review"}, {downtown_});
    service_.addStaff("sara", "sara-password", {"transfers"}, {downtown_});
    struct Row {
        const char* what;
        const char* user;
        std::function<void(HumanCloudClient&, const HumanLoginResponse&)> call;
        int status;
    };
    // Local copies let the row lambdas capture the ids by value instead of capturing the fixture
    // through its members.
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
        // The password is built from the user name and must match the one given to addStaff above.
        // The row's call then uses the response of this sign-in, so the sign-out has to come after
        // it.
        signIn(row.user, std::string(row.user) + "-password");
        EXPECT_EQ(statusOf([&] { row.call(client_, login()); }), row.status);
        runTask(controller_->logout());
    }
    signInOwner();
    EXPECT_EQ(statusOf([&] { runTask(client_.firstExpiryFirstOut(login())); }), 200) << "the owner opens every section";
}

TEST_F(UserAccountServiceTest, AScriptedRefusalWaitsForAValidTokenAndUnknownFieldsAreRefused) {
    signInOwner();
    // A copy of the response, because the token is needed after the session that produced it has
    // ended.
    const HumanLoginResponse ended = login();
    runTask(controller_->logout());
    service_.revokeAll();
    service_.refuseNext("/api/v1/reports/overview", FakeAnswer::problem(503, "BUSY", "Busy"));
    // The revoked token gets 401 and leaves the scripted 503 in place, which the owner's next
    // valid request then receives. Had the script been checked first, the two statuses would be
    // swapped.
    EXPECT_EQ(statusOf([&] { runTask(client_.overview(ended, std::nullopt)); }), 401);
    signInOwner();
    EXPECT_EQ(statusOf([&] { runTask(client_.overview(login(), std::nullopt)); }), 503);

    const auto loginWith = [&](Json body) {
        return runTask(bare_.exchange({"POST", cloud_.origin() + "/api/v1/identity/auth/login",
                                      {{"Content-Type", "application/json"}}, WireJson::javascript(body)}))
            .status();
    };
    const Json known = {{"accountNumber", FakeHumanService::kAccountNumber},
                        {"username", FakeHumanService::kOwnerName},
                        {"password", FakeHumanService::kOwnerPassword}};
    // The same body is accepted without the extra member, so the 400 that follows can only come
    // from "remember".
    EXPECT_EQ(loginWith(known), 200);
    Json extra = known;
    extra["remember"] = true;
    EXPECT_EQ(loginWith(extra), 400);
}

TEST_F(UserAccountServiceTest, EachSectionIsCheckedBeforeAScriptedRefusalOfItsRoutes) {
    FakeTransferService transfers(cloud_, service_);
    FakeSetupCatalogue setup(cloud_, service_);
    FakePayoutService payouts(cloud_, service_);
    FakeReportService reports(cloud_, service_);
    const FakeAnswer busy = FakeAnswer::problem(503, "BUSY", "Busy");
    const std::string products = "/api/v1/catalog/pharmacies/" + std::string(FakeHumanService::kPharmacy) + "/products";
    const std::string sales = "/api/v1/reports/sales";
    struct Row {
        std::string section;
        // The query belongs to the request only. For the sales report the refusal is armed on the
        // path without it.
        std::string path;  // with its query
        std::function<void()> refuseNext;
    };
    const std::vector<Row> rows = {
        {"transfers", FakeTransferService::kTransfers,
         [&] { transfers.refuseNext(FakeTransferService::kTransfers, busy); }},
        {"setup", products, [&] { setup.refuseNext(products, busy); }},
        {"recall", setup.recallsPath() + "/batches/" + downtown_,
         [&] { setup.refuseNext(setup.recallsPath() + "/batches/" + downtown_, busy); }},
        {"payouts", "/api/v1/pos/branches/" + downtown_ + "/management-payouts",
         [&] { payouts.refuseNext("list", busy); }},
        {"report_sales",
         sales + "?pharmacy_id=" + FakeHumanService::kPharmacy + "&branch_ids=" + downtown_ +
             "&from=2024-03-01&to=2024-03-15",
         [&] { reports.answerNext(sales, busy); }},
    };
    // This account has the right branch and a section that no row asks for, so its 403s come from
    // the missing section and not from the branch.
    service_.addStaff("omar", "omar-password", {"overview"}, {downtown_});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.section);
        // The row's position gives each holder a name of its own, from holder0 to holder4. This
        // works because the loop takes rows by reference; the address of a copy would not lie
        // inside the vector.
        const std::string holder = "holder" + std::to_string(&row - rows.data());
        service_.addStaff(holder, "holder-password", {row.section}, {downtown_});
        // Armed once for two requests. The first is refused with 403 and must not use it up, or
        // the holder would not get 503.
        row.refuseNext();
        signIn("omar", "omar-password");
        EXPECT_EQ(answerStatus("GET", row.path, login().token()), 403) << "without the section";
        runTask(controller_->logout());
        signIn(holder, "holder-password");
        EXPECT_EQ(answerStatus("GET", row.path, login().token()), 503) << "the refusal waited for its section";
        runTask(controller_->logout());
    }
}

TEST_F(UserAccountServiceTest, ATransferCreationWithAMemberTheServiceDoesNotKnowIsRefused) {
    FakeTransferService transfers(cloud_, service_);
    const std::string product = transfers.addProduct("Panadol");
    const std::string box = transfers.addUnit(product, "Box", "10.000000");
    signInOwner();
    // One box of 10.000000 base units gives the requested base quantity of 10.000000, so the line
    // agrees with the unit added above.
    const Json line = {{"product_ref", {{"kind", "CENTRAL"}, {"id", product}}},
                       {"packaging_unit_id", box},
                       {"requested_quantity", "1.000000"},
                       {"requested_base_quantity", "10.000000"}};
    // Reads the user id from the current session, so it can only be called after the sign-in. Each
    // body gets its own request number, which keeps a repeated number from being the cause of a
    // refusal.
    const auto creation = [&](const std::string& number, const Json& lineSent) {
        return Json{{"pharmacy_id", FakeHumanService::kPharmacy},
                    {"source_branch_id", downtown_},
                    {"destination_branch_id", harbour_},
                    {"request_number", number},
                    {"requested_by_user_id", login().user().id()},
                    {"lines", Json::array({lineSent})}};
    };
    struct Row {
        const char* what;
        Json body;
    };
    // Each bad body is a valid one with a single unknown member, placed at a different depth: in
    // the line, in the product reference inside it, or at the top.
    Json extraLine = line;
    extraLine["note"] = "urgent";
    Json extraReference = line;
    extraReference["product_ref"]["scope"] = "CENTRAL";
    Json extraBody = creation("TR-1", line);
    extraBody["priority"] = "HIGH";
    const std::vector<Row> rows = {
        {"the body", extraBody},
        {"a line", creation("TR-2", extraLine)},
        {"a product reference", creation("TR-3", extraReference)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(answerStatus("POST", FakeTransferService::kTransfers, login().token(), row.body), 400);
    }
    // None of the refused bodies may have created a transfer. The untouched line is then accepted
    // with 201 and counted once, which shows that the extra members alone caused the 400s.
    EXPECT_EQ(transfers.applied("CREATE"), 0);
    EXPECT_EQ(answerStatus("POST", FakeTransferService::kTransfers, login().token(), creation("TR-4", line)), 201);
    EXPECT_EQ(transfers.applied("CREATE"), 1);
}

TEST_F(UserAccountServiceTest, AScriptedReturnRequestRefusalWaitsForTheTokenOfItsCaller) {
    const std::string mainToken = "main-terminal-token";
    // The two routes take different callers: the list wants a signed-in user's token, a single
    // request wants the Main's. Each is tried with the other's token first.
    FakeReturnRequests requests(cloud_, service_, MainStoreScope(FakeHumanService::kPharmacy, downtown_,
                                                                 FakeHumanService::kMainTerminal),
                                mainToken, [] { return UtcDateTime{}; });
    signInOwner();
    const std::string list = std::string(FakeReturnRequests::kRequests) + "?state=WAITING";
    // The pharmacy's id stands where a request id belongs, and the test creates no request, so a
    // read that passes the token check ends in 404.
    const std::string read = std::string(FakeReturnRequests::kRequests) + "/" + FakeHumanService::kPharmacy;
    const FakeAnswer busy = FakeAnswer::problem(503, "BUSY", "Busy");

    requests.refuseNext("list", busy);
    // The wrong token gets 401 and the refusal stays armed. The owner then receives it once as
    // 503, and the same request after that is answered normally.
    EXPECT_EQ(answerStatus("GET", list, mainToken), 401) << "the Main's token lists nothing";
    EXPECT_EQ(answerStatus("GET", list, login().token()), 503);
    EXPECT_EQ(answerStatus("GET", list, login().token()), 200);

    requests.refuseNext("read", busy);
    EXPECT_EQ(answerStatus("GET", read, login().token()), 401) << "a user's token reads no request of the Main";
    EXPECT_EQ(answerStatus("GET", read, mainToken), 503);
    EXPECT_EQ(answerStatus("GET", read, mainToken), 404);
}

}  // namespace
}  // namespace tovera::test
