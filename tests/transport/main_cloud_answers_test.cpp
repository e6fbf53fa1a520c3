/*
 * Exercises the checks made on the cloud's answers directly, with no server or client in between.
 * Each test starts from an answer that passes and then changes one thing at a time, so a refusal
 * can be traced to that one field. Full Sync runs are built as JSON and decoded first, while the
 * display and heartbeat checks take a whole HTTP answer.
 */
#include "transport/main_cloud_answers.h"

#include <gtest/gtest.h>

#include "main_cloud_fixture.h"
#include "protocol/core/text.h"
#include "protocol/core/wire_json.h"
#include "protocol/full_sync/full_sync_reports.h"

namespace tovera::test {
namespace {

using namespace main_sample;

HttpAnswer answerOf(int status, const Json& body) { return {{status, {}, {}}, WireJson::javascript(body)}; }

// Goes through the real decoder, so a changed sample has to be a readable run before the check
// under test sees it.
FullSyncRun runFrom(Json run) { return FullSyncRun::decode(WireJson::javascript(run)); }

TEST(MainCloudAnswers, APauseAcknowledgementMustEchoWhatWasSent) {
    const FullSyncPause pause(ProtocolInt64::parse("10"), 0);
    // The attempt number 0 equals the one the pause was made with; the last row below raises it to
    // 1 to break that match.
    Json paused = runObject("RECONCILING", 0);
    paused["pause_sequence"] = "10";
    paused["pause_hash"] = pause.hash();
    EXPECT_NO_THROW(MainCloudAnswers::requirePaused(runFrom(paused), pause));
    struct Row {
        const char* name;
        const char* key;
        Json value;
    };
    for (const Row& row : {Row{"sequence", "pause_sequence", "11"}, Row{"hash", "pause_hash", std::string(64, 'e')},
                           Row{"attempt", "retry_count", 1}}) {
        // A fresh copy for each row, so that earlier changes do not pile up and hide which field
        // was refused.
        Json changed = paused;
        changed[row.key] = row.value;
        EXPECT_EQ(outcomeOf([&] { MainCloudAnswers::requirePaused(runFrom(changed), pause); }).message,
                  "Full Sync pause acknowledgement conflicts")
            << row.name;
    }
}

TEST(MainCloudAnswers, ARefreshAnswerMustBeAFreshSuccessorOfTheCurrentRun) {
    // The new run has its own id and names the current run as the one it supersedes. Both that
    // link and a retry count of 0 are needed: the two refusals below break one each and get the
    // same message.
    Json successor = runObject("REQUESTED", 0, kOther);
    successor["supersedes_run_id"] = kRun;
    EXPECT_NO_THROW(MainCloudAnswers::requireSuccessor(runFrom(successor), kRun));
    successor["supersedes_run_id"] = kCheckpoint;
    EXPECT_EQ(outcomeOf([&] { MainCloudAnswers::requireSuccessor(runFrom(successor), kRun); }).message,
              "Foreign refresh successor");
    Json retried = runObject("REQUESTED", 1, kOther);
    retried["supersedes_run_id"] = kRun;
    EXPECT_EQ(outcomeOf([&] { MainCloudAnswers::requireSuccessor(runFrom(retried), kRun); }).message,
              "Foreign refresh successor");
}

TEST(MainCloudAnswers, TheMainDisplayMustBeOfTheBranchWithItsLists) {
    const Json display = {{"branch_id", kBranch}, {"places", Json::array()}, {"products", Json::array()}};
    EXPECT_EQ(MainCloudAnswers::mainDisplay(answerOf(200, display), kBranch), display);
    // One row names another branch; the other two put an object or null where a list is required.
    for (const auto& [key, value] : std::vector<std::pair<const char*, Json>>{
             {"branch_id", lowerAscii(kOther)}, {"places", Json::object()}, {"products", nullptr}}) {
        Json changed = display;
        changed[key] = value;
        EXPECT_EQ(outcomeOf([&] { MainCloudAnswers::mainDisplay(answerOf(200, changed), kBranch); }).message,
                  "Main display details required")
            << key;
    }
    // A body that is not JSON fails as a format error, before its fields can be judged.
    EXPECT_EQ(outcomeOf([] { MainCloudAnswers::mainDisplay({{200, {}, {}}, "{"}, kBranch); }).type,
              "FormatException");
}

TEST(MainCloudAnswers, AHeartbeatNeedsNoContentAndAnythingElseIsATolerantProblem) {
    EXPECT_NO_THROW(MainCloudAnswers::heartbeat({{204, {}, {}}, ""}));
    // Even a 200 counts as a failure here, since only 204 is accepted. With no body to read a
    // detail from, the text is made from the status and the empty raw response is kept.
    const Outcome ok = outcomeOf([] { MainCloudAnswers::heartbeat({{200, {}, {}}, ""}); });
    ASSERT_TRUE(ok.problem);
    EXPECT_EQ(ok.problem->detail(), "Request failed (HTTP 200)");
    EXPECT_EQ(ok.problem->rawResponse(), "");
}

}  // namespace
}  // namespace tovera::test
