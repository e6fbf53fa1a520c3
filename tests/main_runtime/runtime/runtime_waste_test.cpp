/*
 * Drives an attached Main runtime through sync passes against a branch that issues waste commands
 * and cancellations, then checks what the Main stored, uploaded and took back as echoes. A test
 * queues work through waste_, runs passes, and compares the Main's documents, the uploads the
 * branch applied and the working quantity of the late lot. That lot starts at 40.000000, so a
 * waste of 6.000000 that is written off leaves 34.000000, while a refused or voided one leaves
 * 40.000000. The cancellation tests share expectSettled, which holds only once the passes have
 * settled.
 */
#include <gtest/gtest.h>

#include <string>

#include "main_runtime/runtime/runtime_waste_fixture.h"
#include "main_runtime/storage/main_storage.h"
#include "protocol/core/decode.h"
#include "support/run_task.h"
#include "support/seeded_main_database.h"

namespace tovera::test {
namespace {

// The cancellation is a command of its own beside the original, so documents keyed by command id
// exist separately for kCommand and kCancelCommand.
const std::string kWaste = countedId(0x81, 1);
const std::string kCommand = countedId(0x82, 1);
const std::string kCancelCommand = countedId(0x82, 2);
const std::string kCancellation = countedId(0x83, 1);

// A Waste cancelled in the back office after its command was sent to the Main.
class RuntimeWasteCancellationTest : public RuntimeWasteTest {
protected:
    // The Main's settlement of the cancellation once its echoes are taken: the
    // stored outcome, one receipt of it, the fence on the original and the
    // echoed cancellation projected.
    void expectSettled(const std::string& outcome) {
        // value() throws when the document is missing, so an absent decision ends the test here.
        const Json decision = document("WASTE_CANCEL_LOCAL_DECISION", kCancelCommand).value();
        EXPECT_EQ(decision.at("receipt_request").at("outcome"), outcome);
        EXPECT_EQ(document("WASTE_ORIGINAL_CANCEL_FENCE", kCommand).value().at("cancellation_command_id"),
                  kCancelCommand);
        // The size is asserted before front() is read, as front() on an empty list is undefined.
        // ASSERT_EQ returns only from this helper, so after a failure here the calling test still
        // goes on to its own checks.
        ASSERT_EQ(waste_->receiptsOf(kCancelCommand).size(), 1u);
        EXPECT_EQ(syncObject(waste_->receiptsOf(kCancelCommand).front()), decision.at("receipt_request"));
        EXPECT_EQ(document("WASTE_CANCEL_LOCAL_RECEIPT", kCancelCommand).value().at("outcome"), outcome);
        EXPECT_EQ(document("WASTE_COMMAND_LOCAL_APPLICATION", kCancelCommand).value().at("cancellation_outcome"),
                  outcome);
        EXPECT_EQ(waste_->commandOf(kCancelCommand).at("state"), "ACKNOWLEDGED");
        EXPECT_EQ(document("WASTE_CANCELLATION", kCancellation).value().at("status"), outcome);
        EXPECT_EQ(branch_->acknowledged(), branch_->revision()) << "every echo was taken by its owner";
    }
};

TEST_F(RuntimeWasteTest, AWasteCommandIsAppliedInARoutinePassOutsideAnyFullSyncAndItsEchoesPass) {
    MainRuntime& runtime = attachRuntime();
    waste_->waste(kWaste, kCommand, lateLot(), "6.000000");

    syncUntilSettled(runtime);
    EXPECT_EQ(working(), "34.000000");
    ASSERT_EQ(branch_->applied().size(), 1u);
    EXPECT_EQ(branch_->acknowledged(), branch_->revision()) << "every echo was taken by its owner";
    EXPECT_EQ(waste_->commandOf(kCommand).at("state"), "ACKNOWLEDGED");

    const Json applied = document("WASTE_COMMAND_LOCAL_APPLICATION", kCommand).value();
    // This field still reads APPLIED_PENDING_UPLOAD although the command is already ACKNOWLEDGED
    // at the branch, so it does not tell whether the upload got through.
    EXPECT_EQ(applied.at("local_state"), "APPLIED_PENDING_UPLOAD");
    const Json projected = document("WASTE_OPERATION", kWaste).value();
    EXPECT_EQ(projected.at("status"), "CONFIRMED");
    // The projected waste must name the very movement the local application produced, which ties
    // the echo to the write-off.
    EXPECT_EQ(projected.at("stock_movement_id"), applied.at("application").at("effects").at(0).at("movement_id"));
    EXPECT_TRUE(document("STOCK_MOVEMENT", projected.at("stock_movement_id").get<std::string>()));
    EXPECT_EQ(document("INVENTORY_LOT", kLateLot).value().at("physical_on_hand_projection"), "34.000000");

    // Later passes meet the acknowledged command and write nothing more off.
    EXPECT_EQ(errorOf(runTask(runtime.refresh())), "none");
    EXPECT_EQ(working(), "34.000000");
    EXPECT_EQ(branch_->applied().size(), 1u);
}

// The request exceeds the lot by 0.000001, the last of the six decimals, and is refused whole: no
// part of the 40.000000 is taken.
TEST_F(RuntimeWasteTest, AWasteOneUnitLargerThanItsLotIsReportedOnceAndNeverWrittenOff) {
    MainRuntime& runtime = attachRuntime();
    waste_->waste(kWaste, kCommand, lateLot(), "40.000001");

    // A refused waste is not an error of the pass, so refresh() reports none each time. Three
    // passes give a repeated report the chance to show up in the count below.
    for (int pass = 0; pass < 3; ++pass) EXPECT_EQ(errorOf(runTask(runtime.refresh())), "none") << pass;
    EXPECT_EQ(working(), "40.000000");
    EXPECT_TRUE(branch_->applied().empty());
    EXPECT_TRUE(runTask(storage().outbox()).empty());
    EXPECT_EQ(waste_->commandOf(kCommand).at("state"), "FAILED");

    // The failure and its receipt are stored under one key, the command id with a suffix, not
    // under the bare command id.
    const std::string key = kCommand + "/1/0";
    const Json failure = document("WASTE_VERIFIED_LOCAL_FAILURE", key).value();
    EXPECT_EQ(failure.at("available_quantity"), "40.000000");
    EXPECT_EQ(failure.at("requested_quantity"), "40.000001");
    ASSERT_EQ(waste_->reportsOf(kCommand).size(), 1u);
    EXPECT_EQ(waste_->reportsOf(kCommand).front(), failure.at("raw_request"));
    EXPECT_EQ(document("WASTE_LOCAL_FAILURE_RECEIPT", key).value().at("state"), "FAILED");
}

TEST_F(RuntimeWasteCancellationTest, ACancellationOfAWasteTheMainNeverAppliedIsVoidedAndWritesNothingOff) {
    MainRuntime& runtime = attachRuntime();
    waste_->waste(kWaste, kCommand, lateLot(), "6.000000");
    // Both commands are queued before the first pass, so the Main has had no chance to apply the
    // waste when it learns of the cancellation.
    waste_->cancel(kWaste, kCommand, kCancelCommand, kCancellation);

    syncUntilSettled(runtime);
    expectSettled("VOIDED");
    EXPECT_TRUE(document("WASTE_CANCEL_LOCAL_DECISION", kCancelCommand).value().at("original_operation_id").is_null());
    EXPECT_FALSE(document("WASTE_COMMAND_LOCAL_APPLICATION", kCommand)) << "the original never ran";
    EXPECT_EQ(working(), "40.000000");
    // The original left no application, so the single upload is the one that settles the
    // cancellation.
    ASSERT_EQ(branch_->applied().size(), 1u);
    const Json projected = document("WASTE_OPERATION", kWaste).value();
    EXPECT_EQ(projected.at("status"), "CANCELLED");
    EXPECT_TRUE(projected.at("stock_movement_id").is_null());

    EXPECT_EQ(errorOf(runTask(runtime.refresh())), "none");
    EXPECT_EQ(waste_->receiptsOf(kCancelCommand).size(), 1u);
    EXPECT_EQ(branch_->applied().size(), 1u);
    EXPECT_EQ(working(), "40.000000");
}

TEST_F(RuntimeWasteCancellationTest, ACancellationOfAWasteTheMainAppliedIsExecutedAfterItsUploadAndTheWriteOffStands) {
    MainRuntime& runtime = attachRuntime();
    waste_->waste(kWaste, kCommand, lateLot(), "6.000000");
    syncUntilSettled(runtime);
    ASSERT_EQ(branch_->applied().size(), 1u);
    // Copied before the cancellation is queued, so the later checks compare against the upload as
    // it stood then.
    const std::string original = branch_->applied().front();

    waste_->cancel(kWaste, kCommand, kCancelCommand, kCancellation);
    syncUntilSettled(runtime, 2);
    expectSettled("EXECUTED");
    EXPECT_EQ(document("WASTE_CANCEL_LOCAL_DECISION", kCancelCommand).value().at("original_operation_id"), original);
    EXPECT_EQ(working(), "34.000000");
    ASSERT_EQ(branch_->applied().size(), 2u);
    EXPECT_EQ(branch_->applied().front(), original) << "the original's upload was applied before the settlement";
    const Json projected = document("WASTE_OPERATION", kWaste).value();
    EXPECT_EQ(projected.at("status"), "CONFIRMED");
    EXPECT_EQ(projected.at("stock_movement_id"), waste_->wasteOf(kWaste).at("stock_movement_id"));
    // The command ends CANCELLED while the waste stays CONFIRMED: the cancellation came after the
    // write-off, so 40.000000 less 6.000000 remains at 34.000000.
    EXPECT_EQ(document("TERMINAL_APPLY_OPERATION", kCommand).value().at("state"), "CANCELLED");
    EXPECT_EQ(document("INVENTORY_LOT", kLateLot).value().at("physical_on_hand_projection"), "34.000000");
}

}  // namespace
}  // namespace tovera::test
