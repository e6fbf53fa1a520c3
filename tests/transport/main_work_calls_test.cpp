/*
 * Covers the Main client's calls for terminal commands, directives, waste and stock work. The
 * cloud tests queue answers on the fake and then check the target and body sent, together with the
 * result or the failure raised. A separate test parses directive deliveries without a cloud.
 * Between them they fix two rules: bad arguments are refused before a request leaves, and an
 * answer must match what was asked in identity, status and attempt.
 */
#include <gtest/gtest.h>

#include "main_cloud_fixture.h"
#include "protocol/core/wire_json.h"
#include "protocol/directives/directive_fixtures.h"
#include "transport/main_work_answers.h"

namespace tovera::test {
namespace {

using namespace main_sample;

// Sixty-four hex digits, the length of a SHA-256 in hex, so it passes the shape check that "ABC"
// fails below.
const std::string kHash(64, 'd');
// The capitals matter: recoverRetailDirective refuses this id, while directiveById sends it as it
// stands.
const std::string kUpperId = "9F8E7D6C-5B4A-4392-8180-7F6E5D4C3B2A";

// Builds a command that belongs to the login's pharmacy, branch and terminal. The payload appears
// twice, as text and as JSON, and both must be changed together to keep them in agreement.
Json commandObject(const std::string& id) {
    return {{"id", id},
            {"pharmacy_id", kPharmacy},
            {"branch_id", kBranch},
            {"terminal_id", kTerminal},
            {"operation_type", "WASTE_HOLD"},
            {"aggregate_type", "WASTE"},
            {"aggregate_id", kRun},
            {"payload_version", 3},
            {"payload_hash", kHash},
            {"payload_text", "{\"lot\":\"1\"}"},
            {"payload", {{"lot", "1"}}},
            {"state", "PENDING"},
            {"retry_count", 2}};
}

class MainWorkCallsTest : public MainCloudFixture {};

TEST_F(MainWorkCallsTest, ListsCommandsOfThisTerminalAndRefusesAnotherCommandsAnswer) {
    cloud_.answer(FakeAnswer::json(200, WireJson::javascript(Json::array({commandObject(kOther)}))));
    cloud_.answer(FakeAnswer::json(200, "[]"));
    // The command answered is kRun while kOther is asked for, so a well-formed command is still
    // refused for its id.
    cloud_.answer(FakeAnswer::json(200, WireJson::javascript(commandObject(kRun))));
    EXPECT_EQ(runTask(client_.pendingCommands(login_, std::nullopt)).at(0).id(), kOther);
    EXPECT_TRUE(runTask(client_.pendingCommands(login_, kOther)).empty());
    EXPECT_EQ(outcomeOf([&] { runTask(client_.commandById(login_, kOther)); }).message, "Wrong command result ID");
    EXPECT_EQ(cloud_.request(0).target, "/api/v1/sync/terminal-operations?terminal_id=" + kTerminal);
    // after_id is added only when the caller passes the last id it has seen; the first request has
    // no such parameter.
    EXPECT_EQ(cloud_.request(1).target,
              "/api/v1/sync/terminal-operations?terminal_id=" + kTerminal + "&after_id=" + kOther);
    EXPECT_EQ(cloud_.request(2).target, "/api/v1/sync/terminal-operations/" + kOther);
}

TEST_F(MainWorkCallsTest, ChecksWhatAcknowledgementsAndFailureReportsAnswer) {
    // The id matches the command, but an answer with just an id and a PENDING state is not
    // accepted as an acknowledgement.
    cloud_.answer(FakeAnswer::json(200, "{\"id\":\"" + kOther + "\",\"state\":\"PENDING\"}"));
    // A 202 is a success in HTTP, yet the failure report accepts only 200. The 409 after it takes
    // the other path and becomes a problem that keeps the server's body unchanged.
    cloud_.answer(FakeAnswer::json(202, "{}"));
    cloud_.answer(FakeAnswer::json(409, R"({"detail":"moved on","code":"COMMAND_SUPERSEDED"})"));
    EXPECT_EQ(outcomeOf([&] { runTask(client_.acknowledgePaymentCommand(login_, kOther, kHash)); }).message,
              "Payment acknowledgement identity differs");
    // The caller gives only the command id and the hash; the terminal comes from the login and the
    // payload version 1 from the client.
    EXPECT_EQ(cloud_.request(0).body,
              "{\"terminal_id\":\"" + kTerminal + "\",\"payload_version\":1,\"payload_hash\":\"" + kHash + "\"}");
    const MainCommandFailureRequest failure(kOther, kHash, "NOT_APPLICABLE", "No such lot", 3, 2);
    EXPECT_EQ(outcomeOf([&] { runTask(client_.reportCommandFailure(login_, failure)); }).message,
              "Command failure requires200");
    const Outcome refused = outcomeOf([&] { runTask(client_.reportCommandFailure(login_, failure)); });
    ASSERT_TRUE(refused.problem);
    EXPECT_EQ(refused.problem->code(), "COMMAND_SUPERSEDED");
    EXPECT_EQ(refused.problem->rawResponse(), R"({"detail":"moved on","code":"COMMAND_SUPERSEDED"})");
    EXPECT_EQ(cloud_.request(2).target, "/api/v1/sync/terminal-operations/" + kOther + "/failure");
}

TEST_F(MainWorkCallsTest, ArgumentsAreCheckedBeforeAnythingIsSent) {
    const std::string stored = R"({"entry_id":"x","expected_row_version":"0"})";
    // Complete for its kind except for checkpoint_id, the field that the failure below must name.
    const Json incorporated = {{"id", kOther},
                               {"payload_hash", kHash},
                               {"expected_retry_count", 0},
                               {"kind", "INCORPORATED"},
                               {"applied_at", "2024-05-01T10:00:00Z"}};
    struct Row {
        const char* name;
        std::function<void()> call;
        const char* expected;
    };
    // The calls are only stored here and run in the loop below. They capture by reference, so
    // stored and incorporated must outlive the table.
    const std::vector<Row> rows = {
        {"unknown editor kind",
         [&] { runTask(client_.executeCountEditor(login_, kOther, "DELETE", R"({"expected_row_version":"3"})")); },
         "Unknown Count editor request kind"},
        {"row version zero", [&] { runTask(client_.executeCountEditor(login_, kOther, "LINE", stored)); },
         "Protocol integer out of range"},
        {"incorporated without checkpoint",
         [&] { runTask(client_.sourceEffectReport(login_, kOther, incorporated)); }, "Expected string checkpoint_id"},
        {"upper-case directive", [&] { runTask(client_.recoverRetailDirective(login_, kUpperId)); },
         "Canonical directive id required"},
        {"path escape", [&] { runTask(client_.waste(login_, "../../identity")); }, "Expected UUID id"},
        {"query escape", [&] { runTask(client_.countDetail(login_, kOther + "?all=1")); }, "Expected UUID id"},
        {"fragment", [&] { runTask(client_.stockTransfer(login_, kOther + "#x")); }, "Expected UUID id"},
        {"payload hash", [&] { runTask(client_.acknowledgePaymentCommand(login_, kOther, "ABC")); },
         "Invalid supplied SHA-256"},
        {"boundary attempt",
         [&] {
             // 2147483648 is one above the largest signed 32-bit value. It is passed as a 64-bit
             // number so that it reaches the range check without wrapping.
             runTask(client_.recordDirectiveBoundary(login_, DirectiveBoundaryRequest(boundaryRequest()),
                                                     2147483648LL));
         },
         "Invalid Full Sync attempt"},
    };
    // The row name is printed on a mismatch, since a line number would be the same for every row.
    for (const Row& row : rows) EXPECT_EQ(outcomeOf(row.call).message, row.expected) << row.name;
    // No answer was queued and no request may have arrived, which proves that the checks ran
    // before sending and not on a reply.
    EXPECT_TRUE(cloud_.requests().empty());
}

TEST_F(MainWorkCallsTest, AnUpperCaseIdentifierIsSentAsGiven) {
    cloud_.answer(FakeAnswer::empty(404));
    // Here a 404 is a problem with its status, even with an empty body; it is not turned into an
    // empty result.
    EXPECT_EQ(outcomeOf([&] { runTask(client_.directiveById(login_, kUpperId)); }).problem->status(), 404);
    EXPECT_EQ(cloud_.request(0).target, "/api/v1/sync/retail-directives/" + kUpperId);
}

TEST_F(MainWorkCallsTest, WasteCancellationReceiptsNeedExactly200) {
    const WasteCancellationReceiptRequest request(kOther, kHash, std::string(64, 'e'), "VOIDED");
    // A 201 is refused by a message of the client's own, because only 200 counts as a receipt. The
    // 409 that follows must surface as the server's problem.
    cloud_.answer(FakeAnswer::json(201, "{}"));
    cloud_.answer(FakeAnswer::json(409, R"({"detail":"late","code":"WASTE_EXECUTED"})"));
    EXPECT_EQ(outcomeOf([&] { runTask(client_.wasteCancellationReceipt(login_, kRun, kOther, request)); }).message,
              "Direct200 Waste cancellation receipt required");
    EXPECT_EQ(outcomeOf([&] {
                  runTask(client_.wasteCancellationReceipt(login_, kRun, kOther, request));
              }).problem->code(),
              "WASTE_EXECUTED");
    EXPECT_EQ(cloud_.request(0).target, "/api/v1/inventory/waste/" + kRun + "/cancellation-receipt");
    EXPECT_EQ(cloud_.request(0).body, WireJson::javascript(request.toJson()));
}

TEST(MainWorkAnswers, ARetryAdvancesTheAttemptAndAFailureReportDoesNot) {
    const MainStoreScope scope = directiveScope();
    const Json retry = {{"request_id", kRequest}, {"payload_hash", kPayloadHash}, {"expected_retry_count", 1}};
    // The failure report starts as a copy of the retry, so both requests name the same id, hash
    // and expected count of 1.
    Json failure = retry;
    failure["outcome"] = "UNKNOWN";
    failure["code"] = "OWNER_FAILED";
    failure["message"] = "Owner failed";
    const std::string sameAttempt = WireJson::javascript(delivery("FAILED", 1));
    const std::string nextAttempt = WireJson::javascript(delivery("PENDING", 2));
    const DirectiveRetryRequest retryRequest(retry);
    const DirectiveFailureRequest failureRequest(failure);
    // The request expects count 1, so an accepted retry must come back as attempt 2. The delivery
    // still at attempt 1 shows that nothing advanced and is refused.
    EXPECT_EQ(MainWorkAnswers::retried(nextAttempt, scope, kDirectiveId, retryRequest).attempt(), 2);
    EXPECT_EQ(outcomeOf([&] { MainWorkAnswers::retried(sameAttempt, scope, kDirectiveId, retryRequest); }).message,
              "Directive retry response differs");
    // A failure report has the opposite rule: attempt 1 in state FAILED is the right answer, and
    // the pending attempt 2 is refused.
    EXPECT_EQ(MainWorkAnswers::failed(sameAttempt, scope, kDirectiveId, failureRequest).state(), "FAILED");
    EXPECT_EQ(outcomeOf([&] { MainWorkAnswers::failed(nextAttempt, scope, kDirectiveId, failureRequest); }).message,
              "Directive failure response differs");
}

}  // namespace
}  // namespace tovera::test
