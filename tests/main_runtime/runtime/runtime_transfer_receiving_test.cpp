/*
 * Reads an incoming stock transfer through a Main runtime and checks that both reading and
 * receiving are refused once the runtime is closed. A fake cloud serves one transfer detail, and
 * the read must return it and also keep the allocation's batch as a local document. The test then
 * closes the runtime and calls both operations again, expecting the same refusal from each. The
 * sale context is fetched before closing because receiving needs one as an argument.
 */
#include "main_runtime/runtime/main_runtime.h"

#include <gtest/gtest.h>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/runtime/runtime_fixture.h"
#include "protocol/core/wire_json.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

const std::string kTransfer = testUuid(880);
const std::string kBatch = testUuid(881);

// A transfer dispatched to this branch whose one allocation carries its source batch.
Json dispatched(const MainStoreScope& scope) {
    const Json line{{"id", testUuid(882)}, {"stock_transfer_id", kTransfer}, {"packaging_unit_id", testUuid(883)},
                    {"requested_quantity", "2.000000"}, {"requested_base_quantity", "2.000000"},
                    {"approved_base_quantity", "2.000000"}};
    // The allocation points at the line above by its id, and its quantities add up: of 2
    // allocated, 0 are received and 0 released, so 2 remain.
    const Json allocation{{"id", testUuid(884)}, {"transfer_line_id", testUuid(882)},
                          {"source_inventory_lot_id", testUuid(885)}, {"base_unit_quantity", "2.000000"},
                          {"received_quantity", "0.000000"}, {"released_quantity", "0.000000"},
                          {"remaining_quantity", "2.000000"}, {"unit_cost_snapshot", "1.5000"},
                          {"batch", {{"id", kBatch}, {"batch_number", "B-9"}}}};
    // The destination is the Main's own branch and the source is another one, which makes this an
    // incoming transfer.
    return {{"id", kTransfer}, {"pharmacy_id", scope.pharmacyId()}, {"source_branch_id", testUuid(886)},
            {"destination_branch_id", scope.branchId()}, {"status", "IN_TRANSIT"},
            {"dispatched_at", "2025-02-28T12:00:00Z"}, {"row_version", "2"},
            {"lines", Json::array({line})}, {"allocations", Json::array({allocation})}};
}

// Turns a failure into its message so that a refusal can be compared as text. Only ToveraFailure
// is caught; another kind of exception escapes and fails the test.
std::string refusalOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const ToveraFailure& failure) {
        return failure.message();
    }
    return "accepted";
}

TEST_F(MainRuntimeTest, TransferReceivingReadsTheDetailAfreshUntilTheRuntimeCloses) {
    MainRuntime& runtime = attachRuntime();
    // Only the exact path of this transfer gets the detail, so a read that asked for anything else
    // would not find it.
    cloud_.handleWith([path = "/api/v1/inventory/transfers/" + kTransfer](const RecordedRequest& request) {
        return request.path() == path ? std::optional(FakeAnswer::json(200, WireJson::javascript(dispatched(scope()))))
                                      : std::nullopt;
    });
    const TransferReadEvidence evidence = runTask(runtime.readTransferEvidence(kTransfer));
    EXPECT_EQ(evidence.detail.status(), "IN_TRANSIT");
    // Nothing of this transfer has been received yet, so no applied operation may be reported with
    // it.
    EXPECT_TRUE(evidence.appliedOperations.empty());
    // Reading the evidence also writes: the batch nested in the allocation must now be stored
    // under its own id.
    const bool kept = runTask(runtime.services().storage().read([](StorageTransaction& transaction) {
        return LocalDocuments(transaction.connection()).one("TRANSFER_BATCH", kBatch).has_value();
    }));
    EXPECT_TRUE(kept);

    const MainSaleContext context = runTask(runtime.mainSaleContext());
    // The runtime is closed but not destroyed, so the reference can still be called and has to
    // refuse by itself.
    runTask(runtime.close());
    EXPECT_EQ(refusalOf([&] { runTask(runtime.readTransferEvidence(kTransfer)); }), "Runtime closed");
    // The receipt is filled in completely and uses the allocation, source lot and batch ids of the
    // dispatched transfer. Quantity and cost are written shorter than in the detail, "2" for
    // 2.000000 and "1.5" for 1.5000.
    const Json payload{{"stock_transfer_id", kTransfer}, {"business_date", "2025-03-01"},
                       {"business_day_opening_id", kOpening},
                       {"receipt", {{"id", testUuid(887)}, {"receipt_number", "TR-1"},
                                    {"received_at", "2025-03-01T10:00:00Z"}, {"confirmed_at", "2025-03-01T10:00:00Z"},
                                    {"created_by_user_id", nullptr}}},
                       {"lines", Json::array({{{"id", testUuid(889)},
                                               {"transfer_allocation_id", testUuid(884)},
                                               {"source_inventory_lot_id", testUuid(885)},
                                               {"manufacturing_batch_id", kBatch},
                                               {"branch_batch_stock_id", testUuid(890)},
                                               {"inventory_lot_id", testUuid(891)},
                                               {"source_out_movement_id", testUuid(892)},
                                               {"destination_in_movement_id", testUuid(893)},
                                               {"movement_correlation_id", testUuid(894)},
                                               {"received_base_unit_quantity", "2"},
                                               {"unit_cost_snapshot", "1.5"},
                                               {"effective_expiry_date", nullptr},
                                               {"expiry_precision", "NONE"},
                                               {"original_expiry_value", nullptr},
                                               {"lot_received_at", "2025-03-01T10:00:00Z"},
                                               {"movement_occurred_at", "2025-03-01T10:00:00Z"}}})}};
    // The payload is built inside the step, so a failure over its contents would be caught too and
    // show a different message. Matching "Runtime closed" therefore proves that the payload was
    // accepted and the closed runtime refused.
    EXPECT_EQ(refusalOf([&] {
                  runTask(runtime.receiveTransfer(context, TransferReceiptPayload(payload, "2"), testUuid(888)));
              }),
              "Runtime closed");
}

}  // namespace
}  // namespace tovera::test
