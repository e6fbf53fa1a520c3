/*
 * Builds a Main database holding one lot of 40 units and binds a waste command owner to a fake
 * service kept in service_. The owner's calls read that state at the moment they run, so a test
 * changes the service's answers by editing service_ between steps, and what the owner sends is
 * collected there. The JSON builders produce a manifest, its cancellation, the command around
 * either and the service's Waste, all agreeing with one another, so a test can break a single
 * point. The remaining helpers run the owner's tasks to their end and read back the stored state.
 */
#include "main_runtime/waste/waste_command_fixture.h"

#include "main_runtime/data/local_documents.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "protocol/core/decode.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"
#include "protocol/full_sync/full_sync_context.h"
#include "main_runtime/sync/required_work_samples.h"
#include "support/run_task.h"
#include "support/seeded_main_database.h"

namespace tovera::test {

// Fixed numbers keep the ids distinct and repeatable; the owner's own new ids start at 1200, clear
// of these.
const std::string WasteCommandTest::kLot = testUuid(1101);
const std::string WasteCommandTest::kStock = testUuid(1102);
const std::string WasteCommandTest::kBatch = testUuid(1103);
const std::string WasteCommandTest::kWaste = testUuid(1106);
const std::string WasteCommandTest::kCommand = testUuid(1107);
const std::string WasteCommandTest::kCancelCommand = testUuid(1108);
const std::string WasteCommandTest::kCancellation = testUuid(1109);
const std::string WasteCommandTest::kUser = testUuid(1110);
const std::string WasteCommandTest::kFullSyncRun = testUuid(1111);

namespace {

const std::string kProduct = testUuid(1104);
const std::string kAdopted = testUuid(1105);

}  // namespace

void WasteCommandTest::SetUp() {
    AuthorityTest::SetUp();
    // The baseline and the lot row below state the same 40 units, from which the tests expect 34
    // after a write-off of 6.
    exec("INSERT INTO stock_baselines(lot_id,quantity) VALUES('" + kLot + "','40.000000')");
    Json lot = SeededMainDatabase::lot(kLot, kStock, "2026-09-30", "40.000000");
    // The lot is moved into the fixture's own scope, the one the manifests and the Waste name.
    lot["pharmacy_id"] = scope().pharmacyId();
    lot["branch_id"] = scope().branchId();
    addReplicaRow(kCheckpoint, "inventory.inventory_lots", lot);
    addReplicaRow(kCheckpoint, "inventory.branch_batch_stocks",
                  Json{{"id", kStock}, {"pharmacy_id", scope().pharmacyId()}, {"branch_id", scope().branchId()},
                       {"manufacturing_batch_id", kBatch}});
    addAdoptedProduct(kBatch, kProduct, kAdopted, testUuid(1112));
    service_.waste = wasteObject("PENDING");
    // Built before the owner, which is handed a reference to it.
    authority_ = std::make_unique<MainExecutionAuthority>(authority());
    // Copied by value into the lambdas below, which run long after SetUp has returned.
    const MainStoreScope main = scope();
    WasteCancellationSettlement::Calls cancellation{
        .commandById = [this, main](std::string id) -> QCoro::Task<RemoteRequiredWork> {
            // An id the test has not put in commands makes at() throw, so a lookup nobody expected
            // fails the test.
            co_return RemoteRequiredWork::command(WireJson::javascript(service_.commands.at(id)), main, true);
        },
        .receipt = [this, main](std::string, std::string cancellationId,
                                WasteCancellationReceiptRequest request) -> QCoro::Task<WasteCancellationReceipt> {
            // Kept as the text that was sent, so tests can count the receipts.
            service_.receipts.push_back(WireJson::javascript(request.toJson()));
            // The answer repeats the outcome and both hashes of the request, so it fits whichever
            // decision the owner made.
            const Json answer{{"cancellation_id", cancellationId},
                              {"terminal_id", main.terminalId()},
                              {"outcome", request.outcome()},
                              {"original_payload_hash", request.originalPayloadHash()},
                              {"cancellation_payload_hash", request.payloadHash()},
                              {"recorded_at", "2025-03-01T10:00:01Z"}};
            co_return WasteCancellationReceipt(answer, cancellationId, main.terminalId(), request);
        },
        .drain = [this]() -> QCoro::Task<void> {
            ++service_.drains;
            co_return;
        },
        .applied = [this](std::string) -> QCoro::Task<bool> { co_return service_.applied; }};
    // newId hands out 1200, 1201 and so on in the order the owner asks, which lets tests name the
    // ids: the first application has envelope 1200 and movement 1201.
    owner_ = std::make_unique<MainWasteCommandOwner>(MainWasteCommandOwner::Services{
        .storage = *storage_,
        .authority = *authority_,
        .clock = clock_,
        .sessionId = kSession,
        .newId = [this] { return testUuid(1200 + ids_++); },
        .waste = [this, main](std::string wasteId) -> QCoro::Task<WasteOperation> {
            // Lets a test show that a repeated command was answered without asking the service
            // again.
            ++service_.wasteReads;
            // Built anew from service_.waste on each call, so an edit made by a test shows at the
            // next read.
            co_return WasteOperation(service_.waste, main.branchId(), main.pharmacyId(), wasteId);
        },
        .commandById = cancellation.commandById,
        .reportFailure = [this, main](MainCommandFailureRequest request) -> QCoro::Task<MainCommandFailureResult> {
            // With the count at 2, two reports throw and are not recorded, and the third is kept
            // and answered.
            if (service_.reportsToRefuse > 0) {
                --service_.reportsToRefuse;
                throw StateError("Connection refused");
            }
            service_.reports.push_back(WireJson::javascript(request.toJson(main.terminalId())));
            const Json answer{{"id", request.id()}, {"state", "FAILED"}, {"retry_count", request.retryCount()}};
            co_return MainCommandFailureResult(answer, request);
        },
        .cancellation = cancellation});
}

Json WasteCommandTest::manifestObject(const std::string& quantity) {
    return Json{{"waste_id", kWaste},
                {"pharmacy_id", scope().pharmacyId()},
                {"branch_id", scope().branchId()},
                {"inventory_lot_id", kLot},
                {"branch_batch_stock_id", kStock},
                {"base_unit_quantity", quantity},
                {"reason_code", "DAMAGED"},
                {"notes", "Dropped box"}};
}

Json WasteCommandTest::cancelObject(const Json& original) {
    // A cancellation repeats every member of the original manifest and adds its own four to the
    // copy.
    Json cancel = original;
    cancel["action"] = "CANCEL";
    cancel["cancellation_id"] = kCancellation;
    cancel["original_operation_id"] = kCommand;
    // The hash is taken over the untouched original; cancel already has extra members here and
    // would hash differently.
    cancel["original_payload_hash"] = WireJson::canonicalHash(original);
    return cancel;
}

Json WasteCommandTest::commandWork(const std::string& id, const Json& payload, int version, int retry,
                                   const std::string& state) {
    Json work = commandObject(scope(), id, state, "WASTE", version, payload);
    work["aggregate_type"] = "WASTE_OPERATION";
    work["aggregate_id"] = kWaste;
    // Computed from the payload given, so command and payload agree unless a test changes one of
    // them afterwards.
    work["payload_hash"] = WireJson::canonicalHash(payload);
    work["retry_count"] = retry;
    // Creation at 09:00 and expiry at 12:00 enclose the fixture's clock at 10:00, so the command
    // is live by default.
    work["created_at"] = "2025-03-01T09:00:00Z";
    work["expires_at"] = "2025-03-01T12:00:00Z";
    return work;
}

// With the default movement the member is present as JSON null, which suits a Waste that is still
// PENDING.
Json WasteCommandTest::wasteObject(const std::string& status, const std::string& quantity, const Json& movement) {
    return Json{{"id", kWaste},
                {"pharmacy_id", scope().pharmacyId()},
                {"branch_id", scope().branchId()},
                {"inventory_lot_id", kLot},
                {"created_by_user_id", kUser},
                {"base_unit_quantity", quantity},
                {"reason_code", "DAMAGED"},
                {"notes", "Dropped box"},
                {"status", status},
                {"stock_movement_id", movement},
                {"created_at", "2025-03-01T08:55:00Z"},
                {"updated_at", "2025-03-01T08:55:00Z"}};
}

RemoteRequiredWork WasteCommandTest::item(const Json& object) {
    // Goes through the command's JSON text, so what a test changed in the object is parsed as if
    // it had been served.
    return RemoteRequiredWork::command(WireJson::javascript(object), scope(), true);
}

std::optional<StoredLocalResult> WasteCommandTest::apply(const Json& work,
                                                         const std::optional<FullSyncTechnicalPermit>& permit) {
    // Empty when the owner leaves the command alone, as it does with an ACKNOWLEDGED one it never
    // applied.
    return runTask(owner_->apply(item(work), permit));
}

void WasteCommandTest::prepareCancellation(const Json& work) {
    runTask(owner_->prepareCancellation(item(work), std::nullopt));
}

std::string WasteCommandTest::refusal(const Json& work, const std::optional<FullSyncTechnicalPermit>& permit) {
    try {
        apply(work, permit);
    } catch (const ToveraFailure& failure) {
        // Some failures carry no message; the type name then stands in, so tests can still tell
        // them apart. Exceptions of other types pass through and fail the test.
        return failure.message().empty() ? failure.typeName() : failure.message();
    }
    return "accepted";
}

FullSyncTechnicalPermit WasteCommandTest::fullSync(const std::string& stage) {
    const Json run{{"id", kFullSyncRun},
                   {"session_id", kSession},
                   {"state", "RECONCILING"},
                   {"pharmacy_id", scope().pharmacyId()},
                   {"branch_id", scope().branchId()},
                   {"main_terminal_id", scope().terminalId()},
                   {"reason", "SERVER"},
                   {"retry_count", 1},
                   {"gate_held", true},
                   {"pause_sequence", "0"},
                   {"pause_hash", std::string(64, 'a')}};
    // The stored context names the same scope, session and run as the raw run above and the permit
    // returned below.
    const Json context = FullSyncContext(scope(), kSession, kFullSyncRun, FullSyncReason::server).toJson();
    // Run, attempt and gate are written in one job, so the gate is not held for a run that has no
    // rows.
    inJob([&](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        db.prepare("INSERT INTO local_full_sync_runs(run_id,context_json,attempt,stage,raw_run) VALUES(?,?,1,?,?)")
            .bindText(1, kFullSyncRun)
            .bindText(2, WireJson::javascript(context))
            .bindText(3, stage)
            .bindText(4, WireJson::javascript(run))
            .run();
        db.prepare("INSERT INTO local_full_sync_attempts(run_id,attempt) VALUES(?,1)").bindText(1, kFullSyncRun).run();
        // The gate's owner is the run id, which is how the gate is tied to this run.
        db.prepare("INSERT INTO local_business_gates VALUES('FULL_SYNC',?)").bindText(1, kFullSyncRun).run();
    });
    // Attempt 1 matches both rows written above; a permit with another number is refused.
    return {kFullSyncRun, kSession, 1};
}

// Returned in wire form with six decimals, so tests compare with text such as 34.000000.
std::string WasteCommandTest::workingQuantity() { return runTask(storage_->workingQuantity(kLot)).toWire(); }

std::optional<std::string> WasteCommandTest::document(const std::string& kind, const std::string& id) {
    return runTask(LocalDocuments::read(*storage_, kind, id));
}

}  // namespace tovera::test
