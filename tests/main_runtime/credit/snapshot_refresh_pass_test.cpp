/*
 * Checks that credit and loyalty refreshes survive an unreachable server. A credit snapshot is
 * stored first, then one pass of each refresh runs against a client that cannot connect, and the
 * stored documents and captured failure log are compared afterwards. Neither pass may throw, since
 * the test awaits both without a catch.
 */
#include <gtest/gtest.h>

#include "main_runtime/credit/credit_refresh.h"
#include "main_runtime/credit/credit_snapshot.h"
#include "main_runtime/loyalty/loyalty_refresh.h"
#include "main_runtime/main_login_sample.h"
#include "main_runtime/write_path_fixture.h"
#include "protocol/core/failure_log.h"
#include "support/run_task.h"
#include "transport/main_cloud_client.h"

namespace tovera {
namespace {

using test::runTask;
using test::testUuid;

class SnapshotRefreshPass : public test::WritePathTest {
protected:
    MainLoginResponse login() const { return test::activeMainLogin(scope()); }

    // Gives the raw text, so an equality check also notices a copy that was rewritten with
    // different formatting. An absent document gives an empty optional.
    std::optional<std::string> stored(const char* kind) {
        return scalar(std::string("SELECT raw_json FROM local_documents WHERE kind='") + kind + "'");
    }

    // Nothing listens there: every request fails without an answer.
    MainCloudClient unreachable_{"https://127.0.0.1:1"};
};

TEST_F(SnapshotRefreshPass, AFailedRefreshIsLoggedAndKeepsTheStoredCopy) {
    const Json directive{{"type", "CREDIT_SNAPSHOT"},
                         {"schema_version", "1"},
                         {"fingerprint", std::string(64, 'c')},
                         {"as_of", "2026-03-01T08:00:00Z"},
                         {"basis", {{"synced", "08:00"}}},
                         {"payment_methods", Json::array()},
                         {"customers", Json::array()},
                         {"companies", Json::array()},
                         {"products", Json::array()}};
    runTask(saveCreditSnapshot(*storage_, CreditSnapshot::fromDirective(directive)));
    const std::optional<std::string> before = stored("MAIN_CREDIT_SNAPSHOT");

    // Created before the passes run so that their failures land in this capture.
    const FailureLogCapture log;
    MainCreditRefresh credit(*storage_, login(), unreachable_);
    MainLoyaltyRefresh loyalty(*storage_, login(), unreachable_);
    runTask(credit.pass());
    runTask(loyalty.pass());

    EXPECT_EQ(stored("MAIN_CREDIT_SNAPSHOT"), before);
    // No loyalty copy was stored beforehand, so a failed pass must not leave an empty or partial
    // one behind.
    EXPECT_FALSE(stored("MAIN_LOYALTY_SNAPSHOT"));
    const std::vector<FailureLogEntry> entries = log.entries();
    // Exactly one entry for each pass, in the order they ran; the indexes below depend on that,
    // hence the assert.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].channel, "tovera.credit");
    EXPECT_EQ(entries[1].channel, "tovera.loyalty");
    // The fixed sentence and the failure's kind only: nothing of the failure's own text.
    EXPECT_EQ(entries[0].summary,
              "Credit snapshot not read; the last copy stays in use: ProblemDetails 0 TRANSPORT_UNAVAILABLE");
    EXPECT_EQ(entries[1].summary,
              "Loyalty snapshot not read; the last copy stays in use: ProblemDetails 0 TRANSPORT_UNAVAILABLE");
}

}  // namespace
}  // namespace tovera
