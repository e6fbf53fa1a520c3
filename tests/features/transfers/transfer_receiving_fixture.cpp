/*
 * Sets up a Main over a seeded database with fake cloud services in front of it, so that tests can
 * receive one dispatched transfer. The branch service and the receiving service share one fake
 * cloud: an uploaded operation reaches the branch service, which asks the receiving service for
 * the changes to echo back. The services come up before the runtime and go down after it, because
 * the echo callback reads the receiving service at the moment of the call. The remaining helpers
 * build controllers, drafts and failures on top of that running Main.
 */
#include "transfer_receiving_fixture.h"

#include <algorithm>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/storage/main_storage.h"
#include "protocol/core/decode.h"
#include "protocol/core/wire_json.h"
#include "protocol/sync/operation_envelope.h"
#include "support/run_task.h"

namespace tovera::test {

using namespace receipt_samples;

// Erasing the own product's initialization row is what makes it a first-time item here, so a
// receipt of it has to bring a box price, as draft() does.
SeededMainDatabase TransferReceivingTest::transferSeed() {
    return SeededMainDatabase().change([](SaleCatalogueRecords& records) {
        std::erase_if(records.kinds["inventory.item_initializations"],
                      [](const Json& row) { return row["pharmacy_product_id"] == kOwnProduct; });
        records.record("catalog.manufacturing_batches", kCentralBatch)["batch_number"] = "LOT-1";
        records.kinds["identity.branches"].push_back(
            {{"id", sample::kOther}, {"pharmacy_id", sample::kPharmacyId}, {"name", kSourceBranchName}});
        records.kinds["inventory.batch_recalls"] = {
            {{"id", kTransferRecall}, {"manufacturing_batch_id", kCentralBatch}, {"pharmacy_id", sample::kPharmacyId},
             {"status", "ACTIVE"}, {"issuance_kind", "HUMAN"}, {"effective_at", "2025-02-01T00:00:00Z"}}};
    });
}

// The own line asks for 5 in all three quantities, and its allocations are split over two lots
// that carry the same batch object. The second lot holds 2 of the 5.
Json TransferReceivingTest::dispatched() {
    Json detail = dispatchedTransfer(SeededMainDatabase::scope());
    detail["request_number"] = "TR-0100";
    detail["source_branch_name"] = "Giza (service)";
    Json& own = detail["lines"][1];
    for (const char* key : {"requested_quantity", "requested_base_quantity", "approved_base_quantity"}) {
        own[key] = "5.000000";
    }
    const Json batch{{"id", kNewOwnBatch},           {"product_id", nullptr},
                     {"pharmacy_product_id", kOwnProduct}, {"local_pharmacy_id", sample::kPharmacyId},
                     {"catalog_scope", "PHARMACY"},  {"currency_code", "EGP"},
                     {"batch_number", "OWN-7"},      {"official_printed_price", nullptr}};
    // This reference points into the array that grows below, so the first lot is written
    // completely before the second is appended.
    Json& first = detail["allocations"][1];
    first["manufacturing_batch_id"] = kNewOwnBatch;
    first["batch"] = batch;
    Json second = transferAllocation(kSecondOwnAllocation, kOwnTransferLine, kNewOwnBatch, 3, "2.000000");
    second["batch"] = batch;
    detail["allocations"].push_back(std::move(second));
    return detail;
}

void TransferReceivingTest::SetUp() {
    SellingRuntimeTest::SetUp(seed());
    branch_ = std::make_unique<FakeBranchService>(cloud_, scope(), activeLogin().token());
    for (const char* list : {"/api/v1/sync/terminal-operations", "/api/v1/sync/source-effects/",
                             "/api/v1/sync/retail-directives"}) {
        branch_->requiredWork(list, {});
    }
    receiving_ = std::make_unique<FakeReceivingService>(cloud_, scope(), activeLogin().token());
    // The callback looks receiving_ up when an upload arrives, so it must stay set for as long as
    // the runtime can upload.
    branch_->echoWith([this](const OperationEnvelope& envelope) { return receiving_->changes(envelope); });
    receiving_->stock(kCentralStock, kCentralBatch, "90", 4);
    receiving_->transfer(dispatched());
    // The handler in place now is captured and asked about each path not answered here, so this
    // wrapping follows the setup of both services.
    cloud_.handleWith([services = cloud_.handler()](const RecordedRequest& request) {
        if (request.path() == "/api/v1/sync/full-sync/active") return std::optional(FakeAnswer::json(200, "null"));
        if (request.path() == "/api/v1/sync/retail-directives/catalogue") {
            return std::optional(FakeAnswer::problem(404, "NOT_FOUND", "No directive"));
        }
        return services(request);
    });
    runtime_ = &attachRuntime();
}

// A test that has already closed its runtime sets the pointer to null, and the close is skipped.
// Otherwise the runtime stops first, while both services can still answer it.
void TransferReceivingTest::TearDown() {
    if (runtime_ != nullptr) runTask(runtime_->close());
    receiving_.reset();
    branch_.reset();
    SellingRuntimeTest::TearDown();
}

std::unique_ptr<MainTransferReceivingBackend> TransferReceivingTest::backend() {
    return std::make_unique<MainTransferReceivingBackend>(*runtime_);
}

std::unique_ptr<TransferReceivingController> TransferReceivingTest::controller(
    std::unique_ptr<MainTransferReceivingBackend> made) {
    // Ids count on across the controllers of one test: the first is testUuid(701), the next
    // testUuid(702), so a second controller does not repeat an id.
    return std::make_unique<TransferReceivingController>(made ? std::move(made) : backend(),
                                                         [this] { return testUuid(700 + ++ids_); });
}

// The two own lots come to 4.5 of the 5 dispatched, which leaves 0.5 open. One price covers both,
// since prices go by product.
TransferReceivingDraft TransferReceivingTest::draft(const std::string& number) {
    return {number,
            {{kCentralAllocation, "4.000000"}, {kOwnAllocation, "3.000000"}, {kSecondOwnAllocation, "1.500000"}},
            {{kOwnProduct, "12.5"}}};
}

// The payload is JSON text held as a string inside the action's JSON, so it is parsed a second
// time.
Json TransferReceivingTest::payloadOf(const TransferReceiptAction& action) {
    return syncObject(action.toJson().at("raw_payload").get<std::string>());
}

std::vector<std::string> TransferReceivingTest::receiptsInOutbox() {
    std::vector<std::string> ids;
    for (const OperationEnvelope& envelope : runTask(runtime_->services().storage().outbox())) {
        if (envelope.operation().operationType() == "TRANSFER_RECEIPT") ids.push_back(envelope.id());
    }
    return ids;
}

void TransferReceivingTest::synchronize() { EXPECT_EQ(errorOf(runTask(runtime_->refresh())), "none"); }

// Other paths still reach the earlier handler, so routine sync goes on while transfers answer 503.
void TransferReceivingTest::unreachable() {
    cloud_.handleWith([services = cloud_.handler()](const RecordedRequest& request) {
        if (request.path().find("transfer") != std::string::npos) {
            return std::optional(FakeAnswer::problem(503, "UNAVAILABLE", "Down for maintenance"));
        }
        return services(request);
    });
}

// Writes the row straight into the local documents, without a sync pass. The task keeps its own
// copy of the row, which must have a string "id".
void TransferReceivingTest::putSyncedTransfer(const Json& row) {
    runTask(runtime_->services().storage().serialized([row](StorageTransaction& transaction) {
        LocalDocuments(transaction.connection())
            .put("STOCK_TRANSFER", row.at("id").get<std::string>(), WireJson::javascript(row));
    }));
}

}  // namespace tovera::test
