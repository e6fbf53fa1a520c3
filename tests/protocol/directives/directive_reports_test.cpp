/*
 * Tests the directive request, acknowledgement, delivery and report types by constructing them
 * from JSON and matching the exact refusal message. Builder functions make a valid object, a table
 * row edits a fresh copy of it, and formatRefusal turns the construction into "accepted" or the
 * message. The pieces build on each other: failureRequest extends retryRequest, and report joins
 * one of the two to a delivery answer. Rows with two faults also pin which check runs first, so
 * reordering the checks can break them even when the same input is still refused.
 */
#include "protocol/directives/directive_reports.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "protocol/directives/directive_fixtures.h"
#include "protocol/directives/directive_technical_requests.h"
#include "support/refusal.h"

namespace tovera {
namespace {

using test::formatRefusal;

using Mutation = test::NamedMutation;

const std::string kRequestId = "98000000-0000-4000-8000-000000000001";

// Expected attempt 2 is the number the answers in report() are built around: 2 for a failure, 3
// for a retry.
Json retryRequest() {
    return Json{{"request_id", kRequestId}, {"payload_hash", test::kPayloadHash}, {"expected_retry_count", 2}};
}

// Adds three keys to the retry request, so the two shapes differ by code, message and outcome and
// neither passes for the other.
Json failureRequest() {
    Json request = retryRequest();
    request["code"] = "RECALL_EXECUTION_UNKNOWN";
    request["message"] = "Recall execution needs technical recovery.";
    request["outcome"] = "UNKNOWN";
    return request;
}

// Wrong type, null, wrong length and wrong value of code, message or outcome share one message;
// the other fields have messages of their own.
TEST(DirectiveTechnicalRequests, Rules) {
    const std::vector<Mutation> cases{
        {"the valid report", [](Json&) {}, "accepted"},
        {"missing outcome", [](Json& r) { r.erase("outcome"); }, "Receipt fields differ from endpoint schema"},
        {"upper-case request", [](Json& r) { r["request_id"] = "98000000-0000-4000-8000-00000000000D"; },
         "Canonical directive request_id required"},
        {"hash of 65", [](Json& r) { r["payload_hash"] = std::string(65, 'a'); }, "Invalid supplied SHA-256"},
        {"attempt negative", [](Json& r) { r["expected_retry_count"] = -1; }, "Invalid Full Sync attempt"},
        {"code as a number", [](Json& r) { r["code"] = 5; }, "Exact UNKNOWN directive failure required"},
        {"message missing its value", [](Json& r) { r["message"] = nullptr; },
         "Exact UNKNOWN directive failure required"},
        {"outcome as a list", [](Json& r) { r["outcome"] = Json::array({"UNKNOWN"}); },
         "Exact UNKNOWN directive failure required"},
        {"code of 32 emoji, 64 code units",
         [](Json& r) {
             // Each emoji is four UTF-8 bytes but two UTF-16 code units. 32 of them make 128 bytes
             // and 64 units, and pass, so the limit of 64 can't be a byte count.
             std::string code;
             for (int i = 0; i < 32; ++i) code += "\xF0\x9F\x98\x80";
             r["code"] = code;
         },
         "accepted"},
        {"code of 33 emoji, 66 code units",
         [](Json& r) {
             // 33 characters would fit a limit of 64 characters; the refusal comes from their 66
             // code units.
             std::string code;
             for (int i = 0; i < 33; ++i) code += "\xF0\x9F\x98\x80";
             r["code"] = code;
         },
         "Exact UNKNOWN directive failure required"},
        {"bad hash before a bad code",
         [](Json& r) {
             // Both fields are bad, and the hash message wins: the hash has to be checked before
             // the code.
             r["payload_hash"] = "x";
             r["code"] = "";
         },
         "Invalid supplied SHA-256"},
        {"code of 64", [](Json& r) { r["code"] = std::string(64, 'C'); }, "accepted"},
        {"code of 65", [](Json& r) { r["code"] = std::string(65, 'C'); }, "Exact UNKNOWN directive failure required"},
        {"empty code", [](Json& r) { r["code"] = ""; }, "Exact UNKNOWN directive failure required"},
        {"message of 2000", [](Json& r) { r["message"] = std::string(2000, 'm'); }, "accepted"},
        {"message of 2001", [](Json& r) { r["message"] = std::string(2001, 'm'); },
         "Exact UNKNOWN directive failure required"},
        {"outcome APPLIED", [](Json& r) { r["outcome"] = "APPLIED"; }, "Exact UNKNOWN directive failure required"},
    };
    for (const Mutation& c : cases) {
        // Built anew for each row, so that one row's fault can't leak into the next.
        Json request = failureRequest();
        c.mutate(request);
        // The braces matter: as a statement, DirectiveFailureRequest(request); would declare a new
        // variable called request instead of constructing from the JSON.
        EXPECT_EQ(formatRefusal([&] { DirectiveFailureRequest{request}; }), c.expected) << c.fault;
    }
    const DirectiveRetryRequest retry(retryRequest());
    EXPECT_EQ(retry.requestId(), kRequestId);
    EXPECT_EQ(retry.expectedRetryCount(), 2);
    EXPECT_EQ(retry.toJson(), retryRequest());
    // A valid failure request is still refused as a retry, because its three additional keys break
    // the exact key set.
    EXPECT_EQ(formatRefusal([] { DirectiveRetryRequest{failureRequest()}; }),
              "Receipt fields differ from endpoint schema");
}

TEST(DirectiveAckRequest, Rules) {
    const Json ack{{"application_id", test::kApplicationId},
                   {"application_hash", std::string(64, 'c')},
                   {"payload_hash", test::kPayloadHash}};
    EXPECT_EQ(DirectiveAckRequest(ack).applicationId(), test::kApplicationId);
    // The added key is a legitimate one in a failure request, yet an acknowledgement takes its
    // three keys and no more.
    Json extra = ack;
    extra["outcome"] = "APPLIED";
    EXPECT_EQ(formatRefusal([&] { DirectiveAckRequest{extra}; }), "Receipt fields differ from endpoint schema");
    // Upper-case hex is a valid UUID spelling, but canonical here means lower case, so the value
    // is refused rather than converted.
    Json upper = ack;
    upper["application_id"] = "A1000000-0000-4000-8000-000000000007";
    EXPECT_EQ(formatRefusal([&] { DirectiveAckRequest{upper}; }), "Canonical directive application_id required");
}

TEST(DirectiveDeliveryRecord, Rules) {
    // Foreign values are well-formed IDs borrowed from other roles, so those rows fail on the
    // comparison and not on the format. The attempt 1.0 equals 1 in value and is still refused,
    // since it is not a JSON integer.
    const std::vector<Mutation> cases{
        {"the valid delivery", [](Json&) {}, "accepted"},
        {"another branch", [](Json& d) { d["branch_id"] = test::kTerminalId; }, "Foreign directive scope"},
        {"another directive", [](Json& d) { d["id"] = test::kBoundaryId; }, "Wrong directive response ID"},
        {"hash missing", [](Json& d) { d.erase("payload_hash"); }, "Expected string payload_hash"},
        {"state missing", [](Json& d) { d.erase("state"); }, "Expected string state"},
        {"attempt as a float", [](Json& d) { d["retry_count"] = 1.0; }, "Invalid Full Sync attempt"},
        {"state CANCELLED", [](Json& d) { d["state"] = "CANCELLED"; }, "Invalid directive state"},
    };
    for (const Mutation& c : cases) {
        Json answer = test::delivery();
        c.mutate(answer);
        // The record takes raw text and parses it itself, hence dump(); the directive ID and scope
        // are what the answer is compared with.
        EXPECT_EQ(formatRefusal([&] { DirectiveDeliveryRecord(answer.dump(), test::kDirectiveId, test::directiveScope()); }),
                  c.expected)
            << c.fault;
    }
    // State and attempt differ from the fixture's defaults, so the accessors must return what was
    // parsed; attempt() reads the key retry_count.
    const DirectiveDeliveryRecord record(test::delivery("FAILED", 4).dump(), test::kDirectiveId,
                                         test::directiveScope());
    EXPECT_EQ(record.hash(), test::kPayloadHash);
    EXPECT_EQ(record.state(), "FAILED");
    EXPECT_EQ(record.attempt(), 4);
    // The text is valid JSON, but a bare number has no fields to read, so it is refused as a
    // non-object.
    EXPECT_EQ(formatRefusal([] { DirectiveDeliveryRecord("3", test::kDirectiveId, test::directiveScope()); }),
              "Expected direct Full Sync object");
}

// Builds a consistent report. A FAILURE is answered FAILED at the same attempt, 2 to 2; a RETRY is
// answered PENDING at the next one, 2 to 3. The outer id repeats the request's request_id, as the
// report demands.
Json report(const std::string& action) {
    // Any action other than FAILURE gets the retry shape.
    const bool failure = action == "FAILURE";
    return Json{
        {"action", action},
        {"request", failure ? failureRequest() : retryRequest()},
        {"id", kRequestId},
        {"retry_count", 2},
        {"session_id", test::kSessionId},
        {"request_hash", std::string(64, 'd')},
        {"response", failure ? test::delivery("FAILED", 2) : test::delivery("PENDING", 3)},
        {"created_at", "2024-05-01T10:00:00Z"},
    };
}

// Like NamedMutation, with the action that selects the starting report. The edit runs afterwards,
// so a row may still overwrite the action itself.
struct ReportCase {
    const char* fault;
    const char* action;
    std::function<void(Json&)> mutate;
    const char* expected;
};

TEST(DirectiveReport, RequestAndAnswerFitTogether) {
    // Most rows keep both halves valid alone and break the link between them. With expected
    // attempt 1 and an answer at 3, for example, the step is two instead of one, and the retry is
    // refused.
    const std::vector<ReportCase> cases{
        {"a failure report", "FAILURE", [](Json&) {}, "accepted"},
        {"a retry report", "RETRY", [](Json&) {}, "accepted"},
        {"request missing", "RETRY", [](Json& r) { r.erase("request"); }, "Expected object request"},
        {"session in upper case", "RETRY",
         [](Json& r) { r["session_id"] = "D0000000-0000-4000-8000-000000000004"; },
         "Canonical directive session_id required"},
        {"response of another directive", "RETRY", [](Json& r) { r["response"]["id"] = test::kBoundaryId; },
         "Wrong directive response ID"},
        {"retry answered at the same attempt", "RETRY", [](Json& r) { r["response"]["retry_count"] = 2; },
         "Retry report response differs"},
        {"retry answered FAILED", "RETRY", [](Json& r) { r["response"]["state"] = "FAILED"; },
         "Retry report response differs"},
        {"retry request of another attempt", "RETRY", [](Json& r) { r["request"]["expected_retry_count"] = 1; },
         "Retry report response differs"},
        {"retry request malformed", "RETRY", [](Json& r) { r["request"]["code"] = "X"; },
         "Receipt fields differ from endpoint schema"},
        {"failure answered at the next attempt", "FAILURE", [](Json& r) { r["response"]["retry_count"] = 3; },
         "Failure report response differs"},
        {"failure of another payload", "FAILURE",
         [](Json& r) { r["request"]["payload_hash"] = std::string(64, 'e'); }, "Failure report response differs"},
        {"unknown action", "RETRY", [](Json& r) { r["action"] = "CANCEL"; }, "Unknown directive report action"},
        {"unknown action with a foreign response", "RETRY",
         [](Json& r) {
             // With both faults present the response's message comes out, so the response is read
             // before the action is judged.
             r["action"] = "CANCEL";
             r["response"]["id"] = test::kBoundaryId;
         },
         "Wrong directive response ID"},
        {"request of another id", "FAILURE",
         [](Json& r) { r["request"]["request_id"] = "98000000-0000-4000-8000-000000000002"; },
         "Report request ID differs"},
    };
    for (const ReportCase& c : cases) {
        Json entry = report(c.action);
        c.mutate(entry);
        EXPECT_EQ(formatRefusal([&] { DirectiveReport(entry.dump(), test::kDirectiveId, test::directiveScope()); }),
                  c.expected)
            << c.fault;
    }
}

}  // namespace
}  // namespace tovera
