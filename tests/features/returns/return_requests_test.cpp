/*
 * Runs paid return requests through both clients against one fake service: the Main asks and reads
 * with main_, the signed-in user lists and decides with client_. Expected failures pass through
 * refusalOf(), which turns them into a short text to compare. Most checks depend on what earlier
 * calls left in the fake, so the order of steps within a test matters.
 */
#include <gtest/gtest.h>

#include "features/returns/return_requests_fixture.h"
#include "protocol/core/problem_details.h"
#include "protocol/returns/return_request.h"

namespace tovera::test {
namespace {

// "<status> <refusal code>" of the problem the call fails with, or "accepted".
std::string refusalOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const ProblemFailure& failure) {
        // A problem without a refusal code leaves the status and a trailing space. Exceptions of
        // other types are not caught and fail the test.
        return std::to_string(failure.problem().status()) + " " + failure.problem().refusal().value_or("");
    }
    return "accepted";
}

class ReturnRequestsTest : public ReturnRequestsFixture {};

TEST_F(ReturnRequestsTest, AnAskedReturnWaitsUntilAUserDecidesItOnceAndTheMainReadsTheDecision) {
    requests_.nameBranch("Downtown");
    requests_.quoteWith([](const Json&) { return paidReturnQuoteJson(); });
    const std::string id = ask(1);
    // The request takes the id of its intent, so tests can name it as paidId(n).
    EXPECT_EQ(id, paidId(1));
    EXPECT_EQ(runTask(main_.paidReturnRequest(mainLogin_, id)).at("state"), "WAITING");

    // Without the flag the call lists waiting requests; with `true` it lists decided ones.
    const std::vector<ReturnRequest> waiting = runTask(client_.paidReturnRequests(user()));
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting[0].orderNumber(), "A-17");
    EXPECT_EQ(waiting[0].branchName(), "Downtown");
    // The total arrives unpadded here; the page is what shows it as "30.50".
    EXPECT_EQ(waiting[0].grandTotal(), "30.5");
    EXPECT_EQ(waiting[0].lines().at(0).batch(), "B-7");
    EXPECT_TRUE(runTask(client_.paidReturnRequests(user(), true)).empty());

    EXPECT_TRUE(runTask(client_.decidePaidReturnRequest(user(), id, true, std::nullopt)).approved());
    const Json decided = runTask(main_.paidReturnRequest(mainLogin_, id));
    EXPECT_EQ(decided.at("state"), "APPROVED");
    EXPECT_EQ(decided.at("decided_by_user_id"), service_.account(FakeHumanService::kOwnerName)->id);
    EXPECT_EQ(decided.at("decided_by_name"), "Amal");
    EXPECT_TRUE(runTask(client_.paidReturnRequests(user())).empty());
    EXPECT_EQ(runTask(client_.paidReturnRequests(user(), true)).at(0).id(), id);

    // The first decision stands: a later, opposite one gets a conflict and changes nothing.
    EXPECT_EQ(refusalOf([&] { runTask(client_.decidePaidReturnRequest(user(), id, false, "Late")); }), "409 CONFLICT");
    EXPECT_EQ(requests_.request(id)->at("state"), "APPROVED");
}

TEST_F(ReturnRequestsTest, ARefusalKeepsItsReasonAndTheDecidedListIsNewestFirst) {
    const std::string first = ask(1);
    EXPECT_EQ(runTask(client_.decidePaidReturnRequest(user(), first, false, std::nullopt)).reason(), std::nullopt);
    const std::string second = ask(2);
    const ReturnRequest refused = runTask(client_.decidePaidReturnRequest(user(), second, false, "Damaged box"));
    EXPECT_EQ(refused.state(), "REFUSED");
    EXPECT_EQ(refused.reason(), "Damaged box");
    // The fixture's clock does not move in this test, so its time cannot tell the two decisions
    // apart.
    const std::vector<ReturnRequest> decided = runTask(client_.paidReturnRequests(user(), true));
    ASSERT_EQ(decided.size(), 2u);
    EXPECT_EQ(decided[0].id(), second);
    EXPECT_EQ(decided[1].id(), first);
}

TEST_F(ReturnRequestsTest, TheServiceRefusesWhatItWouldRefuse) {
    const std::string staff = "clerk";
    // This account has "overview" but not "returns", so listing and deciding are both forbidden to
    // it below.
    service_.addStaff(staff, "clerk-password", {"overview"});
    ask(1);
    // Asking again with an unchanged intent creates nothing new, though it counts as a second
    // call.
    EXPECT_EQ(ask(1), paidId(1)) << "the same intent asked again answers its request";
    EXPECT_EQ(requests_.callsOf("ask"), 2);

    // The same id with other content is a conflict, not a repeat.
    Json changed = intent(1);
    changed["business_date"] = "2024-05-03";
    EXPECT_EQ(refusalOf([&] { runTask(main_.requestPaidReturnApproval(mainLogin_, changed, display())); }),
              "409 CONFLICT");
    // Refused because request 1 still waits; a different intent has to wait for its decision.
    EXPECT_EQ(refusalOf([&] { ask(2); }), "409 RETURN_UNRESOLVED");
    EXPECT_EQ(refusalOf([&] { runTask(main_.paidReturnRequest(mainLogin_, paidId(9))); }), "404 NOT_FOUND");
    EXPECT_EQ(refusalOf([&] { runTask(client_.decidePaidReturnRequest(user(), paidId(9), true, std::nullopt)); }),
              "404 NOT_FOUND");
    EXPECT_EQ(refusalOf([&] {
                  // One character over the limit of 500.
                  runTask(client_.decidePaidReturnRequest(user(), paidId(1), false, std::string(501, 'x')));
              }),
              "400 VALIDATION_ERROR");

    // user() reads the current login at each call, so the same calls now run as the clerk.
    signIn(staff, "clerk-password");
    EXPECT_EQ(refusalOf([&] { runTask(client_.paidReturnRequests(user())); }), "403 FORBIDDEN");
    EXPECT_EQ(refusalOf([&] { runTask(client_.decidePaidReturnRequest(user(), paidId(1), true, std::nullopt)); }),
              "403 FORBIDDEN");
    EXPECT_EQ(requests_.request(paidId(1))->at("state"), "WAITING");

    requests_.needApproval(false);
    // Request 1 is decided first, so the refusal of ask(3) comes from approvals being switched off
    // and not from an unresolved return.
    requests_.decide(paidId(1), false, "u-2", "Other");
    EXPECT_EQ(refusalOf([&] { ask(3); }), "409 RETURNS_DONE_ON_MAIN");
}

TEST_F(ReturnRequestsTest, ALostAnswerWasStillAskedAndAScriptedRefusalChangesNothing) {
    // The service takes the request but its answer never arrives, so the caller sees status 0. The
    // request exists all the same, and asking again would be a repeat.
    requests_.loseNextAnswer("ask");
    EXPECT_EQ(refusalOf([&] { ask(1); }), "0 TRANSPORT_UNAVAILABLE");
    EXPECT_EQ(requests_.request(paidId(1))->at("state"), "WAITING");
    // The scripted refusal is used up by one read; the next read gets the real state.
    requests_.refuseNext("read", FakeAnswer::problem(503, "UNAVAILABLE", "Down for a moment"));
    EXPECT_EQ(refusalOf([&] { runTask(main_.paidReturnRequest(mainLogin_, paidId(1))); }), "503 UNAVAILABLE");
    EXPECT_EQ(runTask(main_.paidReturnRequest(mainLogin_, paidId(1))).at("state"), "WAITING");
}

}  // namespace
}  // namespace tovera::test
