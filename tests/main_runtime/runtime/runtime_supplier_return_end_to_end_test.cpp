/*
 * Takes a supplier return through a whole Main runtime: search, draft, submit, upload, echo and
 * history. The fixture seeds the purchase records that tie a lot to its supplier and puts a
 * stateful fake service behind the cloud, and the test then follows one return of 4 units.
 * Submitting records and numbers the return, and a single refresh must upload it and take its
 * echo. Only after that are the history and the remaining stock checked.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main_runtime/runtime/selling_runtime_fixture.h"
#include "main_runtime/supplier_returns/supplier_return_service.h"
#include "protocol/returns/supplier_return.h"
#include "support/fake_branch_service.h"
#include "support/run_task.h"
#include "support/seeded_main_database.h"
#include "support/supplier_return_echo.h"

namespace tovera::test {
namespace {

const std::string kSupplier = countedId(0x71, 1);
const std::string kReceipt = countedId(0x72, 1);

// The seeded Main, whose early lot of 20 was bought from a supplier and holds
// 4 in quarantine, sends those 4 back; a stateful branch service applies the
// upload and echoes the return it recorded.
class RuntimeSupplierReturnTest : public SellingRuntimeTest {
protected:
    void SetUp() override {
        SellingRuntimeTest::SetUp(SeededMainDatabase().change([](SaleCatalogueRecords& records) {
            // The lot is tied to its supplier through the receipt line and its receipt, so the
            // three records must share these ids for a search by supplier to find the batch.
            records.kinds["inventory.suppliers"] = {{{"id", kSupplier}, {"display_name", "Nile Pharma"}}};
            records.kinds["inventory.purchase_receipts"] = {{{"id", kReceipt}, {"supplier_id", kSupplier}}};
            records.kinds["inventory.purchase_receipt_lines"] = {
                {{"id", countedId(0x73, 1)}, {"purchase_receipt_id", kReceipt}, {"inventory_lot_id", kEarlyLot}}};
            // 4 of the lot's 20 are in quarantine, which leaves 16 available.
            records.record("inventory.inventory_lots", kEarlyLot)["quarantine_projection"] = "4.000000";
        }));
        branch_ = std::make_unique<FakeBranchService>(cloud_, scope(), activeLogin().token());
        for (const char* list : {"/api/v1/sync/terminal-operations", "/api/v1/sync/source-effects/",
                                 "/api/v1/sync/retail-directives"}) {
            branch_->requiredWork(list, {});
        }
        // Only supplier returns are echoed; any other operation adds no change to the feed.
        branch_->echoWith([](const OperationEnvelope& envelope) {
            if (envelope.operation().operationType() != "SUPPLIER_RETURN") return std::vector<Json>{};
            return std::vector<Json>{supplierReturnEcho(envelope)};
        });
        // The capture takes the handler already in place before the new one replaces it, so this
        // must follow the making of the branch service. The two paths below are answered here and
        // all other requests are passed on.
        cloud_.handleWith([services = cloud_.handler()](const RecordedRequest& request) {
            if (request.path() == "/api/v1/sync/full-sync/active") return std::optional(FakeAnswer::json(200, "null"));
            if (request.path() == "/api/v1/sync/retail-directives/catalogue") {
                return std::optional(FakeAnswer::problem(404, "NOT_FOUND", "No directive"));
            }
            return services(request);
        });
    }

    // The runtime closes while the service it talks to still exists. It may be null when a test
    // ends before attaching one.
    void TearDown() override {
        if (runtime_) runTask(runtime_->close());
        branch_.reset();
        SellingRuntimeTest::TearDown();
    }

    std::unique_ptr<FakeBranchService> branch_;
};

TEST_F(RuntimeSupplierReturnTest, AReturnFromQuarantineIsNumberedUploadedAndItsEchoPasses) {
    MainRuntime& runtime = attachRuntime();
    MainSupplierReturnService& returns = runtime.supplierReturns();
    const std::vector<ReturnableBatch> batches = runTask(returns.search("", kSupplier));
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].quarantine().toWire(), "4.000000");
    const std::vector<ReturnUnit> units = runTask(returns.units(batches[0]));
    // The test relies on the last unit being the single base unit, and the factor check makes sure
    // of it: with a factor of 1, the typed "4" means 4 base units, the whole quarantine.
    const ReturnUnit tablet = units.back();
    ASSERT_EQ(tablet.factor().toWire(), "1.000000");

    const SupplierReturnDraft draft(kSupplier, "Nile Pharma", {SupplierReturnDraftLine(batches[0], true, tablet, "4")},
                                    "expired seal");
    const SupplierReturnRecord record = runTask(returns.submit(countedId(0x75, 1), draft));
    // The number carries the business date without its dashes, so 2025-03-01 would give 20250301,
    // followed by 0001 for the first return of the day.
    std::string day = runTask(runtime.mainSaleContext()).businessDate();
    std::erase(day, '-');
    EXPECT_EQ(record.number(), kBranchCode + "-SR-" + day + "-0001");

    // One pass has to do both halves, uploading the return and taking its echo from the feed.
    EXPECT_EQ(errorOf(runTask(runtime.refresh())), "none");
    EXPECT_EQ(branch_->applied().size(), 1u);
    // The echo was taken by its owner and the feed moved past it.
    EXPECT_EQ(branch_->acknowledged(), branch_->revision());
    const std::vector<SupplierReturnRecord> history = runTask(returns.history());
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].syncState(), "applied");
    // The quarantine is empty and the lot's other 16 are still available.
    const std::vector<ReturnableBatch> after = runTask(returns.search("", kSupplier));
    // The batch is still listed with an empty quarantine, because the supplier's lot has stock
    // left.
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].quarantine().toWire(), "0.000000");
    EXPECT_EQ(after[0].available().toWire(), "16.000000");
}

}  // namespace
}  // namespace tovera::test
