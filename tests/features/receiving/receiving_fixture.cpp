#include "features/receiving/receiving_fixture.h"

#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/decode.h"
#include "protocol/sync/operation_envelope.h"
#include "support/run_task.h"
#include "support/seeded_main_database.h"

namespace tovera::test {

SeededMainDatabase PurchaseReceivingTest::receivingSeed() {
    SeededMainDatabase seed;
    seed.change([](SaleCatalogueRecords& records) {
        records.record("catalog.manufacturing_batches", kCentralBatch)["batch_number"] = "LOT-1";
        records.record("catalog.manufacturing_batches", kOwnBatch)["no_batch_number"] = true;
        records.kinds["inventory.suppliers"] = {{{"id", kReceivingSupplier},
                                                 {"pharmacy_id", sample::kPharmacyId},
                                                 {"status", "ACTIVE"},
                                                 {"legal_name", "Nile Drugs"}},
                                                {{"id", countedId(0x61, 2)},
                                                 {"pharmacy_id", sample::kPharmacyId},
                                                 {"status", "INACTIVE"},
                                                 {"legal_name", "Closed Drugs"}}};
    });
    return seed;
}

void PurchaseReceivingTest::SetUp() {
    SellingRuntimeTest::SetUp(receivingSeed());
    runtime_ = &attachRuntime();
}

void PurchaseReceivingTest::TearDown() {
    if (runtime_ != nullptr) runTask(runtime_->close());
    SellingRuntimeTest::TearDown();
}

std::unique_ptr<ReceivingController> PurchaseReceivingTest::controller() {
    return std::make_unique<ReceivingController>(std::make_unique<MainReceivingBackend>(*runtime_));
}

ReceivingLineDraft PurchaseReceivingTest::boxes(const std::string& quantity) {
    ReceivingLineDraft line;
    line.productId = kAdoption;
    line.packagingUnitId = kBox;
    line.paidQuantity = quantity;
    line.paidUnitCost = "30.0000";
    line.typedCost = "30";
    line.costUnitId = kBox;
    line.batchNumber = "LOT-1";
    line.expiry = "2027-03";
    return line;
}

ReceivingLineDraft PurchaseReceivingTest::jars() {
    ReceivingLineDraft line;
    line.productId = kOwnProduct;
    line.packagingUnitId = kOwnUnit;
    line.paidQuantity = "3";
    line.paidUnitCost = "4.0000";
    line.typedCost = "4";
    line.costUnitId = kOwnUnit;
    return line;
}

ReceivingDraft PurchaseReceivingTest::invoice(std::vector<ReceivingLineDraft> lines, const std::string& number) {
    ReceivingDraft draft;
    draft.invoiceNumber = number;
    draft.supplierId = kReceivingSupplier;
    draft.lines = std::move(lines);
    return draft;
}

Json PurchaseReceivingTest::payloadOf(const ReceivingAction& action) {
    return syncObject(action.toJson().at("raw_payload").get<std::string>());
}

std::vector<std::string> PurchaseReceivingTest::receiptsInOutbox() {
    std::vector<std::string> ids;
    for (const OperationEnvelope& envelope : runTask(runtime_->services().storage().outbox())) {
        if (envelope.operation().operationType() == "PURCHASE_RECEIPT") ids.push_back(envelope.id());
    }
    return ids;
}

void PurchaseReceivingTest::holdFullSyncGate() {
    runTask(runtime_->services().storage().serialized([](StorageTransaction& transaction) {
        transaction.connection()
            .prepare("INSERT INTO local_business_gates VALUES('FULL_SYNC',?)")
            .bindText(1, countedId(0x77, 1))
            .run();
    }));
}

}  // namespace tovera::test
