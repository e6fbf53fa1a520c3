#include "support/fake_branch_service.h"

#include <gtest/gtest.h>

#include "main_runtime/sales/tax_fixtures.h"
#include "main_runtime/sample_commands.h"
#include "main_runtime/sync/branch_service_fixture.h"
#include "protocol/core/problem_details.h"
#include "protocol/core/wire_json.h"
#include "protocol/sync/main_heartbeat_report.h"
#include "support/run_task.h"
#include "support/sample_ids.h"

namespace tovera::test {
namespace {

const MainStoreScope kScope(sample::kPharmacy, sample::kBranch, sample::kTerminal);

// Id, sequence and payload all come from the one number, so a test resends an envelope by calling
// again with the same number: envelope(2) has the id testUuid(2) and the payload {"n":2} each
// time.
OperationEnvelope envelope(std::int64_t sequence) {
    return OperationEnvelope::create(testUuid(sequence), kScope.pharmacyId(), kScope.branchId(), kScope.terminalId(),
                                     ProtocolInt64::parse(std::to_string(sequence)),
                                     SupportedOperation::parse("ORDER_STATE", "2"), Json{{"n", sequence}});
}

// The fake answers what the Main's client accepts, so every sync test can lean on it.
class FakeBranchServiceTest : public ::testing::Test {
protected:
    std::string get(const std::string& target) { return call("GET", target).body; }
    // One request as any caller may send it; the Main's bearer token unless told otherwise.
    HttpAnswer call(const std::string& method, const std::string& target, std::optional<std::string> body = {},
                    std::optional<std::string> token = kMainToken) {
        // The transport is a local that has to outlive the exchange; runTask returns the finished
        // answer before it is destroyed.
        CloudTransport transport({branch_.transportClock, branch_.cloud.clientTls()});
        HttpRequest request{method, branch_.cloud.origin() + target, {}, std::move(body)};
        // An empty optional sends no Authorization header at all, which is a different request
        // from one carrying a wrong token. The refusal rows use both.
        if (token) request.headers.emplace_back("Authorization", "Bearer " + *token);
        return runTask(transport.exchange(std::move(request)));
    }
    // Terminal and branch are free parameters here, whereas the client's acknowledgeCursor takes
    // them from no argument but the login. Rows that name a foreign scope therefore need this
    // body.
    static std::string cursorBody(const std::string& terminal, const std::string& branch, const std::string& revision) {
        return WireJson::javascript(Json{{"terminal_id", terminal},
                                         {"branch_id", branch},
                                         {"last_applied_revision", revision},
                                         {"client_schema_version", "1"}});
    }

    // Has to equal the token of the fixture's login, or raw calls would be refused for the wrong
    // reason. The refusal test asserts this first.
    static inline const std::string kMainToken = "token";

    SignedInBranchService branch_{kScope};
};

TEST_F(FakeBranchServiceTest, AppliedEnvelopesEchoIntoTheFeedInPagesWithCursors) {
    // Installed before the first upload, because the changes are made from the envelope being
    // applied. Both envelopes echo the same 75 entity ids, so the correlation id is what tells
    // their changes apart.
    branch_.service.echoWith([](const OperationEnvelope& applied) {
        std::vector<Json> changes;
        for (int n = 0; n < 75; ++n) {
            changes.push_back({{"entity_type", "POS_ORDER"}, {"entity_id", testUuid(5000 + n)},
                               {"schema_version", "2"}, {"payload", {{"echo", applied.id()}}}});
        }
        return changes;
    });
    for (std::int64_t sequence = 1; sequence <= 2; ++sequence) {
        // The second answer of an applied envelope repeats its receipt; nothing is echoed again.
        for (int sending = 0; sending < 2; ++sending) {
            EXPECT_EQ(runTask(branch_.client.upload(envelope(sequence), branch_.login)).status(), "APPLIED");
        }
    }
    // Two envelopes of 75 changes make 150 revisions. Echoing on every sending would make 300.
    EXPECT_EQ(branch_.service.revision(), 150);

    const BranchFeedPage first = runTask(branch_.client.pullChanges(branch_.login, ProtocolInt64::parse("0")));
    ASSERT_EQ(first.changes().size(), 100u);
    // Index 99 is revision 100. Revisions 1 to 75 came from the first envelope and 76 to 150 from
    // the second, so the page ends inside the second one's changes.
    EXPECT_EQ(first.changes()[99].correlationId(), testUuid(2));
    // The revision asked for is exclusive: after 100 come 101 to 150, which is 50 changes with the
    // last at index 49.
    const BranchFeedPage rest = runTask(branch_.client.pullChanges(branch_.login, ProtocolInt64::parse("100")));
    ASSERT_EQ(rest.changes().size(), 50u);
    EXPECT_EQ(rest.changes()[49].branchRevision().toWire(), "150");
    const TerminalCursor cursor =
        runTask(branch_.client.acknowledgeCursor(branch_.login, ProtocolInt64::parse("150")));
    EXPECT_EQ(cursor.lastAppliedRevision().toWire(), "150");
    EXPECT_EQ(branch_.service.acknowledged(), 150);
}

TEST_F(FakeBranchServiceTest, RequiredWorkIsListedAfterAnIdAndServedById) {
    const std::string path = "/api/v1/sync/terminal-operations";
    branch_.service.requiredWork(path, {Json{{"id", testUuid(1)}}, Json{{"id", testUuid(2)}}, Json{{"id", testUuid(3)}}});
    EXPECT_EQ(get(path + "?terminal_id=" + kScope.terminalId()),
              R"([{"id":")" + testUuid(1) + R"("},{"id":")" + testUuid(2) + R"("},{"id":")" + testUuid(3) + R"("}])");
    // The id in after_id is itself left out, so asking after the second item leaves the third
    // alone. The bodies are compared as exact text.
    EXPECT_EQ(get(path + "?terminal_id=" + kScope.terminalId() + "&after_id=" + testUuid(2)),
              R"([{"id":")" + testUuid(3) + R"("}])");
    EXPECT_EQ(get(path + "/" + testUuid(2)), R"({"id":")" + testUuid(2) + R"("})");
}

TEST_F(FakeBranchServiceTest, RefusesWhatTheServiceRefusesAndChangesNothingForIt) {
    ASSERT_EQ(branch_.login.token(), kMainToken);
    // One envelope is applied before the rows run, so the checks after them can tell an unchanged
    // service from an empty one.
    ASSERT_EQ(runTask(branch_.client.upload(envelope(1), branch_.login)).status(), "APPLIED");
    const std::string changes = std::string(FakeBranchService::kChanges) + "?branch_id=";
    const std::string heartbeat = WireJson::javascript(MainHeartbeatReport{.deviceName = "till"}.toJson());
    // An empty body or token means that the request carries none.
    struct Case {
        std::string name;
        std::string method;
        std::string target;
        std::optional<std::string> body;
        std::optional<std::string> token;
        int expected;
    };
    const std::string other = testUuid(99);
    // The two foreign cursor rows acknowledge revision 0, which is not beyond the head, so the
    // scope alone decides their 403. No echo is installed in this test, so the applied envelope
    // adds no change and revision 1 already lies beyond the head. The final row is a valid
    // heartbeat, showing that the two 400 answers come from the bodies.
    const Case cases[] = {
        {"a feed read without a token", "GET", changes + kScope.branchId(), std::nullopt, std::nullopt, 401},
        {"a feed read with another token", "GET", changes + kScope.branchId(), std::nullopt, "other", 401},
        {"an upload without a token", "POST", FakeBranchService::kBundles, envelope(2).wireBytes(), std::nullopt, 401},
        {"the event stream without a token", "GET", FakeBranchService::kEvents, std::nullopt, std::nullopt, 401},
        {"required work without a token", "GET", "/api/v1/sync/terminal-operations", std::nullopt, std::nullopt, 401},
        {"another branch's feed", "GET", changes + other, std::nullopt, kMainToken, 403},
        {"a feed read naming no branch", "GET", FakeBranchService::kChanges, std::nullopt, kMainToken, 403},
        {"another terminal's cursor", "POST", FakeBranchService::kCursors,
         cursorBody(other, kScope.branchId(), "0"), kMainToken, 403},
        {"another branch's cursor", "POST", FakeBranchService::kCursors,
         cursorBody(kScope.terminalId(), other, "0"), kMainToken, 403},
        {"a cursor beyond the head", "POST", FakeBranchService::kCursors,
         cursorBody(kScope.terminalId(), kScope.branchId(), "1"), kMainToken, 409},
        {"a heartbeat that is no report", "POST", FakeBranchService::kHeartbeat, "{\"pendingUploads\":1}", kMainToken,
         400},
        {"a heartbeat that is no JSON", "POST", FakeBranchService::kHeartbeat, "beat", kMainToken, 400},
        {"a heartbeat read", "POST", FakeBranchService::kHeartbeat, heartbeat, kMainToken, 204},
    };
    // Gives the service the path with an empty list before the row that asks for it without a
    // token.
    branch_.service.requiredWork("/api/v1/sync/terminal-operations", {});
    for (const Case& row : cases) {
        EXPECT_EQ(call(row.method, row.target, row.body, row.token).status(), row.expected) << row.name;
    }
    // The tokenless upload of envelope 2 and the refused cursors left no trace, and of the three
    // heartbeats the valid one alone was kept.
    EXPECT_EQ(branch_.service.applied(), std::vector<std::string>{testUuid(1)});
    EXPECT_EQ(branch_.service.acknowledged(), 0);
    EXPECT_EQ(branch_.service.heartbeats().size(), 1u);

    branch_.service.pauseUploads(true);
    try {
        runTask(branch_.client.upload(envelope(2), branch_.login));
        // Reached if the upload does not throw, which would otherwise let the test pass without
        // checking the problem.
        ADD_FAILURE() << "a paused upload was taken";
    } catch (const ProblemFailure& paused) {
        EXPECT_TRUE(paused.problem().uploadsPaused());
    }
    branch_.service.pauseUploads(false);
    // Envelope 2 has now been refused twice, once for its token and once for the pause. Neither
    // refusal may use up its id, so the same envelope is still applied as new.
    EXPECT_EQ(runTask(branch_.client.upload(envelope(2), branch_.login)).status(), "APPLIED");
    EXPECT_EQ(branch_.service.applied(), (std::vector<std::string>{testUuid(1), testUuid(2)}));
}

TEST_F(FakeBranchServiceTest, EachReceiptReportsTheServicesTimeAsItReadsThen) {
    std::string now = "2026-03-05T10:00:00Z";
    // The clock captures the variable by reference, so assigning to it later moves the service's
    // time without installing another clock.
    branch_.service.serveBy([&now] { return now; });
    const auto serverTime = [this](std::int64_t sequence) {
        const HttpAnswer answer = call("POST", FakeBranchService::kBundles, envelope(sequence).wireBytes());
        // A receipt without the field yields an empty string, which fails the comparison instead
        // of throwing.
        return Json::parse(answer.body).value("server_time", std::string());
    };
    EXPECT_EQ(serverTime(1), "2026-03-05T10:00:00Z");
    now = "2026-03-05T10:41:00Z";
    EXPECT_EQ(serverTime(2), "2026-03-05T10:41:00Z") << "a day's later upload reads a later time, so no skew grows";
}

TEST_F(FakeBranchServiceTest, AReceiptDescribesTheEnvelopeFirstReceivedNotTheOneSentAgain) {
    ASSERT_EQ(runTask(branch_.client.upload(envelope(1), branch_.login)).status(), "APPLIED");
    // Same id, sequence and operation as envelope(1); the payload alone differs, with "changed"
    // where 1 was.
    const OperationEnvelope changed = OperationEnvelope::create(
        testUuid(1), kScope.pharmacyId(), kScope.branchId(), kScope.terminalId(), ProtocolInt64::parse("1"),
        SupportedOperation::parse("ORDER_STATE", "2"), Json{{"n", "changed"}});
    // The refusal is raised on the client's side: the service answers with the receipt of the
    // first envelope, and that does not match the one just sent.
    EXPECT_EQ(refusalOf([&] { runTask(branch_.client.upload(changed, branch_.login)); }),
              "FormatException: Bundle receipt does not match original immutable envelope");
    EXPECT_EQ(branch_.service.applied(), std::vector<std::string>{testUuid(1)});
}

}  // namespace
}  // namespace tovera::test
