/*
 * Drives a waste command that asks for more than the lot holds and checks the failure trail it
 * leaves. The first attempt stores a failure record, sends that record's body to the service and
 * stores a receipt once the report is taken. A later attempt starts from what is stored: with a
 * receipt it does nothing more, without one it reads the command again and either sends the same
 * body, drops the report or refuses. The fake service's served command and refusal counter steer
 * which path is taken.
 */
#include "main_runtime/waste/waste_failure_report.h"

#include <gtest/gtest.h>

#include <string>

#include "main_runtime/waste/waste_command_fixture.h"
#include "protocol/core/decode.h"
#include "protocol/core/wire_json.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

// Asks for 40.000001 from a lot that holds 40.000000, so the excess is the smallest step six
// decimals can express.
class WasteFailureTest : public WasteCommandTest {
protected:
    void SetUp() override {
        WasteCommandTest::SetUp();
        service_.waste = wasteObject("PENDING", "40.000001");
    }
    // The key ends in the retry count, so a retried command gets a failure record of its own.
    std::string failureKey(int retry = 0) const { return kCommand + "/1/" + std::to_string(retry); }
    Json work(int retry = 0) const { return commandWork(kCommand, manifestObject("40.000001"), 1, retry); }
    void serve(const Json& command) { service_.commands[kCommand] = command; }
};

TEST_F(WasteFailureTest, ExactlyTheAvailableQuantityIsWrittenOff) {
    service_.waste = wasteObject("PENDING", "40.000000");
    ASSERT_TRUE(apply(commandWork(kCommand, manifestObject("40.000000"), 1)));
    EXPECT_EQ(workingQuantity(), "0.000000");
}

TEST_F(WasteFailureTest, OneUnitMoreIsRecordedReportedOnceAndNeverWrittenOff) {
    const Json attempt = work();
    serve(attempt);
    EXPECT_FALSE(apply(attempt));
    const Json failure = syncObject(*document("WASTE_VERIFIED_LOCAL_FAILURE", failureKey()));
    // The body is compared as text, not field by field, so a change in how it is serialized fails
    // here too.
    const std::string raw = WireJson::javascript(Json{{"terminal_id", scope().terminalId()},
                                                      {"payload_version", 1},
                                                      {"payload_hash", attempt["payload_hash"]},
                                                      {"retry_count", 0},
                                                      {"code", "WASTE_INSUFFICIENT_AVAILABLE"},
                                                      {"message", "Waste quantity exceeds locally available stock"}});
    EXPECT_EQ(failure["outcome"], "VERIFIED_NOT_COMMITTED");
    EXPECT_EQ(failure["raw_request"], raw);
    EXPECT_EQ(failure["prepared_operation_id"], testUuid(1200));
    EXPECT_EQ(failure["last_sequence"], "0");
    EXPECT_EQ(failure["inventory_lot_id"], kLot);
    EXPECT_EQ(failure["available_quantity"], "40.000000");
    EXPECT_EQ(failure["requested_quantity"], "40.000001");
    EXPECT_EQ(service_.reports, std::vector<std::string>{raw});
    EXPECT_TRUE(document("WASTE_LOCAL_FAILURE_RECEIPT", failureKey()));

    // With the receipt stored, the same attempt ends without a second report or another read of
    // the waste.
    EXPECT_FALSE(apply(attempt));
    EXPECT_EQ(service_.reports.size(), 1U);
    EXPECT_EQ(service_.wasteReads, 1);
    EXPECT_FALSE(runTask(owner_->prepared(item(attempt))));
    EXPECT_EQ(workingQuantity(), "40.000000");
    EXPECT_EQ(count("SELECT count(*) FROM local_outbox"), 0);
}

TEST_F(WasteFailureTest, AReportThatCouldNotBeSentGoesAgainWithTheSameBody) {
    const Json attempt = work();
    serve(attempt);
    // The refusal strikes after the record is stored and before the receipt, which is the gap a
    // later attempt has to close.
    service_.reportsToRefuse = 1;
    EXPECT_THROW(apply(attempt), StateError);
    const std::optional<std::string> failure = document("WASTE_VERIFIED_LOCAL_FAILURE", failureKey());
    ASSERT_TRUE(failure);
    EXPECT_FALSE(document("WASTE_LOCAL_FAILURE_RECEIPT", failureKey()));

    EXPECT_FALSE(apply(attempt));
    ASSERT_EQ(service_.reports.size(), 1U);
    EXPECT_EQ(service_.reports.front(), syncObject(*failure)["raw_request"]);
    EXPECT_EQ(document("WASTE_VERIFIED_LOCAL_FAILURE", failureKey()), failure);
}

// The stored failure belongs to retry 0. Once the service serves retry 1, the old attempt ends
// quietly with its report unsent.
TEST_F(WasteFailureTest, AnAttemptTheServiceHasRetriedIsNotReportedAndTheNextStartsAfresh) {
    serve(work());
    service_.reportsToRefuse = 1;
    EXPECT_THROW(apply(work()), StateError);
    serve(work(1));
    EXPECT_FALSE(apply(work()));
    EXPECT_TRUE(service_.reports.empty());

    exec("UPDATE stock_baselines SET quantity='50.000000'");
    const std::optional<StoredLocalResult> retried = apply(work(1));
    ASSERT_TRUE(retried);
    EXPECT_EQ(syncObject(retried->resultJson())["application"]["expected_retry_count"], 1);
    EXPECT_EQ(count("SELECT count(*) FROM local_main_command_intents"), 2);
    // 50.000000 less 40.000001 leaves 9.999999, so only the retry has taken stock.
    EXPECT_EQ(workingQuantity(), "9.999999");
    EXPECT_FALSE(document("WASTE_VERIFIED_LOCAL_FAILURE", failureKey(1)));
}

TEST_F(WasteFailureTest, ARecordOfAnotherRequestOrStateRefusesTheAttempt) {
    struct Case {
        std::string fault;
        std::function<void(Json& stored, Json& served)> change;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"one character of the request", [](Json& stored, Json&) {
             // The added space leaves the JSON meaning unchanged, yet the attempt is refused: the
             // stored request must match to the character. The 15 is the length of the text being
             // replaced.
             std::string raw = stored["raw_request"];
             raw.replace(raw.find("\"retry_count\":0"), 15, "\"retry_count\": 0");
             stored["raw_request"] = raw;
         }, "RequestIntentConflict"},
        {"another outcome", [](Json& stored, Json&) { stored["outcome"] = "COMMITTED"; }, "RequestIntentConflict"},
        {"a fresh command of another identity",
         [](Json&, Json& served) { served["payload_hash"] = std::string(64, 'e'); }, "RequestIntentConflict"},
        {"a fresh command no longer due", [](Json&, Json& served) { served["state"] = "EXPIRED"; },
         "Unproven failure report recovery state"},
    };
    const Json attempt = work();
    serve(attempt);
    service_.reportsToRefuse = 1;
    EXPECT_THROW(apply(attempt), StateError);
    const Json original = syncObject(document("WASTE_VERIFIED_LOCAL_FAILURE", failureKey()).value());
    for (const Case& row : cases) {
        SCOPED_TRACE(row.fault);
        // Both copies start again from the unspoiled originals, so one row's fault can't cause the
        // next row's refusal.
        Json stored = original;
        Json served = attempt;
        row.change(stored, served);
        putDocument("WASTE_VERIFIED_LOCAL_FAILURE", failureKey(), stored);
        serve(served);
        std::string refused = "accepted";
        try {
            apply(attempt);
        } catch (const ToveraFailure& failure) {
            // A failure without message text is identified by its type name, which lets one column
            // hold both sorts of expectation.
            refused = failure.message().empty() ? failure.typeName() : failure.message();
        }
        EXPECT_EQ(refused, row.expected);
    }
    EXPECT_TRUE(service_.reports.empty());
}

}  // namespace
}  // namespace tovera::test
