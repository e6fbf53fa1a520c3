/*
 * Runs the cloud client against a fake server and checks both what goes out and how each answer is
 * judged. Answers are queued in advance and used up in the order of the requests, so their order
 * in a test matters. Calls are coroutines that runTask drives to the end, and outcomeOf turns what
 * they throw into a message, type and problem to compare. Counting the recorded requests shows
 * whether a refusal came before anything was sent and whether the client repeated a call by
 * itself.
 */
#include "transport/main_cloud_client.h"

#include <gtest/gtest.h>

#include "main_cloud_fixture.h"
#include "protocol/core/wire_json.h"
#include "protocol/counts/count_start_request.h"
#include "protocol/full_sync/checkpoint_context.h"
#include "protocol/full_sync/full_sync_reports.h"
#include "protocol/sync/main_heartbeat_report.h"
#include "protocol/sync/main_login_request.h"
#include "support/event_loop_wait.h"
#include "transport/cancel_signal.h"
#include "transport/request_language.h"

namespace tovera::test {
namespace {

using namespace main_sample;
using Delivery = FakeAnswer::Delivery;

// Which text a lost answer gets depends on the call: the upload tests expect this one, and the
// stalled display read the one after it.
constexpr char kPostUnknown[] = "Main cloud response is unknown; retain the original request identity";
constexpr char kGetUnknown[] = "Main checkpoint response is unknown; retain its identity";

class MainCloudClientTest : public MainCloudFixture {};

TEST_F(MainCloudClientTest, GuardedCallsOfAReleasedMainSendNothing) {
    const MainLoginResponse released = mainLogin("RELEASED");
    // The calls are only stored here and run in the loop below, so each one gets its own outcome
    // and a failure names the call.
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"pullChanges", [&] { runTask(client_.pullChanges(released, ProtocolInt64::parse("0"))); }},
        {"acknowledgeCursor", [&] { runTask(client_.acknowledgeCursor(released, ProtocolInt64::parse("1"))); }},
        {"heartbeat", [&] { runTask(client_.heartbeat(released, MainHeartbeatReport{})); }},
        {"hints", [&] { runTask(client_.hints(released, std::make_shared<CancelSignal>())); }},
        {"catalogue", [&] { runTask(client_.catalogue(released, {}, {}, {})); }},
        {"mainDisplay", [&] { runTask(client_.mainDisplay(released)); }},
        {"activeFullSync", [&] { runTask(client_.activeFullSync(released)); }},
        {"requestFullSync", [&] { runTask(client_.requestFullSync(released, runContext())); }},
        {"openDay", [&] { runTask(client_.openDay(released, DayOpeningRequest(std::nullopt, kRequest, kRun))); }},
        {"startCount",
         [&] { runTask(client_.startCount(released, CountStartRequest(kRun, kOther, kBranch, "FULL", {}))); }},
    };
    for (const auto& [name, call] : calls) {
        const Outcome outcome = outcomeOf(call);
        EXPECT_EQ(outcome.message, "Released Main cannot synchronize") << name;
        EXPECT_EQ(outcome.type, "StateError") << name;
    }
    // Upload is kept out of the table because its refusal has its own wording.
    EXPECT_EQ(outcomeOf([&] { runTask(client_.upload(envelopeOf(kBranch), released)); }).message,
              "Released Main cannot upload");
    // Checked after all the calls, this shows that the refusals were made locally and not by the
    // server.
    EXPECT_TRUE(cloud_.requests().empty());
}

TEST_F(MainCloudClientTest, UploadsTheStoredBytesAndReturnsTheMatchingReceipt) {
    const OperationEnvelope envelope = envelopeOf(kBranch);
    cloud_.answer(FakeAnswer::json(201, WireJson::javascript(receiptFor(envelope, "APPLIED"))));
    // The language is static state shared by all calls, so it is set just before the upload and
    // put back right after, or later requests would carry it too.
    RequestLanguage::setCode("ar");
    const BundleReceipt receipt = runTask(client_.upload(envelope, login_));
    RequestLanguage::setCode("en");
    EXPECT_TRUE(receipt.isApplied());
    const RecordedRequest& sent = cloud_.request(0);
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.target, "/api/v1/sync/bundles");
    // The body must be the envelope's stored bytes exactly, not a new encoding of its fields.
    EXPECT_EQ(sent.body, envelope.wireBytes());
    EXPECT_EQ(sent.header("Authorization"), "Bearer " + kToken);
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    EXPECT_EQ(sent.header("Accept-Language"), "ar");
    // The receipt's own server time is measured too.
    EXPECT_TRUE(client_.serverClock().offset().has_value());
}

TEST_F(MainCloudClientTest, UploadTellsARejectedReceiptFromAProblemAndRefusesAForeignEnvelope) {
    const OperationEnvelope envelope = envelopeOf(kBranch);
    // Both answers have status 422, so only the body tells them apart. A receipt is returned to
    // the caller even when it says REJECTED, while a problem body is thrown.
    cloud_.answer(FakeAnswer::json(422, WireJson::javascript(receiptFor(envelope, "REJECTED"))));
    cloud_.answer(FakeAnswer::json(422, R"({"detail":"Envelope invalid","code":"BAD_ENVELOPE"})"));
    EXPECT_EQ(runTask(client_.upload(envelope, login_)).status(), "REJECTED");
    const Outcome problem = outcomeOf([&] { runTask(client_.upload(envelope, login_)); });
    ASSERT_TRUE(problem.problem);
    EXPECT_EQ(problem.problem->status(), 422);
    EXPECT_EQ(problem.problem->code(), "BAD_ENVELOPE");
    EXPECT_EQ(outcomeOf([&] { runTask(client_.upload(envelopeOf(kOther), login_)); }).message,
              "Envelope belongs to another Main scope");
    // Still two: the envelope of the other branch was refused before it was sent.
    EXPECT_EQ(cloud_.requests().size(), 2u);
}

TEST_F(MainCloudClientTest, ALostAnswerIsUnknownAndTheCallersSecondCallSendsTheSameBytes) {
    const OperationEnvelope envelope = envelopeOf(kBranch);
    // The connection closes once the request has been read, so the client never learns of the 201.
    // The server may have taken the bundle, which is why the outcome is unknown and not a failure.
    cloud_.answer(FakeAnswer::json(201, "{}").delivered(Delivery::closeAfterRequest));
    cloud_.answer(FakeAnswer::json(201, WireJson::javascript(receiptFor(envelope, "APPLIED"))));
    const Outcome lost = outcomeOf([&] { runTask(client_.upload(envelope, login_)); });
    ASSERT_TRUE(lost.problem);
    // Status 0 stands for no HTTP answer at all.
    EXPECT_EQ(lost.problem->status(), 0);
    EXPECT_EQ(lost.problem->detail(), kPostUnknown);
    EXPECT_EQ(lost.problem->code(), "TRANSPORT_UNAVAILABLE");
    // The client does not repeat a lost upload by itself; the second request comes from the
    // explicit call below.
    ASSERT_EQ(cloud_.requests().size(), 1u);
    EXPECT_TRUE(runTask(client_.upload(envelope, login_)).isApplied());
    ASSERT_EQ(cloud_.requests().size(), 2u);
    // Identical bytes keep the identity of the operation, so the repeat is the same request and
    // not a new one.
    EXPECT_EQ(cloud_.request(1).body, cloud_.request(0).body);
}

TEST_F(MainCloudClientTest, AStalledReadTimesOutAsUnknown) {
    cloud_.answer(FakeAnswer::json(200, "{}").delivered(Delivery::stall));
    auto task = client_.mainDisplay(login_);
    // The request must have reached the server before the clock moves, so that the time out hits a
    // read already waiting for its answer.
    awaitRequests(1);
    // Moving the test clock by the whole limit triggers the time out without a real wait.
    clock_->advance(CloudTransport::kReceiveTimeOut);
    const Outcome outcome = outcomeOf([&] { runTask(std::move(task)); });
    ASSERT_TRUE(outcome.problem);
    EXPECT_EQ(outcome.problem->status(), 0);
    EXPECT_EQ(outcome.problem->detail(), kGetUnknown);
    EXPECT_EQ(cloud_.requests().size(), 1u);
}

TEST_F(MainCloudClientTest, TextReadsGiveTheBodyOrATolerantProblem) {
    cloud_.answer(FakeAnswer::empty(200));
    cloud_.answer(FakeAnswer::text(502, "text/html", "<html>upstream down</html>"));
    cloud_.answer(FakeAnswer::empty(404));
    // An empty 200 gives an empty text, whereas the 404 below gives no value; callers can tell the
    // two apart.
    EXPECT_EQ(runTask(client_.catalogue(login_, {}, {}, {})), "");
    const Outcome html = outcomeOf([&] { runTask(client_.catalogue(login_, {}, {}, {})); });
    ASSERT_TRUE(html.problem);
    EXPECT_EQ(html.problem->status(), 502);
    // The HTML page is not a readable problem, so the detail is built from the status, the code
    // stays empty and the page itself is kept as the raw response.
    EXPECT_EQ(html.problem->detail(), "Request failed (HTTP 502)");
    EXPECT_FALSE(html.problem->code());
    EXPECT_EQ(html.problem->rawResponse(), "<html>upstream down</html>");
    EXPECT_EQ(runTask(client_.catalogue(login_, "a b", "c&d", "2024-01-01T00:00:00Z")), std::nullopt);
    // Parameters that are not given are left out of the address altogether, including the question
    // mark.
    EXPECT_EQ(cloud_.request(0).target, "/api/v1/sync/retail-directives/catalogue");
    // The query order differs from the argument order: the third argument comes first, as `since`.
    // Escaping matters for the cursor, as a bare & in c&d would end its value and begin another
    // parameter.
    EXPECT_EQ(cloud_.request(2).target,
              "/api/v1/sync/retail-directives/catalogue?since=2024-01-01T00%3A00%3A00Z&after=a%20b&cursor=c%26d");
}

TEST_F(MainCloudClientTest, ServerTimeIsReadFromEveryAnswerErrorsIncluded) {
    int turns = 0;
    client_.serverClock().addListener([&] { ++turns; });
    // The local clock stands at midnight, so a server time of 00:20 gives an offset of exactly 20
    // minutes.
    clock_->set(WallTime(std::chrono::sys_days(std::chrono::year(2024) / 5 / 1)));
    // The time is taken from the header although the call itself fails with a 500.
    cloud_.answer(FakeAnswer::json(500, R"({"detail":"boom"})").with("x-server-time", "2024-05-01T00:20:00Z"));
    cloud_.answer(FakeAnswer::empty(204));
    EXPECT_TRUE(outcomeOf([&] { runTask(client_.heartbeat(login_, MainHeartbeatReport{})); }).problem);
    EXPECT_EQ(client_.serverClock().offset(), std::chrono::minutes(20));
    EXPECT_TRUE(client_.serverClock().off());
    runTask(client_.heartbeat(login_, MainHeartbeatReport{}));
    // The second answer is given no server time here, and the offset measured before stays in
    // force.
    EXPECT_EQ(client_.serverClock().offset(), std::chrono::minutes(20));
    // Two calls but one notification, since the second changed nothing.
    EXPECT_EQ(turns, 1);
}

TEST_F(MainCloudClientTest, PullsPagesOfHundredAndSaysWhenTheFeedIsUnreachable) {
    cloud_.answer(FakeAnswer::json(200, "[]"));
    cloud_.answer(FakeAnswer::json(200, "[]").delivered(Delivery::closeAfterRequest));
    // An empty page is a valid result and not an error.
    EXPECT_TRUE(runTask(client_.pullChanges(login_, ProtocolInt64::parse("41"))).changes().empty());
    EXPECT_EQ(cloud_.request(0).target,
              "/api/v1/sync/changes?branch_id=" + kBranch + "&since_revision=41&limit=100");
    // The same kind of cut connection as in the upload test, but the feed reports it with its own
    // detail.
    const Outcome lost = outcomeOf([&] { runTask(client_.pullChanges(login_, ProtocolInt64::parse("41"))); });
    ASSERT_TRUE(lost.problem);
    EXPECT_EQ(lost.problem->detail(), "Main change feed is unavailable");
}

TEST_F(MainCloudClientTest, AcknowledgesTheCursorAndRefusesARegressedOne) {
    // Builds a complete cursor answer in which only the revision varies, so that nothing else can
    // cause the refusal.
    const auto cursor = [](const char* revision) {
        return WireJson::javascript(Json{{"terminal_id", kTerminal},
                                         {"branch_id", kBranch},
                                         {"last_applied_revision", revision},
                                         {"client_schema_version", "1"},
                                         {"row_version", "0"},
                                         {"last_acknowledged_at", nullptr},
                                         {"created_at", "2024-05-01T08:00:00Z"},
                                         {"updated_at", "2024-05-01T08:00:00Z"}});
    };
    // Revision 12 is acknowledged both times. An answer of 13 is ahead of it and accepted, while
    // 11 would move the cursor back and is refused.
    cloud_.answer(FakeAnswer::json(200, cursor("13")));
    cloud_.answer(FakeAnswer::json(200, cursor("11")));
    EXPECT_EQ(runTask(client_.acknowledgeCursor(login_, ProtocolInt64::parse("12"))).lastAppliedRevision().value(), 13);
    // The revision travels as a JSON string, not as a number.
    EXPECT_EQ(cloud_.request(0).body, "{\"terminal_id\":\"" + kTerminal + "\",\"branch_id\":\"" + kBranch +
                                          "\",\"last_applied_revision\":\"12\",\"client_schema_version\":\"1\"}");
    EXPECT_EQ(outcomeOf([&] { runTask(client_.acknowledgeCursor(login_, ProtocolInt64::parse("12"))); }).message,
              "Foreign or regressed terminal cursor");
}

TEST_F(MainCloudClientTest, SignsInWithoutATokenAndMatchesTheSessionToTheRequest) {
    // The two requests differ in their last argument alone, and both get the same answer. It fits
    // the first one, so the refusal of the second rests on that id.
    const MainLoginRequest request("1001", "cashier", "secret", kDevice, kRequest);
    const MainLoginRequest other("1001", "cashier", "secret", kDevice, kOther);
    cloud_.answer(FakeAnswer::json(200, WireJson::javascript(mainLoginAnswer())));
    cloud_.answer(FakeAnswer::json(200, WireJson::javascript(mainLoginAnswer())));
    EXPECT_EQ(runTask(client_.login(request)).token(), kToken);
    EXPECT_EQ(cloud_.request(0).target, "/api/v1/identity/auth/terminal-login");
    // Signing in is what yields the token, so this request cannot carry one.
    EXPECT_FALSE(cloud_.request(0).header("Authorization"));
    EXPECT_EQ(cloud_.request(0).body, WireJson::javascript(request.toJson()));
    EXPECT_EQ(outcomeOf([&] { runTask(client_.login(other)); }).message,
              "Main acquisition response does not match request");
}

TEST_F(MainCloudClientTest, HintsDecodeFramesAcrossChunksAndEndWhenCancelled) {
    // The content type has to be matched without regard to case and with its charset parameter
    // ignored.
    cloud_.answer(FakeAnswer::eventStream("Text/Event-Stream; charset=utf-8"));
    std::unique_ptr<MainHintStream> hints = runTask(client_.hints(login_, std::make_shared<CancelSignal>()));
    EXPECT_EQ(cloud_.request(0).header("Accept"), "text/event-stream");
    // The comment line and its blank line must yield no hint. The chunk ends inside a character:
    // \xD8 and \xB9 together are one letter in UTF-8, so bytes have to be collected until the
    // event is complete before they are decoded as text.
    cloud_.push(": keep-alive\r\n\r\nevent: message\r\ndata: {\"type\":\"SYNC_CHANGES\",\"payload\":{\"n\":\"\xD8");
    cloud_.push("\xB9\"},\"timestamp\":\"2024-05-01T10:00:00Z\"}\r\n\r\n");
    const std::optional<CloudHint> hint = runTask(hints->next());
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->type(), "SYNC_CHANGES");
    EXPECT_EQ(hint->payload()->at("n"), "\xD8\xB9");
    hints->cancel();
    // After a cancel the stream reports its end as an empty value instead of throwing.
    EXPECT_EQ(runTask(hints->next()), std::nullopt);
}

TEST_F(MainCloudClientTest, RaisingTheCancelSignalEndsAnOpeningAndAnOpenStreamAtOnce) {
    // The first answer stalls, so that opening is still pending when its signal is raised; the
    // second opens normally.
    cloud_.answer(FakeAnswer::eventStream().delivered(FakeAnswer::Delivery::stall));
    cloud_.answer(FakeAnswer::eventStream());
    const auto unanswered = std::make_shared<CancelSignal>();
    QCoro::Task<std::unique_ptr<MainHintStream>> opening = client_.hints(login_, unanswered);
    // Waits until the request is really under way; otherwise the signal might be raised before
    // there was anything to cut.
    ASSERT_TRUE(waitUntil([&] { return cloud_.requests().size() == 1; }));
    unanswered->raise();
    const Outcome cut = outcomeOf([&] { runTask(std::move(opening)); });
    ASSERT_TRUE(cut.problem);
    // Cutting an opening is an error for the caller, who has no stream yet. For the open stream
    // below, the same signal is just an end.
    EXPECT_EQ(cut.problem->detail(), "Main cloud hints unavailable; recover durable state");

    const auto open = std::make_shared<CancelSignal>();
    std::unique_ptr<MainHintStream> hints = runTask(client_.hints(login_, open));
    open->raise();
    EXPECT_EQ(runTask(hints->next()), std::nullopt);
}

TEST_F(MainCloudClientTest, AMalformedEventEndsTheStreamAfterTheHintsBeforeIt) {
    cloud_.answer(FakeAnswer::eventStream());
    std::unique_ptr<MainHintStream> hints = runTask(client_.hints(login_, std::make_shared<CancelSignal>()));
    // Both events arrive in one push, so the broken one is already there while the good one is
    // read. It must not swallow the hint before it.
    cloud_.push("event: connected\ndata: {\"status\":\"connected\"}\n\nevent: message\ndata: {broken\n\n");
    const std::optional<CloudHint> connected = runTask(hints->next());
    ASSERT_TRUE(connected);
    // This event has a status but no type, which is allowed and leaves the type empty.
    EXPECT_FALSE(connected->type());
    EXPECT_EQ(outcomeOf([&] { runTask(hints->next()); }).type, "FormatException");
    // The format error is raised once; after it the stream has ended.
    EXPECT_EQ(runTask(hints->next()), std::nullopt);
}

TEST_F(MainCloudClientTest, OpenStreamsNeverHoldTheConnectionsOfOtherCalls) {
    // Six streams fill every connection Qt opens to one host.
    std::vector<std::unique_ptr<MainHintStream>> open;
    for (int i = 0; i < 6; ++i) {
        cloud_.answer(FakeAnswer::eventStream());
        open.push_back(runTask(client_.hints(login_, std::make_shared<CancelSignal>())));
    }
    cloud_.answer(FakeAnswer::json(200, "[]"));
    // If the streams took up the connections meant for ordinary calls, this pull would wait for
    // one to come free and never finish.
    EXPECT_TRUE(runTask(client_.pullChanges(login_, ProtocolInt64::parse("0"))).changes().empty());
    EXPECT_EQ(cloud_.requests().size(), 7u);
}

TEST_F(MainCloudClientTest, HintsRefuseAnotherContentTypeAndAnOversizedProblem) {
    cloud_.answer(FakeAnswer::json(200, "{}"));
    // The spaces before the object leave the body valid JSON, so its size is the only reason to
    // refuse it.
    cloud_.answer(FakeAnswer::json(401, std::string(70000, ' ') + "{}"));
    cloud_.answer(FakeAnswer::json(401, R"({"detail":"Signed out","code":"MAIN_RELEASED"})"));
    // A refused sign-in is a refusal whatever its body holds.
    cloud_.answer(FakeAnswer::empty(401));
    cloud_.answer(FakeAnswer::text(403, "text/html", "<h1>Forbidden</h1>"));
    cloud_.answer(FakeAnswer::eventStream().delivered(Delivery::closeAfterRequest));
    // The calls from here on take the queued answers in turn: first the wrong content type, then
    // the oversized body, then a readable refusal.
    EXPECT_EQ(outcomeOf([&] { runTask(client_.hints(login_, std::make_shared<CancelSignal>())); }).message, "Expected cloud event stream");
    EXPECT_EQ(outcomeOf([&] { runTask(client_.hints(login_, std::make_shared<CancelSignal>())); }).message, "Cloud problem response exceeds limit");
    const Outcome refused = outcomeOf([&] { runTask(client_.hints(login_, std::make_shared<CancelSignal>())); });
    ASSERT_TRUE(refused.problem);
    EXPECT_EQ(refused.problem->code(), "MAIN_RELEASED");
    // Neither an empty body nor an HTML page can be read as a problem, yet the status survives and
    // the detail falls back to the text for that status. Callers can therefore still recognise a
    // refused sign-in.
    for (const int status : {401, 403}) {
        const Outcome bare = outcomeOf([&] { runTask(client_.hints(login_, std::make_shared<CancelSignal>())); });
        ASSERT_TRUE(bare.problem) << status;
        EXPECT_EQ(bare.problem->status(), status);
        EXPECT_EQ(bare.problem->detail(), ProblemDetails::fallbackDetail(status));
    }
    const Outcome lost = outcomeOf([&] { runTask(client_.hints(login_, std::make_shared<CancelSignal>())); });
    ASSERT_TRUE(lost.problem);
    EXPECT_EQ(lost.problem->detail(), "Main cloud hints unavailable; recover durable state");
}

TEST_F(MainCloudClientTest, CaptureFallsBackStepByStepAndRaisesTheLastRefusal) {
    const CheckpointContext context(MainStoreScope(kPharmacy, kBranch, kTerminal), kSession, kRun, kCheckpoint, 0,
                                    ProtocolInt64::parse("4"));
    // Five refusals with 400 use up the optional fields one by one, and the sixth answer meets the
    // request that has none left.
    for (int i = 0; i < 5; ++i) cloud_.answer(FakeAnswer::json(400, R"({"detail":"no"})"));
    cloud_.answer(FakeAnswer::json(409, R"({"detail":"last","code":"CHECKPOINT_BUSY"})"));
    const Outcome outcome = outcomeOf([&] { runTask(client_.captureCheckpoint(login_, context, false)); });
    ASSERT_TRUE(outcome.problem);
    // The error comes from the last attempt, not from one of the earlier 400s.
    EXPECT_EQ(outcome.problem->code(), "CHECKPOINT_BUSY");
    ASSERT_EQ(cloud_.requests().size(), 6u);
    const std::string head = "{\"checkpoint_id\":\"" + kCheckpoint + "\",\"run_id\":\"" + kRun +
                             "\",\"after_sequence\":\"4\"";
    // All five optional fields are tried first. Each refusal drops the last one that remains: the
    // second body lacks loyalty, and the sixth holds only the ids and the sequence.
    EXPECT_EQ(cloud_.request(0).body, head + ",\"credit_snapshot\":\"1\",\"product_names\":\"1\","
                                             "\"management_payouts\":\"1\",\"lot_discounts\":\"1\",\"loyalty\":\"1\"}");
    EXPECT_EQ(cloud_.request(1).body, head + ",\"credit_snapshot\":\"1\",\"product_names\":\"1\","
                                             "\"management_payouts\":\"1\",\"lot_discounts\":\"1\"}");
    EXPECT_EQ(cloud_.request(5).body, head + "}");
    // The context names another branch than the session, so it is refused locally and the request
    // count stays at six.
    const CheckpointContext foreign(MainStoreScope(kPharmacy, kOther, kTerminal), kSession, kRun, kCheckpoint, 0,
                                    ProtocolInt64::parse("4"));
    EXPECT_EQ(outcomeOf([&] { runTask(client_.captureCheckpoint(login_, foreign, true)); }).message,
              "Checkpoint requires the matching bound Main session");
    EXPECT_EQ(cloud_.requests().size(), 6u);
}

TEST_F(MainCloudClientTest, FullSyncCallsCheckTheirArgumentsBeforeSendingAndTheRunAfter) {
    // One more than the largest signed 32-bit number, 2147483647.
    EXPECT_EQ(outcomeOf([&] { runTask(client_.retryFullSync(login_, runContext(), kRequest, 2147483648LL)); }).message,
              "Invalid Full Sync attempt");
    // The run offered as successor is the current run itself, which cannot replace itself.
    EXPECT_EQ(outcomeOf([&] { runTask(client_.refreshFullSync(login_, runContext(), kRequest, 0, kRun)); }).message,
              "Fresh successor required");
    EXPECT_EQ(outcomeOf([&] { runTask(client_.failFullSync(login_, runContext(), "../x", 0)); }).message,
              "Expected UUID id");
    // A logout run that is only REQUESTED has not succeeded, so it is no proof that the session
    // may be consumed.
    Json logout = runObject("REQUESTED", 0);
    logout["reason"] = "LOGOUT";
    const FullSyncRun unfinished = FullSyncRun::decode(WireJson::javascript(logout));
    EXPECT_EQ(outcomeOf([&] { runTask(client_.consumeMainSession(login_, unfinished, kRequest)); }).message,
              "Main session consumer requires its held successful proof");
    // The scope matches but the session does not, and both are required.
    const FullSyncContext foreign(MainStoreScope(kPharmacy, kBranch, kTerminal), kOther, kRun, FullSyncReason::user);
    EXPECT_EQ(outcomeOf([&] { runTask(client_.requestFullSync(login_, foreign)); }).message,
              "Full Sync requires the bound Main scope/session");
    // Marks the border between the two halves: everything above was refused before sending, and
    // request 0 below is the first one sent.
    EXPECT_TRUE(cloud_.requests().empty());

    // The caller sends the attempt it knows, 2, and the retried run must come back with 3. The
    // second answer still says 2, so it does not show that this retry took effect.
    cloud_.answer(FakeAnswer::json(200, WireJson::javascript(runObject("REQUESTED", 3))));
    cloud_.answer(FakeAnswer::json(200, WireJson::javascript(runObject("REQUESTED", 2))));
    EXPECT_EQ(runTask(client_.retryFullSync(login_, runContext(), kRequest, 2)).retryCount(), 3);
    EXPECT_EQ(cloud_.request(0).target, "/api/v1/sync/full-sync/runs/" + kRun + "/retry");
    EXPECT_EQ(cloud_.request(0).body, "{\"request_id\":\"" + kRequest + "\",\"retry_count\":2}");
    EXPECT_EQ(outcomeOf([&] { runTask(client_.retryFullSync(login_, runContext(), kRequest, 2)); }).message,
              "Unexpected retry winner");
}

TEST_F(MainCloudClientTest, TheActiveRunIsNothingForAnEmptyOrNullAnswer) {
    // Blanks alone and a JSON null both mean that no run is active; neither may reach the run
    // decoder as if it were one.
    cloud_.answer(FakeAnswer::json(200, "  "));
    cloud_.answer(FakeAnswer::json(200, "null"));
    cloud_.answer(FakeAnswer::json(200, WireJson::javascript(runObject("REQUESTED", 0))));
    EXPECT_EQ(runTask(client_.activeFullSync(login_)), std::nullopt);
    EXPECT_EQ(runTask(client_.activeFullSync(login_)), std::nullopt);
    EXPECT_EQ(runTask(client_.activeFullSync(login_))->id(), kRun);
    EXPECT_EQ(cloud_.request(0).target, "/api/v1/sync/full-sync/active?branch_id=" + kBranch);
}

TEST_F(MainCloudClientTest, AFailedStrictProblemKeepsTheRawTextOfAFullSyncPost) {
    // Full Sync reads problems strictly. A readable problem keeps its raw text for the caller, but
    // the HTML page ends in a format error, where the catalogue call would make a problem from the
    // status.
    cloud_.answer(FakeAnswer::json(409, R"({"detail":"busy","code":"FULL_SYNC_ACTIVE"})"));
    cloud_.answer(FakeAnswer::text(502, "text/html", "<html/>"));
    const Outcome problem = outcomeOf([&] { runTask(client_.requestFullSync(login_, runContext())); });
    ASSERT_TRUE(problem.problem);
    EXPECT_EQ(problem.problem->rawResponse(), R"({"detail":"busy","code":"FULL_SYNC_ACTIVE"})");
    EXPECT_EQ(cloud_.request(0).body,
              "{\"run_id\":\"" + kRun + "\",\"branch_id\":\"" + kBranch + "\",\"reason\":\"USER\"}");
    EXPECT_EQ(outcomeOf([&] { runTask(client_.requestFullSync(login_, runContext())); }).type, "FormatException");
}

TEST_F(MainCloudClientTest, OpensADayAndRefusesAnotherDayThanTheOneAskedFor) {
    // The opening time has a space instead of a T, a fraction of a second and a short offset, so
    // the decoder must accept this form as well.
    const std::string control = WireJson::javascript(Json{{"id", kOther},
                                                          {"state", "OPEN"},
                                                          {"current_business_date", "2024-05-01"},
                                                          {"active_stock_count_id", nullptr},
                                                          {"business_day_opening_id", kCheckpoint},
                                                          {"row_version", "7"},
                                                          {"opened_at", "2024-05-01 06:00:00.25+03"},
                                                          {"pharmacy_id", kPharmacy},
                                                          {"branch_id", kBranch},
                                                          {"count_workflow_version", 2}});
    cloud_.answer(FakeAnswer::json(200, control));
    cloud_.answer(FakeAnswer::json(200, control));
    // Without a date, whatever day the server opened is accepted.
    const DayOpeningRequest anyDay(std::nullopt, kRequest, kRun);
    EXPECT_EQ(runTask(client_.openDay(login_, anyDay)).control()->businessDate(), "2024-05-01");
    EXPECT_EQ(cloud_.request(0).target, "/api/v1/inventory/branches/" + kBranch + "/open-day");
    EXPECT_EQ(cloud_.request(0).body, WireJson::javascript(anyDay.toJson()));
    // The same answer for 2024-05-01 is now refused, because 2024-05-02 was asked for.
    const DayOpeningRequest nextDay(std::string("2024-05-02"), kRequest, kRun);
    EXPECT_EQ(outcomeOf([&] { runTask(client_.openDay(login_, nextDay)); }).message,
              "Opening response differs from requested business date");
}

TEST_F(MainCloudClientTest, StartsACountOfItsOwnBranchAndChecksTheAnswer) {
    const CountStartRequest request(kRun, kOther, kBranch, "FULL", {});
    // Only the id and the type vary; everything else fits the session's own branch and terminal.
    const auto count = [](const std::string& id, const char* type) {
        return WireJson::javascript(Json{{"id", id},
                                         {"count_type", type},
                                         {"status", "DRAFT"},
                                         {"workflow_version", 2},
                                         {"business_date", "2024-05-01"},
                                         {"row_version", "1"},
                                         {"pharmacy_id", kPharmacy},
                                         {"branch_id", kBranch},
                                         {"terminal_id", kTerminal}});
    };
    // Refused before sending, which is why the recorded request 0 further down belongs to the next
    // call.
    EXPECT_EQ(outcomeOf([&] {
                  runTask(client_.startCount(login_, CountStartRequest(kRun, kOther, kOther, "FULL", {})));
              }).message,
              "Foreign Count start branch");
    // The answer is a readable count, but its type is CYCLE where FULL was asked for. A 201 alone
    // is therefore not taken as proof that the requested count was started.
    cloud_.answer(FakeAnswer::json(201, count(kOther, "CYCLE")));
    const Outcome differs = outcomeOf([&] { runTask(client_.startCount(login_, request)); });
    EXPECT_EQ(differs.message, "Count start result identity differs");
    EXPECT_EQ(cloud_.request(0).target, "/api/v1/inventory/counts/start");
    EXPECT_EQ(cloud_.request(0).body, WireJson::javascript(request.toJson()));
}

}  // namespace
}  // namespace tovera::test
