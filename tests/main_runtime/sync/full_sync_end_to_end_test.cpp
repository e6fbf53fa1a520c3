// Every Full Sync reason through the Main's runtime against the stateful fake cloud.
#include <gtest/gtest.h>

#include "main_runtime/sync/full_sync_cloud_fixture.h"

namespace tovera::test {
namespace {

// True when a succeeded run of this reason keeps its gate until its proof is consumed. The
// expectations branch on it: a held run must end CONSUMED after one CONSUME action, any other must
// rest at SUCCEEDED with no action.
bool held(FullSyncReason reason) { return holdsGateWhenSucceeded(reason); }

class FullSyncEndToEndTest : public FullSyncCloudTest, public ::testing::WithParamInterface<FullSyncRequest> {};

// Runs once for each reason with an untwisted service, so the whole path must finish on attempt 0
// within a single perform.
TEST_P(FullSyncEndToEndTest, ARequestRunsToItsEndUploadingEveryCommandOnce) {
    const FullSyncRequest& request = GetParam();
    prepare(request);
    attach();

    EXPECT_EQ(perform(request), "none");

    const FullSyncEndState state = endState();
    SCOPED_TRACE(::testing::PrintToString(state));
    const std::string reason(fullSyncReasonText(request.reason));
    // Comparing the whole vector also proves that no second run was begun. For the user request
    // the only entry is "USER SUCCEEDED attempt 0", for new_day it is "NEW_DAY CONSUMED attempt
    // 0".
    EXPECT_EQ(state.runs, std::vector<std::string>{reason + (held(request.reason) ? " CONSUMED" : " SUCCEEDED") +
                                                   " attempt 0"});
    EXPECT_EQ(state.serverRuns, std::vector<std::string>{held(request.reason)
                                                             ? "CONSUMED retry 0 gate free consumed by the control"
                                                             : "SUCCEEDED retry 0 gate free unconsumed"});
    EXPECT_EQ(state.gates, request.gatesAfter);
    EXPECT_EQ(state.records, request.recordsAfter);
    EXPECT_EQ(state.actions, held(request.reason) ? std::vector<std::string>{"CONSUME attempt 0 answered"}
                                                  : std::vector<std::string>{});
    // Exactly one upload each: zero would mean a command was left behind, two that the sync sent
    // it again.
    for (const std::string& envelope : envelopes_) EXPECT_EQ(branch_->uploadsOf(envelope), 1);
    EXPECT_EQ(state.appliedEnvelopes, (std::vector<std::string>{"command 1", "command 2", "command 3"}));
}

INSTANTIATE_TEST_SUITE_P(EveryReason, FullSyncEndToEndTest, ::testing::ValuesIn(everyFullSyncRequest()),
                         [](const auto& info) { return info.param.name; });

// A twisted run and what it leaves.
struct TwistedCase {
    // Looked up with fullSyncRequestNamed, which throws on an unknown name, and reused as the
    // test's name suffix, so it must be unique and hold only letters, digits and underscores.
    std::string request;
    std::vector<std::string> runs;
    std::vector<std::string> actions;
    std::vector<std::string> serverRuns;
};

void PrintTo(const TwistedCase& twisted, std::ostream* out) { *out << twisted.request; }

class TwistedFullSyncTest : public FullSyncCloudTest, public ::testing::WithParamInterface<TwistedCase> {};

TEST_P(TwistedFullSyncTest, ARequestWhoseServiceTwistsTheRunStillEndsWithItsProofSpent) {
    const FullSyncRequest& request = fullSyncRequestNamed(GetParam().request);
    prepare(request);
    attach();

    // The twist has to be overcome inside this one call; a failure that reached the caller would
    // give something other than "none".
    EXPECT_EQ(perform(request), "none");

    const FullSyncEndState state = endState();
    SCOPED_TRACE(::testing::PrintToString(state));
    EXPECT_EQ(state.runs, GetParam().runs);
    EXPECT_EQ(state.actions, GetParam().actions);
    EXPECT_EQ(state.serverRuns, GetParam().serverRuns);
    EXPECT_EQ(state.gates, request.gatesAfter);
    EXPECT_EQ(state.records, request.recordsAfter);
    EXPECT_EQ(state.appliedEnvelopes, (std::vector<std::string>{"command 1", "command 2", "command 3"}));
}

// The two twists recover differently. A refused completion keeps its one run and raises the
// attempt from 0 to 1, matched by retry 1 on the server. A refresh leaves two runs, the superseded
// one and its successor, both at attempt 0.
INSTANTIATE_TEST_SUITE_P(
    Twists, TwistedFullSyncTest,
    ::testing::Values(
        // The stale completion is reported as the Main's own failure and retried under the next attempt.
        TwistedCase{"user_stale_checkpoint",
                    {"USER SUCCEEDED attempt 1"},
                    {"FAILURE attempt 0 answered", "RETRY attempt 0 answered"},
                    {"SUCCEEDED retry 1 gate free unconsumed"}},
        // The day stays closed at the first opening: the proof is refreshed and the successor opens it.
        TwistedCase{"new_day_pending_settlement",
                    {"NEW_DAY SUPERSEDED attempt 0", "NEW_DAY CONSUMED attempt 0"},
                    {"CONSUME attempt 0 unanswered", "REFRESH attempt 0 answered", "CONSUME attempt 0 answered"},
                    {"SUPERSEDED retry 0 gate free unconsumed", "CONSUMED retry 0 gate free consumed by the control"}}),
    [](const auto& info) { return info.param.request; });

using FullSyncLostAnswerTest = FullSyncCloudTest;

TEST_F(FullSyncLostAnswerTest, ANewDayAskedAgainAfterItsProofRefreshLostItsAnswerOpensTheDayOnTheSameSuccessor) {
    const FullSyncRequest& request = fullSyncRequestNamed("new_day_pending_settlement");
    prepare(request);
    attach();
    // Set before perform so that it hits the first refresh: the request goes out, but the
    // connection closes before its answer arrives. The first perform therefore fails and the
    // second has to pick up from there.
    fullSync_->deliverNext("refresh", FakeAnswer::Delivery::closeAfterRequest);

    EXPECT_NE(perform(request), "none");
    EXPECT_EQ(perform(request), "none");

    const FullSyncEndState state = endState();
    SCOPED_TRACE(::testing::PrintToString(state));
    // Still just two runs after two performs: a repeated ask that made another successor would add
    // a third entry here and in serverRuns.
    EXPECT_EQ(state.runs, (std::vector<std::string>{"NEW_DAY SUPERSEDED attempt 0", "NEW_DAY CONSUMED attempt 0"}));
    EXPECT_EQ(state.serverRuns, (std::vector<std::string>{"SUPERSEDED retry 0 gate free unconsumed",
                                                          "CONSUMED retry 0 gate free consumed by the control"}));
    EXPECT_EQ(state.gates, request.gatesAfter);
    EXPECT_EQ(state.records, request.recordsAfter);
}

}  // namespace
}  // namespace tovera::test
