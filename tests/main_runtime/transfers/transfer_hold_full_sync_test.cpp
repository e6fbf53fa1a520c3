// The source side of a transfer through a real runtime against the fake
// cloud: the service's HOLD and then its RELEASE are required of the Main,
// each applied inside a user Full Sync, uploaded and echoed from the
// service's own lots, stocks and transfer.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/sales/lot_reader.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/sync/full_sync_cloud_fixture.h"
#include "main_runtime/sync/required_work_samples.h"
#include "protocol/core/decode.h"
#include "protocol/core/wire_json.h"
#include "support/fake_receiving_service.h"
#include "support/seeded_main_database.h"

namespace tovera::test {
namespace {

constexpr char kCommands[] = "/api/v1/sync/terminal-operations";
// The ids are numbered apart so that no two rows share one: 2101 to 2113 here, 2120 to 2124 for
// ids written inline in rows and payloads, 2131 and 2132 for the two sync requests. A new id needs
// a number outside these, or two unrelated things would be tied together.
const std::string kProduct = testUuid(2101);
const std::string kAdopted = testUuid(2102);
const std::string kBatch = testUuid(2103);
const std::string kStock = testUuid(2104);
const std::string kLot = testUuid(2105);
const std::string kTransfer = testUuid(2106);
const std::string kLine = testUuid(2107);
const std::string kAllocation = testUuid(2108);
const std::string kHoldMovement = testUuid(2109);
const std::string kDestination = testUuid(2110);
const std::string kHold = testUuid(2111);
const std::string kRelease = testUuid(2112);
const std::string kReleaseMovement = testUuid(2113);

// A Main whose lot (40 in stock, 10 already on hold) is asked for 6 by another branch.
class TransferHoldFullSyncTest : public FullSyncCloudTest {
protected:
    void SetUp() override {
        FullSyncCloudTest::SetUp();
        // Gives the lot a local baseline of 40, the quantity that the service's stock, lot and
        // item initialization also carry. With another figure the two sides would already differ
        // before any hold is applied.
        inJob([](StorageTransaction& transaction) {
            transaction.connection()
                .prepare("INSERT INTO stock_baselines(lot_id,quantity) VALUES(?,'40.000000')")
                .bindText(1, kLot)
                .run();
        });
        // The three things given to the service have to agree: the lot names kStock, the
        // transfer's allocation names kLot, and the 10 on hold appears in both the stock and the
        // lot. They must be in place before serviceRows() runs below, because it reads its rows
        // from this object.
        receiving_ = std::make_unique<FakeReceivingService>(cloud_, scope(), activeLogin().token());
        receiving_->stock(kStock, kBatch, "40", 1, "10");
        Json lot = SeededMainDatabase::lot(kLot, kStock, "2026-09-30", "40.000000");
        lot["pharmacy_id"] = scope().pharmacyId();
        lot["branch_id"] = scope().branchId();
        // The starting point of the figures that onHold() returns later: 10 + 6 = 16 after the
        // hold, then 16 - 4 = 12 after the release.
        lot["on_hold_projection"] = "10.000000";
        receiving_->lot(lot);
        receiving_->transfer(transferDetail());
        // The service acknowledges a command once it applied the Main's application.
        branch_->echoWith([this](const OperationEnvelope& envelope) {
            // The envelope goes to the service first and the command list is published afterwards,
            // so the list carries the state the command has once the envelope was taken. In the
            // other order the Main would still be offered a command it has just carried out.
            std::vector<Json> changes = receiving_->changes(envelope);
            branch_->requiredWork(kCommands, receiving_->commands());
            return changes;
        });
        // The Main starts from a checkpoint that lists the service's rows as they are now, and so do the
        // checkpoints the service captures later.
        for (const auto& [kind, rows] : serviceRows()) {
            for (const Json& row : rows) addReplicaRow(kCheckpoint, kind, row);
        }
        // A function and not a copy of the rows: it reads the service when it is called, so a
        // checkpoint captured for the second sync can show what the hold has changed by then.
        moreCheckpointRows_ = [this] { return serviceRows(); };
    }

    void TearDown() override {
        // The runtime closes before receiving_ is dropped, because the echo and checkpoint
        // callbacks from SetUp() reach through this into receiving_ and would find a null pointer.
        // The check covers a test that ended before it had a runtime.
        if (runtime_) closeRuntime();
        receiving_.reset();
        FullSyncCloudTest::TearDown();
    }

    // The service's lots and stocks, with the batch of the adopted product they hold.
    std::map<std::string, std::vector<Json>> serviceRows() const {
        // Three kinds are set on top of the service's own rows so that the chain of ids closes:
        // kStock holds kBatch, the batch belongs to kProduct, and kAdopted is this pharmacy's row
        // for kProduct. Assignment replaces whatever was listed under those kinds.
        std::map<std::string, std::vector<Json>> rows = receiving_->checkpointRows();
        rows["catalog.manufacturing_batches"] = {Json{{"id", kBatch},
                                                      {"product_id", kProduct},
                                                      {"pharmacy_product_id", nullptr},
                                                      {"local_pharmacy_id", nullptr},
                                                      {"catalog_scope", "CENTRAL"},
                                                      {"currency_code", "EGP"},
                                                      {"official_printed_price", "12.0000"},
                                                      {"batch_number", "B-1"},
                                                      {"no_batch_number", false}}};
        rows["catalog.pharmacy_products"] = {Json{{"id", kAdopted},
                                                  {"pharmacy_id", scope().pharmacyId()},
                                                  {"product_id", kProduct},
                                                  {"catalog_scope", "CENTRAL"},
                                                  {"status", "ACTIVE"},
                                                  {"category", nullptr},
                                                  {"local_category", nullptr},
                                                  {"local_name", nullptr},
                                                  {"local_description", nullptr},
                                                  {"local_code", nullptr},
                                                  {"local_has_batch_numbers", nullptr},
                                                  {"local_has_expiry", nullptr}}};
        rows["inventory.item_initializations"] = {Json{{"application_id", testUuid(2120)},
                                                       {"pharmacy_product_id", kAdopted},
                                                       {"pharmacy_id", scope().pharmacyId()},
                                                       {"branch_id", scope().branchId()},
                                                       {"catalog_scope", "CENTRAL"},
                                                       {"total_opening_quantity", "40.000000"}}};
        return rows;
    }

    Json transferDetail() const {
        // Requested, approved and allocated quantities are all 6 and nothing is received or
        // released yet, so 6 remain. The allocation's ids, quantity, cost and expiry are repeated
        // in holdPayload(); a change to one has to be made in the other.
        return Json{{"id", kTransfer},
                    {"pharmacy_id", scope().pharmacyId()},
                    {"source_branch_id", scope().branchId()},
                    {"destination_branch_id", kDestination},
                    {"status", "PENDING_TERMINAL_APPLY"},
                    {"row_version", "3"},
                    {"lines", Json::array({{{"id", kLine},
                                            {"stock_transfer_id", kTransfer},
                                            {"product_id", kProduct},
                                            {"packaging_unit_id", testUuid(2121)},
                                            {"requested_quantity", "6.000000"},
                                            {"requested_base_quantity", "6.000000"},
                                            {"approved_base_quantity", "6.000000"}}})},
                    {"allocations", Json::array({{{"id", kAllocation},
                                                  {"transfer_line_id", kLine},
                                                  {"source_inventory_lot_id", kLot},
                                                  {"hold_movement_id", kHoldMovement},
                                                  {"base_unit_quantity", "6.000000"},
                                                  {"unit_cost_snapshot", "1.5000"},
                                                  {"effective_expiry_date", "2026-09-30"},
                                                  {"expiry_precision", "DAY"},
                                                  {"original_expiry_value", "2026-09-30"},
                                                  {"received_quantity", "0.000000"},
                                                  {"released_quantity", "0.000000"},
                                                  {"remaining_quantity", "6.000000"}}})}};
    }

    static Json holdPayload() {
        // Describes the same allocation as transferDetail(), but the cost is called unit_cost here
        // and unit_cost_snapshot there. There is no action field, unlike in releasePayload(),
        // although both are sent as TRANSFER_HOLD commands.
        return Json{{"transfer_id", kTransfer},
                    {"correlation_id", testUuid(2122)},
                    {"allocations", Json::array({{{"id", kAllocation},
                                                  {"transfer_line_id", kLine},
                                                  {"source_inventory_lot_id", kLot},
                                                  {"hold_movement_id", kHoldMovement},
                                                  {"base_unit_quantity", "6.000000"},
                                                  {"unit_cost", "1.5000"},
                                                  {"effective_expiry_date", "2026-09-30"},
                                                  {"expiry_precision", "DAY"},
                                                  {"original_expiry_value", "2026-09-30"}}})}};
    }

    static Json releasePayload() {
        // Gives back 4 of the 6 held under kHoldMovement, as a movement with its own id.
        // previous_status is the status the test expects the transfer to show again once the
        // release is applied.
        return Json{{"action", "RELEASE"},
                    {"transfer_id", kTransfer},
                    {"transfer_allocation_id", kAllocation},
                    {"source_inventory_lot_id", kLot},
                    {"hold_movement_id", kHoldMovement},
                    {"released_quantity", "4.000000"},
                    {"release_id", testUuid(2123)},
                    {"release_movement_id", kReleaseMovement},
                    {"requested_by_user_id", testUuid(2124)},
                    {"reason", "Damaged on the way"},
                    {"previous_status", "IN_TRANSIT"}};
    }

    // The command as the service requires it of the Main from now on.
    void require(const std::string& id, const Json& payload, int version) {
        Json work = commandObject(scope(), id, "PENDING", "TRANSFER_HOLD", version, payload);
        work["aggregate_type"] = "STOCK_TRANSFER";
        work["aggregate_id"] = kTransfer;
        // Computed from the payload itself, so an edit to holdPayload() or releasePayload() cannot
        // leave a stale hash behind.
        work["payload_hash"] = WireJson::canonicalHash(payload);
        work["created_at"] = "2025-03-01T09:00:00Z";
        work["expires_at"] = "2025-03-01T12:00:00Z";
        receiving_->command(std::move(work));
        // Publishes the whole list again, not the new command alone. The hold stays listed ahead
        // of the release, which is why commandState() finds them at 0 and 1.
        branch_->requiredWork(kCommands, receiving_->commands());
    }

    // One user Full Sync under its own request id; it must end without error.
    void synchronize(int request) {
        // Request 1 runs under testUuid(2131) and request 2 under testUuid(2132); passing the same
        // number twice would repeat the id of an earlier request.
        const FullSyncRequest& user = fullSyncRequestNamed("user");
        EXPECT_EQ(errorOf(runTask(performFullSyncRequest(*runtime_, user, testUuid(2130 + request)),
                                  std::chrono::minutes(3))),
                  "none");
        const FullSyncEndState state = endState();
        // Only the last run is compared, since the second call finds the run of the first one in
        // the list as well. The whole state is printed on a mismatch.
        EXPECT_EQ(state.runs.back(), "USER SUCCEEDED attempt 0") << ::testing::PrintToString(state);
        EXPECT_EQ(state.gates, user.gatesAfter);
    }

    std::string onHold() {
        // Read through the sales lot reader from the Main's side, not from the fake service, so
        // the figure shows what the Main itself applied. A lot that is not listed gives a word
        // instead of a number, and the comparison then fails with a readable value.
        for (const FefoLot& lot : runTask(MainSaleLots(*shared_).load(kStock))) {
            if (lot.lotId() == kLot) return lot.onHold().toWire();
        }
        return "absent";
    }

    std::string transferStatus() {
        // Looks at the Main's stored copy of the transfer; the service's copy is checked
        // separately at the end of the test.
        const std::optional<std::string> kept = runTask(LocalDocuments::read(*shared_, "STOCK_TRANSFER", kTransfer));
        return kept ? syncObject(*kept).at("status").get<std::string>() : "absent";
    }

    std::string commandState(std::size_t n) const {
        // n counts the require() calls from zero, and at() throws if fewer commands were given.
        return receiving_->commands().at(n).at("state").get<std::string>();
    }

    std::unique_ptr<FakeReceivingService> receiving_;
};

TEST_F(TransferHoldFullSyncTest, AHoldAndThenAReleaseAreAppliedInsideFullSyncsAndEchoed) {
    // The hold is already waiting at the service when the Main is prepared and attached, so the
    // first Full Sync has it to carry out.
    require(kHold, holdPayload(), 1);
    prepare(fullSyncRequestNamed("user"));
    // No transfer dataset is attached here; the transfer's status is read from the stored
    // STOCK_TRANSFER document instead.
    attachWithDatasets({"catalog.manufacturing_batches", "catalog.pharmacy_products", "inventory.item_initializations",
                        "inventory.branch_batch_stocks", "inventory.inventory_lots", "inventory.batch_recalls"});
    synchronize(1);
    EXPECT_EQ(commandState(0), "ACKNOWLEDGED");
    EXPECT_EQ(onHold(), "16.000000");
    EXPECT_EQ(transferStatus(), "APPROVED");
    // Every echo of the application was taken by its owner.
    EXPECT_EQ(branch_->acknowledged(), branch_->revision());
    // Kept so that the second sync can be shown to add exactly one applied operation, whatever
    // number the first one left.
    const std::size_t afterHold = branch_->applied().size();

    // The transfer left and 4 of it came back: the service asks the Main to release them.
    Json released = receiving_->transferDetail(kTransfer);
    // Starts from the service's present copy, so anything the hold changed in it is kept and only
    // status and version are set anew. Version 5 lies above the 3 the transfer began with.
    released["status"] = "PENDING_TERMINAL_APPLY";
    released["row_version"] = "5";
    receiving_->transfer(released);
    require(kRelease, releasePayload(), 2);
    synchronize(2);
    EXPECT_EQ(commandState(1), "ACKNOWLEDGED");
    // The 12 are the 10 that were on hold from the start and the 2 of this transfer that are still
    // out.
    EXPECT_EQ(onHold(), "12.000000");
    EXPECT_EQ(transferStatus(), "IN_TRANSIT");
    EXPECT_EQ(branch_->acknowledged(), branch_->revision());
    // Stops the test here if nothing was added, because back() below would then look at the hold's
    // operation and not at the release's.
    ASSERT_EQ(branch_->applied().size(), afterHold + 1);
    EXPECT_EQ(branch_->uploadsOf(branch_->applied().back()), 1);
    // The service reaches the same result in its own allocation: 6 held less 4 released leaves 2.
    EXPECT_EQ(receiving_->transferDetail(kTransfer).at("allocations").at(0).at("remaining_quantity"), "2.000000");
}

}  // namespace
}  // namespace tovera::test
