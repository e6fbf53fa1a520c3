/*
 * Sets up a main database in the middle of a full sync, with one lot, one transfer and one pending
 * source effect that fit together, and a fake service that answers reports. SetUp joins the fake,
 * the transfer and a shared id counter to the owner through lambdas that read the fixture's
 * members at call time, so a test can change those members afterwards. The JSON builders return
 * fresh objects that tests may alter before turning them into work items. The remaining helpers
 * install checkpoints and read back stock and hold.
 */
#include "main_runtime/transfers/source_effect_fixture.h"

#include <algorithm>

#include "main_runtime/sales/lot_reader.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/sync/installed_checkpoint.h"
#include "protocol/core/decode.h"
#include "protocol/core/members.h"
#include "protocol/core/wire_json.h"
#include "protocol/full_sync/checkpoint_manifest.h"
#include "protocol/transfers/stock_transfer.h"
#include "support/run_task.h"
#include "support/seeded_main_database.h"

namespace tovera::test {

// Fixed ids from 800 up. Report ids are drawn from 900 up, so ids that a test adds should keep
// clear of both groups.
const std::string SourceEffectTest::kEffect = testUuid(800);
const std::string SourceEffectTest::kLot = testUuid(801);
const std::string SourceEffectTest::kStock = testUuid(802);
const std::string SourceEffectTest::kTransfer = testUuid(803);
const std::string SourceEffectTest::kReceipt = testUuid(804);
const std::string SourceEffectTest::kReconcileRun = testUuid(805);
const std::string SourceEffectTest::kLaterCheckpoint = testUuid(806);

namespace {

const std::string kLine = testUuid(807);
const std::string kDestination = testUuid(808);

}  // namespace

QCoro::Task<RemoteRequiredWork> FakeSourceReports::send(std::string effectId, Json report) {
    // Logged before anything can fail, so sent also holds the reports whose answers are lost.
    sent.push_back(WireJson::javascript(report));
    EXPECT_EQ(effectId, stringField(effect, "id"));
    const std::string reportId = stringField(report, "id");
    // try_emplace leaves an existing entry alone. A repeated id is therefore answered with the
    // first report stored under it, even if the new one differs, and the owner would notice the
    // difference.
    results_.try_emplace(reportId, report);
    Json answer = effect;
    answer["state"] = "APPLIED";
    answer["applied_session_id"] = appliedSession;
    answer["result"] = results_.at(reportId);
    // The loss comes after the result is kept, so a resend meets a service that has already
    // applied the report. Each loss uses up one count, and the next send is answered again.
    if (answersToLose > 0) {
        --answersToLose;
        throw StateError("Answer lost");
    }
    co_return RemoteRequiredWork::sourceEffect(WireJson::javascript(answer), MainStorageFixture::scope());
}

Json SourceEffectTest::payloadObject() {
    // The movement goes from ON_HOLD to OUTSIDE, so applying it lowers both the hold and the stock
    // of the lot. The 4 fits within the 6 received by the transfer and the 10 on hold.
    return {{"id", kEffect},
            {"inventory_lot_id", kLot},
            {"quantity", "4.000000"},
            {"occurred_at", "2025-03-01T09:00:00Z"},
            {"business_date", "2025-03-01"},
            {"business_day_opening_id", kOpening},
            {"receipt_id", kReceipt},
            {"transfer_id", kTransfer},
            {"movement_type", "TRANSFER_OUT"},
            {"from_bucket", "ON_HOLD"},
            {"to_bucket", "OUTSIDE"}};
}

Json SourceEffectTest::transferObject() {
    const Json line{{"id", kLine},
                    {"stock_transfer_id", kTransfer},
                    {"packaging_unit_id", testUuid(809)},
                    {"requested_quantity", "10.000000"},
                    {"requested_base_quantity", "10.000000"},
                    {"approved_base_quantity", "10.000000"}};
    // The parts add up to the allocated base quantity: 6 received, 0 released and 4 remaining make
    // 10. A test that changes one of them has to change another to keep the sum.
    const Json allocation{{"id", testUuid(810)},
                          {"transfer_line_id", kLine},
                          {"source_inventory_lot_id", kLot},
                          {"base_unit_quantity", "10.000000"},
                          {"received_quantity", "6.000000"},
                          {"released_quantity", "0.000000"},
                          {"remaining_quantity", "4.000000"},
                          {"unit_cost_snapshot", "1.5000"}};
    // Already received, with a dispatch time on the day before the effect, so it serves as
    // evidence that the stock left this branch.
    return {{"id", kTransfer},
            {"pharmacy_id", scope().pharmacyId()},
            {"source_branch_id", scope().branchId()},
            {"destination_branch_id", kDestination},
            {"status", "RECEIVED"},
            {"dispatched_at", "2025-02-28T12:00:00Z"},
            {"lines", Json::array({line})},
            {"allocations", Json::array({allocation})}};
}

Json SourceEffectTest::workObject(const Json& payload, const std::string& state, const Json& header) {
    Json work{{"id", payload.at("id")},
              {"pharmacy_id", scope().pharmacyId()},
              {"branch_id", scope().branchId()},
              {"transfer_id", payload.at("transfer_id")},
              {"receipt_id", payload.at("receipt_id")},
              {"payload_hash", WireJson::canonicalHash(payload)},
              {"payload", payload},
              {"state", state},
              {"retry_count", 0}};
    // Applied last, so a header can replace any member, even the hash computed from the payload.
    // That is how tests make an item that contradicts itself.
    for (const auto& [key, value] : header.items()) work[key] = value;
    return work;
}

RemoteRequiredWork SourceEffectTest::work(const Json& object) {
    return RemoteRequiredWork::sourceEffect(WireJson::javascript(object), scope());
}

void SourceEffectTest::SetUp() {
    // Has to come first, because the steps below already use the storage and the clock of the base
    // fixture.
    AuthorityTest::SetUp();
    // The run, its retry count, the attempt rows below and the default permit all speak of attempt
    // 1 of the same run. A permit for attempt 2 is refused as blocked.
    const Json run{{"id", kReconcileRun},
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
    const Json context = FullSyncContext(scope(), kSession, kReconcileRun, FullSyncReason::server).toJson();
    // One job writes the run, its attempt, its gate and the baseline, so they appear together. The
    // gate belongs to the run that the permit names, which is why it does not block the owner
    // while a COUNT gate does.
    inJob([&](StorageTransaction& transaction) {
        SqliteConnection& db = transaction.connection();
        db.prepare("INSERT INTO local_full_sync_runs(run_id,context_json,attempt,stage,raw_run) "
                   "VALUES(?,?,1,'APPLYING',?)")
            .bindText(1, kReconcileRun)
            .bindText(2, WireJson::javascript(context))
            .bindText(3, WireJson::javascript(run))
            .run();
        db.prepare("INSERT INTO local_full_sync_attempts(run_id,attempt) VALUES(?,1)").bindText(1, kReconcileRun).run();
        db.prepare("INSERT INTO local_business_gates VALUES('FULL_SYNC',?)").bindText(1, kReconcileRun).run();
        // The working quantity starts from this baseline, so it has to agree with the 40 in the
        // lot's replica row below.
        db.prepare("INSERT INTO stock_baselines(lot_id,quantity) VALUES(?,'40.000000')").bindText(1, kLot).run();
    });
    Json lot = SeededMainDatabase::lot(kLot, kStock, "2026-09-30", "40.000000");
    lot["pharmacy_id"] = scope().pharmacyId();
    lot["branch_id"] = scope().branchId();
    // The starting hold, from which applied effects are taken: 10 becomes 6 after the default
    // effect.
    lot["on_hold_projection"] = "10.000000";
    addReplicaRow(kCheckpoint, "inventory.inventory_lots", lot);
    addReplicaRow(kCheckpoint, "inventory.branch_batch_stocks",
                  Json{{"id", kStock}, {"pharmacy_id", scope().pharmacyId()}, {"branch_id", scope().branchId()},
                       {"manufacturing_batch_id", testUuid(811)}});

    service_.effect = workObject(payloadObject());
    service_.appliedSession = kSession;
    auto send = [this](std::string effectId, Json report) { return service_.send(std::move(effectId), std::move(report)); };
    // Both users get a copy of this lambda, but the counter is in the fixture, so their reports
    // never share an id.
    auto newId = [this] { return testUuid(900 + ids_++); };
    incorporation_ = std::make_unique<SourceEffectIncorporation>(*storage_, kSession, newId, send);
    auto fetch = [this](std::string transferId) -> QCoro::Task<StockTransferDetail> {
        // Reads transfer_ at the time of the call, so a test may replace it after SetUp.
        co_return StockTransferDetail(transfer_, transferId, scope().pharmacyId(), scope().branchId());
    };
    // Built after incorporation_, which it is given here. It is also declared after it, so it is
    // destroyed first.
    owner_ = std::make_unique<MainSourceEffectOwner>(MainSourceEffectOwner::Services{
        .storage = *storage_,
        .clock = clock_,
        .authority = authority(),
        .sessionId = kSession,
        .newId = newId,
        .fetchTransfer = fetch,
        .send = send,
        .incorporation = *incorporation_,
    });
}

bool SourceEffectTest::apply(const Json& object, const FullSyncTechnicalPermit& given) {
    return runTask(owner_->apply(work(object), given));
}

bool SourceEffectTest::report(const Json& object, const InstalledCheckpoint& checkpoint) {
    return runTask(incorporation_->report(work(object), checkpoint));
}

InstalledCheckpoint SourceEffectTest::installListing(const Json& listed, const std::string& sessionId,
                                                     const std::string& checkpointId) {
    const Json manifest = sealedManifest(scope(), checkpointId, kReconcileRun, sessionId, 1, "0");
    // Installed at 11:00, an hour after the fixture's clock, so tests can tell the installation
    // time from the time of an application.
    installCheckpoint(checkpointId, WireJson::javascript(manifest), "2025-03-01T11:00:00Z");
    // The row is stored under the new checkpoint's id, so listings of earlier checkpoints stay
    // separate from it.
    addReplicaRow(checkpointId, "sync.incorporated_source_effects", listed, replicaKeyOf(listed));
    return installed(checkpointId);
}

InstalledCheckpoint SourceEffectTest::installed(const std::string& checkpointId) {
    auto read = [checkpointId](StorageTransaction& transaction) {
        // value() throws if the checkpoint was not installed, so a wrong id ends the test here.
        return checkpointInstallation(transaction.connection(), checkpointId).value();
    };
    return runTask(storage_->read(std::move(read)));
}

std::string SourceEffectTest::workingQuantity() { return runTask(storage_->workingQuantity(kLot)).toWire(); }

std::string SourceEffectTest::hold() {
    // Reads the hold through the lot reader used for sales, so the result includes applied effects
    // and not just the lot's stored projection.
    const std::vector<FefoLot> lots = runTask(MainSaleLots(*storage_).load(kStock));
    const auto lot = std::find_if(lots.begin(), lots.end(), [](const FefoLot& each) { return each.lotId() == kLot; });
    // A lot the reader does not return gives a word that no quantity equals, so the comparison
    // fails with a clear text and end() is not dereferenced.
    return lot == lots.end() ? "absent" : lot->onHold().toWire();
}

}  // namespace tovera::test
