/*
 * Settles cancellations of a Waste through the fixture's owner and checks what is stored locally
 * and what the fake service receives. Preparing a cancellation records a decision, VOIDED if the
 * original was never applied here and EXECUTED if it was, and applying it then commits the
 * settlement. The tests steer this through service_, whose Waste, served commands and applied flag
 * are the evidence the owner compares with its own records. Stock is checked along the way, since
 * settling a cancellation does not itself change it.
 */
#include "main_runtime/waste/waste_cancellation.h"

#include <gtest/gtest.h>

#include <string>

#include "main_runtime/waste/waste_command_fixture.h"
#include "protocol/core/decode.h"
#include "protocol/core/wire_json.h"
#include "support/refusal.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

class WasteCancellationTest : public WasteCommandTest {
protected:
    void SetUp() override {
        WasteCommandTest::SetUp();
        // The settlement looks the original up by id, so the service has to serve it as CANCELLED;
        // with the state PENDING the cancellation is refused.
        service_.commands[kCommand] = commandWork(kCommand, manifestObject(), 1, 0, "CANCELLED");
    }
    // The same command as it looked before the cancellation, in the default PENDING state.
    Json original() const { return commandWork(kCommand, manifestObject(), 1); }
    Json cancellation(const std::string& id = kCancelCommand) const {
        return commandWork(id, cancelObject(manifestObject()), 2);
    }
    Json decision(const std::string& id = kCancelCommand) {
        // Throws when no decision is stored, so a test that calls this also asserts that there is
        // one.
        return syncObject(document("WASTE_CANCEL_LOCAL_DECISION", id).value());
    }
};

TEST_F(WasteCancellationTest, AWasteTheMainNeverAppliedIsVoidedAndItsOriginalFenced) {
    prepareCancellation(cancellation());
    const Json decided = decision();
    EXPECT_EQ(decided["receipt_request"]["outcome"], "VOIDED");
    EXPECT_TRUE(decided["original_operation_id"].is_null());
    // The fence is stored under the original's command id, not the cancellation's, and names the
    // cancellation that holds it.
    EXPECT_EQ(syncObject(*document("WASTE_ORIGINAL_CANCEL_FENCE", kCommand))["cancellation_command_id"],
              kCancelCommand);
    ASSERT_EQ(service_.receipts.size(), 1U);
    EXPECT_TRUE(document("WASTE_CANCEL_LOCAL_RECEIPT", kCancelCommand));

    // Preparing again finds the stored decision: no second receipt is sent and the decision stays
    // the same.
    prepareCancellation(cancellation());
    EXPECT_EQ(service_.receipts.size(), 1U);
    EXPECT_EQ(decision(), decided);

    const std::optional<StoredLocalResult> committed = apply(cancellation());
    ASSERT_TRUE(committed);
    const Json result = syncObject(committed->resultJson());
    EXPECT_EQ(result["cancellation_outcome"], "VOIDED");
    EXPECT_EQ(result["application"]["effects"], Json::array());
    EXPECT_EQ(workingQuantity(), "40.000000");
    // A voided original has no local application to upload, so no drain is asked for.
    EXPECT_EQ(service_.drains, 0);

    // A read of the original taken while it was still pending reaches the commit.
    EXPECT_EQ(refusal(original()), "Original Waste is fenced by cancellation");
    EXPECT_EQ(workingQuantity(), "40.000000");
}

TEST_F(WasteCancellationTest, AWasteTheMainAppliedIsExecutedOnceItsUploadIsApplied) {
    const std::optional<StoredLocalResult> applied = apply(original());
    ASSERT_TRUE(applied);
    // The service must confirm the Waste with the very movement the local application made, so its
    // id is taken from the stored result.
    const std::string movement = syncObject(applied->resultJson())["application"]["effects"][0]["movement_id"];
    service_.waste = wasteObject("CONFIRMED", "6.000000", movement);
    service_.applied = false;
    // The refusal comes after the decision is recorded: EXECUTED is already stored below, yet the
    // cancellation does not count as prepared.
    EXPECT_EQ(refusal(cancellation()), "Original committed Waste must be APPLIED before cancellation settlement");
    EXPECT_EQ(decision()["receipt_request"]["outcome"], "EXECUTED");
    EXPECT_EQ(decision()["original_operation_id"], applied->envelope().id());
    EXPECT_FALSE(runTask(owner_->prepared(item(cancellation()))));

    service_.applied = true;
    const std::optional<StoredLocalResult> committed = apply(cancellation());
    ASSERT_TRUE(committed);
    EXPECT_EQ(syncObject(committed->resultJson())["cancellation_outcome"], "EXECUTED");
    EXPECT_EQ(service_.receipts.size(), 1U);
    // One drain for each of the two attempts, while the receipt was sent only once over both.
    EXPECT_EQ(service_.drains, 2);
    // Still 40 less the 6 written off: settling as EXECUTED does not put the stock back.
    EXPECT_EQ(workingQuantity(), "34.000000");
}

TEST_F(WasteCancellationTest, RefusalsOfTheSettlement) {
    struct Case {
        std::string fault;
        std::function<void(Json& cancelled, Json& served, Json& waste)> change;
        std::string expected;
    };
    // Text and hash follow the new payload, so the refusal is about its content and not about a
    // command that contradicts itself.
    auto withPayload = [](Json& work, const Json& payload) {
        work["payload"] = payload;
        work["payload_text"] = WireJson::javascript(payload);
        work["payload_hash"] = WireJson::canonicalHash(payload);
    };
    const std::vector<Case> cases{
        {"another quantity than the original",
         [&](Json& cancelled, Json&, Json& waste) {
             // Cancellation and Waste agree on 5 units, which leaves the original manifest's 6 as
             // the only thing that differs.
             Json payload = cancelObject(manifestObject());
             payload["base_unit_quantity"] = "5.000000";
             withPayload(cancelled, payload);
             waste["base_unit_quantity"] = "5.000000";
         },
         "Waste cancellation changes original execution evidence"},
        {"the original not cancelled", [](Json&, Json& served, Json&) { served["state"] = "PENDING"; },
         "Waste cancellation changes original execution evidence"},
        {"a confirmed Waste without a local application",
         [](Json&, Json&, Json& waste) {
             waste["status"] = "CONFIRMED";
             waste["stock_movement_id"] = testUuid(1126);
         },
         "Unproven original Waste outcome"},
    };
    int next = 1400;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.fault);
        // A new command id for each row keeps one row's outcome from answering for the next.
        Json cancelled = cancellation(testUuid(next++));
        // Each row starts from evidence that fits together, and its change then breaks one point
        // of it.
        Json served = commandWork(kCommand, manifestObject(), 1, 0, "CANCELLED");
        service_.waste = wasteObject("PENDING");
        row.change(cancelled, served, service_.waste);
        service_.commands[kCommand] = served;
        std::string refused = "accepted";
        try {
            runTask(owner_->prepareCancellation(item(cancelled), std::nullopt));
        } catch (const ToveraFailure& failure) {
            refused = failure.message();
        }
        EXPECT_EQ(refused, row.expected);
    }
    // Checked after all the rows: a refused preparation leaves neither a document nor a receipt.
    EXPECT_EQ(count("SELECT count(*) FROM local_documents WHERE kind LIKE 'WASTE_%'"), 0);
    EXPECT_TRUE(service_.receipts.empty());
}

TEST_F(WasteCancellationTest, ASecondCancellationOfAFencedOriginalWritesNoDecision) {
    prepareCancellation(cancellation());
    const std::string second = testUuid(1127);
    // The fence already names kCancelCommand, so a cancellation with another command id is turned
    // away before its decision is written.
    EXPECT_EQ(refusalOf<StateError>([&] { prepareCancellation(cancellation(second)); }),
              "Original Waste has another cancellation fence");
    EXPECT_FALSE(document("WASTE_CANCEL_LOCAL_DECISION", second));
}

}  // namespace
}  // namespace tovera::test
