#include "support/fake_branch_service.h"

#include <gtest/gtest.h>

#include "main_runtime/sample_commands.h"
#include "main_runtime/sync/branch_service_fixture.h"
#include "support/run_task.h"
#include "support/sample_ids.h"

namespace tovera::test {
namespace {

const MainStoreScope kScope(sample::kPharmacy, sample::kBranch, sample::kTerminal);

OperationEnvelope envelope(std::int64_t sequence) {
    return OperationEnvelope::create(testUuid(sequence), kScope.pharmacyId(), kScope.branchId(), kScope.terminalId(),
                                     ProtocolInt64::parse(std::to_string(sequence)),
                                     SupportedOperation::parse("ORDER_STATE", "2"), Json{{"n", sequence}});
}

// The fake answers what the Main's client accepts, so every sync test can lean on it.
class FakeBranchServiceTest : public ::testing::Test {
protected:
    std::string get(const std::string& target) {
        CloudTransport transport({branch_.transportClock, branch_.cloud.clientTls()});
        return runTask(transport.exchange({.method = "GET", .url = branch_.cloud.origin() + target})).body;
    }

    SignedInBranchService branch_{kScope};
};

TEST_F(FakeBranchServiceTest, AppliedEnvelopesEchoIntoTheFeedInPagesWithCursors) {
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
    EXPECT_EQ(branch_.service.revision(), 150);

    const BranchFeedPage first = runTask(branch_.client.pullChanges(branch_.login, ProtocolInt64::parse("0")));
    ASSERT_EQ(first.changes().size(), 100u);
    EXPECT_EQ(first.changes()[99].correlationId(), testUuid(2));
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
    EXPECT_EQ(get(path + "?terminal_id=" + kScope.terminalId() + "&after_id=" + testUuid(2)),
              R"([{"id":")" + testUuid(3) + R"("}])");
    EXPECT_EQ(get(path + "/" + testUuid(2)), R"({"id":")" + testUuid(2) + R"("})");
}

}  // namespace
}  // namespace tovera::test
