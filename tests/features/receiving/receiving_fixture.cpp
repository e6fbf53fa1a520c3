/*
 * Prepares a running Main for receiving tests and gives short ways to drive and inspect it. The
 * seed is changed first, the base class sets up from it, and only then is the runtime attached
 * that the other helpers reach through runtime_. Outbox reads and the gate go straight to that
 * runtime's storage, past the controller.
 */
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
        // Assigning the list replaces the kind as a whole. The second supplier is inactive and
        // differs from kReceivingSupplier only in the counter of its id.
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
    attachRuntime();
}

std::unique_ptr<ReceivingController> PurchaseReceivingTest::controller() {
    // Each call builds a new controller and backend over the same runtime, so a later one can show
    // what was stored rather than what an earlier one held in memory.
    return std::make_unique<ReceivingController>(std::make_unique<MainReceivingBackend>(*runtime_));
}

Json PurchaseReceivingTest::payloadOf(const ReceivingAction& action) {
    // The payload is a string inside the action's JSON, so it takes a second parse.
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
