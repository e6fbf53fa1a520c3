/*
 * Takes supplier invoices and transfer receipts from the command to the stored projections. A
 * receipt is first committed locally; a routine pass then uploads its envelope, and the changes
 * the receiving service works out for it come back as echoes that update the Main's documents.
 * Those changes come from the service's own state, so SetUp gives it the same lots and purchase
 * order as the Main's database. The first test also repeats its requests and closes the runtime.
 */
#include <gtest/gtest.h>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/receiving/receipt_samples.h"
#include "main_runtime/runtime/selling_runtime_fixture.h"
#include "main_runtime/storage/main_storage.h"
#include "protocol/core/decode.h"
#include "protocol/core/failures.h"
#include "protocol/receiving/purchase_receipt.h"
#include "protocol/receiving/transfer_receipt.h"
#include "support/fake_branch_service.h"
#include "support/fake_receiving_service.h"
#include "support/run_task.h"
#include "support/seeded_main_database.h"

namespace tovera::test {
namespace {

using namespace receipt_samples;

const std::string kSupplier = countedId(0x61, 1);
const std::string kFirstBatch = countedId(0x64, 1);
const std::string kFirstStock = countedId(0x65, 1);
const std::string kRecall = countedId(0x66, 1);
const std::string kOrder = countedId(0x91, 1);
const std::string kOrderLine = countedId(0x92, 1);

// The order in the scope's pharmacy and branch.
Json purchaseOrder(const MainStoreScope& scope) {
    // Used both for the Main's seed and for the receiving service, so the two start from the same
    // order at the same row version.
    return {{"id", kOrder},          {"pharmacy_id", scope.pharmacyId()}, {"receiving_branch_id", scope.branchId()},
            {"supplier_id", kSupplier}, {"status", "SENT"},                {"row_version", "1"}};
}

// 100 tablets ordered, 40 of them received before.
Json purchaseOrderLine() {
    // Leaves 60 tablets open. The line names the product by product_id, with both pharmacy-side
    // ids null.
    return {{"id", kOrderLine},
            {"purchase_order_id", kOrder},
            {"product_id", kCentralProduct},
            {"pharmacy_product_id", nullptr},
            {"local_pharmacy_id", nullptr},
            {"packaging_unit_id", kBox},
            {"ordered_base_quantity", "100.000000"},
            {"received_base_quantity_projection", "40.000000"},
            {"row_version", "1"}};
}

// A Main of the seeded catalogue that stocks its own product for the first
// time from a supplier invoice, then receives a dispatched transfer in two
// parts, the second of a recalled batch; a stateful branch service applies
// each upload and echoes it from its own state.
class RuntimeReceivingTest : public SellingRuntimeTest {
protected:
    void SetUp() override {
        SellingRuntimeTest::SetUp(SeededMainDatabase().change([](SaleCatalogueRecords& records) {
            auto& initializations = records.kinds["inventory.item_initializations"];
            // Without its initialization row the pharmacy's own product counts as never stocked,
            // which is why the first invoice has to carry an initialization manifest.
            std::erase_if(initializations, [](const Json& row) { return row["pharmacy_product_id"] == kOwnProduct; });
            // Assigning the list replaces whatever rows the kind held, so this is the one
            // supplier; the lists below are replaced in the same way.
            records.kinds["inventory.suppliers"] = {
                {{"id", kSupplier}, {"pharmacy_id", sample::kPharmacyId}, {"status", "ACTIVE"}}};
            // The recall names kOwnBatch. The first invoice brings its jars under kFirstBatch
            // instead, so its lot is not touched by the recall.
            records.kinds["inventory.batch_recalls"] = {
                {{"id", kRecall}, {"manufacturing_batch_id", kOwnBatch}, {"pharmacy_id", sample::kPharmacyId},
                 {"status", "ACTIVE"}, {"issuance_kind", "HUMAN"}, {"effective_at", "2025-02-01T00:00:00Z"}}};
            records.kinds["inventory.purchase_orders"] = {purchaseOrder(SeededMainDatabase::scope())};
            records.kinds["inventory.purchase_order_lines"] = {purchaseOrderLine()};
        }));
        branch_ = std::make_unique<FakeBranchService>(cloud_, scope(), activeLogin().token());
        // No work waits on the server: routine passes find empty lists.
        for (const char* list : {"/api/v1/sync/terminal-operations", "/api/v1/sync/source-effects/",
                                 "/api/v1/sync/retail-directives"}) {
            branch_->requiredWork(list, {});
        }
        receiving_ = std::make_unique<FakeReceivingService>(cloud_, scope(), activeLogin().token());
        // Joins the two fakes: the branch service receives an upload and the receiving service
        // says which rows it changed. The lambda goes through receiving_, which must stand
        // whenever an upload is answered.
        branch_->echoWith([this](const OperationEnvelope& envelope) { return receiving_->changes(envelope); });
        // These 90 tablets are the base for the first transfer receipt, whose 10 more make the 100
        // checked there.
        receiving_->stock(kCentralStock, kCentralBatch, "90", 4);  // the seeded lots
        receiving_->stock(kOwnStock, kOwnBatch, "0", 4);
        receiving_->transfer(dispatchedTransfer(scope()));
        receiving_->purchaseOrder(purchaseOrder(scope()), {purchaseOrderLine()});
        // No Full Sync runs and no catalogue directive waits.
        cloud_.handleWith([services = cloud_.handler()](const RecordedRequest& request) {
            if (request.path() == "/api/v1/sync/full-sync/active") return std::optional(FakeAnswer::json(200, "null"));
            if (request.path() == "/api/v1/sync/retail-directives/catalogue") {
                return std::optional(FakeAnswer::problem(404, "NOT_FOUND", "No directive"));
            }
            // Hands on to the handler that was set before this one. It was captured in the same
            // call that replaces it; fetching the cloud's handler here instead would find this
            // lambda again.
            return services(request);
        });
    }

    void TearDown() override {
        // Closed before the fakes go. The first test has already closed its runtime by now, so
        // close() must also accept a closed one.
        if (runtime_) runTask(runtime_->close());
        receiving_.reset();
        branch_.reset();
        SellingRuntimeTest::TearDown();
    }

    // One routine pass: the outbox goes up and the echoes come back through the feed owners.
    void synchronize(MainRuntime& runtime) {
        // One pass has to do for both directions, as the tests read the echoed state straight
        // after it. A failed pass is reported, but the test goes on.
        EXPECT_EQ(errorOf(runTask(runtime.refresh())), "none");
    }

    std::optional<Json> projection(MainRuntime& runtime, const std::string& type, const std::string& id) {
        const auto kept = runTask(LocalDocuments::read(runtime.services().storage(), type, id));
        return kept ? std::optional<Json>(syncObject(*kept)) : std::nullopt;
    }

    std::unique_ptr<FakeBranchService> branch_;
    std::unique_ptr<FakeReceivingService> receiving_;
};

TEST_F(RuntimeReceivingTest, ReceiptsAreCommittedUploadedEchoedAndProjectedAndRetriesAnswerTheirResults) {
    MainRuntime& runtime = attachRuntime();
    const MainSaleContext context = runTask(runtime.mainSaleContext());

    PurchaseLine jar = ownJar();
    // New batch and stock ids give the jars a lot of their own, whose count starts from nothing.
    jar.batch = kFirstBatch;
    jar.batchNumber = "OWN-2";
    jar.stock = kFirstStock;
    // Both lines name the same batch and stock, so the manifest states 6 for the two together and
    // the lot ends at 6.000000.
    const std::vector<Json> lines{purchaseLine(1, jar), purchaseLine(2, jar)};
    Json invoice = purchasePayload(1, lines, kSupplier, kOpening);
    invoice["initialization_manifest"] = ownManifest(lines, "6");
    const PurchaseReceiptPayload purchase(invoice, "4");
    const StoredLocalResult bought = runTask(runtime.receipts().receive(context, purchase, testUuid(601)));
    // Read before any upload: the local commit alone already reports the product as initialized.
    EXPECT_EQ(parseJsonText(bought.resultJson())["initialized_products"], Json::array({kOwnProduct}));
    synchronize(runtime);
    EXPECT_EQ(branch_->applied(), std::vector<std::string>{bought.envelope().id()});
    EXPECT_EQ(projection(runtime, "PURCHASE_RECEIPT", countedId(0x6e, 1)).value()["status"], "CONFIRMED");
    EXPECT_EQ(projection(runtime, "BRANCH_BATCH_STOCK", kFirstStock).value()["physical_on_hand_projection"],
              "6.000000");

    const Json detail = dispatchedTransfer(scope());
    // Receives one allocation of the transfer and leaves the other, so the transfer becomes
    // PARTIALLY_RECEIVED and not RECEIVED.
    const TransferReceiptPayload first(transferPayload(1, {transferLine(1, detail, kCentralAllocation, "10")}, kOpening),
                                       "2");
    const StoredLocalResult tablets = runTask(runtime.receiveTransfer(context, first, testUuid(602)));
    synchronize(runtime);
    EXPECT_EQ(projection(runtime, "STOCK_TRANSFER", kTransfer).value()["status"], "PARTIALLY_RECEIVED");
    EXPECT_EQ(projection(runtime, "BRANCH_BATCH_STOCK", kCentralStock).value()["physical_on_hand_projection"],
              "100.000000");

    Json recalled = transferLine(2, detail, kOwnAllocation, "3");
    // The batch is under recall, so the line carries a companion for the same 3 jars, and its echo
    // adds a BATCH_RECALL document.
    recalled["recall_companion"] = recallCompanion(2, kRecall, "3");
    const TransferReceiptPayload second(transferPayload(2, {recalled}, kOpening), "2");
    const StoredLocalResult jars = runTask(runtime.receiveTransfer(context, second, testUuid(603)));
    synchronize(runtime);
    EXPECT_EQ(projection(runtime, "STOCK_TRANSFER", kTransfer).value()["status"], "RECEIVED");
    const Json lot = projection(runtime, "INVENTORY_LOT", countedId(0x88, 2)).value();
    // All 3 jars are received but held back: 3 in quarantine leaves 0 available to sell.
    EXPECT_EQ(lot["quarantine_projection"], "3.000000");
    EXPECT_EQ(lot["available_quantity"], "0.000000");
    EXPECT_TRUE(projection(runtime, "BATCH_RECALL", countedId(0x6b, 2)));
    // One envelope for each of the three receipts; the recall companion travels inside its receipt
    // and adds no fourth.
    EXPECT_EQ(branch_->applied().size(), 3u);

    // Each request asked again answers its stored result and sends nothing more.
    EXPECT_EQ(runTask(runtime.receipts().receive(context, purchase, testUuid(601))).resultJson(), bought.resultJson());
    // The transfer is fully RECEIVED by now, yet asking for its first part again under the same
    // request id must give the first answer word for word.
    EXPECT_EQ(runTask(runtime.receiveTransfer(context, first, testUuid(602))).resultJson(), tablets.resultJson());
    EXPECT_EQ(runTask(runtime.receiveTransfer(context, second, testUuid(603))).resultJson(), jars.resultJson());
    // An envelope queued by one of the retries would go up in this pass, so the count is taken
    // after it.
    synchronize(runtime);
    EXPECT_EQ(branch_->applied().size(), 3u);

    runTask(runtime.close());
    EXPECT_THROW(
        {
            try {
                runtime.receipts();
            } catch (const StateError& closed) {
                EXPECT_EQ(closed.message(), "Runtime closed");
                // Thrown on so that EXPECT_THROW can check the type; the inner catch is there to
                // check the message.
                throw;
            }
        },
        StateError);
}

TEST_F(RuntimeReceivingTest, AnInvoiceOnAPurchaseOrderIsEchoedWithTheOrderAndItsReceivedLine) {
    MainRuntime& runtime = attachRuntime();
    const MainSaleContext context = runTask(runtime.mainSaleContext());
    PurchaseLine tablets;
    tablets.batch = countedId(0x64, 2);
    tablets.batchNumber = "CAL-9";
    tablets.stock = countedId(0x65, 2);
    Json invoice = purchasePayload(1, {purchaseLine(1, tablets)}, kSupplier, kOpening);
    // The invoice is tied to the order twice, by the receipt as a whole and by its line, which
    // names the order line it fills.
    invoice["receipt"]["purchase_order_id"] = kOrder;
    invoice["lines"][0]["purchase_order_line_id"] = kOrderLine;
    const StoredLocalResult bought =
        runTask(runtime.receipts().receive(context, PurchaseReceiptPayload(invoice, "4"), testUuid(611)));
    synchronize(runtime);
    EXPECT_EQ(branch_->applied(), std::vector<std::string>{bought.envelope().id()});
    // Every echo was taken by the receipt's owner, the order's among them.
    EXPECT_EQ(branch_->acknowledged(), branch_->revision());
    // Of 100 tablets ordered, 40 came before and this invoice adds 40. That makes 80, still short
    // of 100, so the order stays partly received.
    EXPECT_EQ(projection(runtime, "PURCHASE_ORDER", kOrder).value()["status"], "PARTIALLY_RECEIVED");
    EXPECT_EQ(projection(runtime, "PURCHASE_ORDER_LINE", kOrderLine).value()["received_base_quantity_projection"],
              "80.000000");
}

}  // namespace
}  // namespace tovera::test
