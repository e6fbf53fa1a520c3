// Retail directives carried by a USER Full Sync through a real runtime against the fake cloud.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "main_runtime/data/local_documents.h"
#include "main_runtime/directives/directive_evidence.h"
#include "main_runtime/directives/directive_fixture.h"
#include "main_runtime/sales/lot_reader.h"
#include "main_runtime/storage/main_storage.h"
#include "main_runtime/sync/full_sync_cloud_fixture.h"
#include "protocol/core/decode.h"
#include "protocol/core/wire_json.h"
#include "support/fake_directive_service.h"
#include "support/seeded_main_database.h"

namespace tovera::test {
namespace {

const std::string kLotA = testUuid(1951);
const std::string kLotB = testUuid(1952);
// Expired on the business day.
const std::string kLotC = testUuid(1953);
const std::string kRecallOne = testUuid(1961);
const std::string kRecallTwo = testUuid(1962);

Json recallPayload(int n) {
    return Json{{"recall_id", testUuid(1970 + 2 * n)},
                {"human_request_id", testUuid(1971 + 2 * n)},
                {"manufacturing_batch_id", DirectiveTest::kBatch},
                {"reason", "Contaminated"},
                {"source_reference", nullptr}};
}

class DirectiveFullSyncTest : public FullSyncCloudTest {
protected:
    void SetUp() override {
        FullSyncCloudTest::SetUp();
        for (const auto& [kind, rows] : catalogueRows()) {
            for (const Json& row : rows) addReplicaRow(kCheckpoint, kind, row);
        }
        inJob([](StorageTransaction& transaction) {
            for (const auto& [lot, quantity] :
                 {std::pair{kLotA, "10.000000"}, std::pair{kLotB, "4.000000"}, std::pair{kLotC, "3.000000"}}) {
                transaction.connection()
                    .prepare("INSERT INTO stock_baselines(lot_id,quantity) VALUES(?,?)")
                    .bindText(1, lot)
                    .bindText(2, quantity)
                    .run();
            }
        });
        routes_ = std::make_unique<FakeDirectiveRoutes>(cloud_, directives_, activeLogin().token());
        branch_->echoWith([this](const OperationEnvelope& envelope) {
            directives_.applyUpload(envelope);
            return std::vector<Json>{};
        });
        // The service's checkpoints hold the catalogue, the lots as the applied recalls left them, and the
        // applications with their roots.
        moreCheckpointRows_ = [this] {
            std::map<std::string, std::vector<Json>> rows = directives_.checkpointRows();
            for (auto& [kind, catalogue] : catalogueRows(rows)) rows[kind] = catalogue;
            return rows;
        };
        // The service captures at the Main's time (the user request's), after what it applied before asking.
        lastCheckpointChange_ = [this](CheckpointPages& pages) {
            pages.manifestKey("captured_at", "2025-03-01T10:00:00Z").manifestKey("history_cutoff_at", "2025-01-30T10:00:00Z");
            if (shortCheckpoints_ == 0) return;
            --shortCheckpoints_;
            const Json manifest = pages.manifest();
            const std::string through = manifest.at("incorporated_through_sequence").get<std::string>();
            pages.manifestKey("incorporated_through_sequence", std::to_string(std::stoll(through) - 1));
        };
    }

    void TearDown() override {
        if (runtime_) closeRuntime();
        routes_.reset();
        FullSyncCloudTest::TearDown();
    }

    MainRuntime& attachWithCatalogue() {
        return attachWithDatasets({"catalog.manufacturing_batches", "catalog.pharmacy_products",
                                   "inventory.item_initializations", "inventory.branch_batch_stocks",
                                   "inventory.inventory_lots", "inventory.batch_recalls",
                                   "inventory.batch_recall_requests", "inventory.batch_recall_lines",
                                   "inventory.expiry_write_offs", "inventory.supplier_returns",
                                   "inventory.supplier_return_lines", "sync.incorporated_directive_applications"});
    }

    // Each lot's change by the directives' rows of `kind`: their `field` summed.
    static std::map<std::string, double> byLot(const std::map<std::string, std::vector<Json>>& rows,
                                               const std::string& kind, const std::string& field) {
        std::map<std::string, double> sums;
        if (const auto found = rows.find(kind); found != rows.end()) {
            for (const Json& row : found->second) {
                sums[row.at("inventory_lot_id").get<std::string>()] += std::stod(row.at(field).get<std::string>());
            }
        }
        return sums;
    }

    // The batch of an initialised product with one stock of three lots of 10, 4 and 3 units, as the
    // directives' rows left them: recalls quarantine, expiry write-offs take available stock, supplier
    // returns take quarantined stock.
    std::map<std::string, std::vector<Json>> catalogueRows(const std::map<std::string, std::vector<Json>>& rows = {}) {
        std::map<std::string, double> quarantined = byLot(rows, "inventory.batch_recall_lines", "quarantined_quantity");
        const std::map<std::string, double> writtenOff = byLot(rows, "inventory.expiry_write_offs", "base_unit_quantity");
        const std::map<std::string, double> returned = byLot(rows, "inventory.supplier_return_lines", "base_unit_quantity");
        const auto decimal = [](double value) {
            char text[32];
            std::snprintf(text, sizeof text, "%.6f", value);
            return std::string(text);
        };
        const auto of = [](const std::map<std::string, double>& sums, const std::string& lotId) {
            const auto found = sums.find(lotId);
            return found == sums.end() ? 0.0 : found->second;
        };
        std::vector<Json> lots;
        double stockPhysical = 0;
        double stockQuarantine = 0;
        for (const auto& [lotId, start, expiry] : {std::tuple{kLotA, 10.0, "2026-06-01"},
                                                   std::tuple{kLotB, 4.0, "2026-06-01"},
                                                   std::tuple{kLotC, 3.0, "2025-03-01"}}) {
            const double physical = start - of(writtenOff, lotId) - of(returned, lotId);
            const double held = of(quarantined, lotId) - of(returned, lotId);
            Json lot = SeededMainDatabase::lot(lotId, DirectiveTest::kStock, expiry, decimal(physical));
            lot["pharmacy_id"] = scope().pharmacyId();
            lot["branch_id"] = scope().branchId();
            lot["quarantine_projection"] = decimal(held);
            stockPhysical += physical;
            stockQuarantine += held;
            lots.push_back(std::move(lot));
        }
        return {
            {"catalog.manufacturing_batches",
             {Json{{"id", DirectiveTest::kBatch},
                   {"product_id", DirectiveTest::kProduct},
                   {"pharmacy_product_id", nullptr},
                   {"local_pharmacy_id", nullptr},
                   {"catalog_scope", "CENTRAL"},
                   {"currency_code", "EGP"},
                   {"official_printed_price", "12.0000"},
                   {"batch_number", "B-1"},
                   {"no_batch_number", false}}}},
            {"catalog.pharmacy_products",
             {Json{{"id", DirectiveTest::kPharmacyProduct},
                   {"pharmacy_id", scope().pharmacyId()},
                   {"product_id", DirectiveTest::kProduct},
                   {"catalog_scope", "CENTRAL"},
                   {"status", "ACTIVE"},
                   {"category", nullptr},
                   {"local_category", nullptr},
                   {"local_name", nullptr},
                   {"local_description", nullptr},
                   {"local_code", nullptr},
                   {"local_has_batch_numbers", nullptr},
                   {"local_has_expiry", nullptr}}}},
            {"inventory.item_initializations",
             {Json{{"application_id", testUuid(1208)},
                   {"pharmacy_product_id", DirectiveTest::kPharmacyProduct},
                   {"pharmacy_id", scope().pharmacyId()},
                   {"branch_id", scope().branchId()},
                   {"catalog_scope", "CENTRAL"},
                   {"total_opening_quantity", "0.000000"}}}},
            {"inventory.branch_batch_stocks",
             {Json{{"id", DirectiveTest::kStock},
                   {"pharmacy_id", scope().pharmacyId()},
                   {"branch_id", scope().branchId()},
                   {"manufacturing_batch_id", DirectiveTest::kBatch},
                   {"box_selling_price", nullptr},
                   {"row_version", "1"},
                   {"physical_on_hand_projection", decimal(stockPhysical)},
                   {"on_hold_projection", "0.000000"},
                   {"quarantine_projection", decimal(stockQuarantine)}}}},
            {"inventory.inventory_lots", lots},
        };
    }

    void offer(const std::string& id, int n, const std::string& createdAt) {
        offer(id, "RECALL", recallPayload(n), createdAt);
    }
    void offer(const std::string& id, const std::string& kind, const Json& payload, const std::string& createdAt) {
        Json directive = DirectiveTest::directiveObject(kind, payload, DirectiveTest::kUser, "PENDING", 1, id);
        directive["delivery"]["created_at"] = createdAt;
        directives_.add(directive);
    }

    std::optional<std::string> document(const std::string& kind, const std::string& id) {
        return runTask(LocalDocuments::read(*shared_, kind, id));
    }
    std::string quarantineOf(const std::string& lotId) {
        for (const FefoLot& lot : runTask(MainSaleLots(*shared_).load(DirectiveTest::kStock))) {
            if (lot.lotId() == lotId) return lot.quarantine().toWire();
        }
        return "absent";
    }
    // "<physical>/<quarantine>" of the lot as the Main sells from it.
    std::string bucketsOf(const std::string& lotId) {
        for (const FefoLot& lot : runTask(MainSaleLots(*shared_).load(DirectiveTest::kStock))) {
            if (lot.lotId() == lotId) return lot.physical().toWire() + "/" + lot.quarantine().toWire();
        }
        return "absent";
    }
    std::string outcomeOf(const std::string& id) {
        const Json& application = directives_.directive(id).at("application");
        return application.at("local_sequence").get<std::string>() + " " + application.at("outcome").get<std::string>();
    }

    // The request through the runtime; each directive captures and installs its own checkpoint, so a
    // loaded machine needs longer than the usual bound on a hung task.
    std::string performAll(const FullSyncRequest& request) {
        return errorOf(runTask(performFullSyncRequest(*runtime_, request, kRequestId), std::chrono::minutes(3)));
    }

    // The request, prepared and run on a Main with the catalogue; it must end without error.
    FullSyncEndState performed(const FullSyncRequest& request) {
        prepare(request);
        attachWithCatalogue();
        EXPECT_EQ(performAll(request), "none");
        return endState();
    }

    int captures() const {
        const std::vector<std::string> names = fullSync_->callNames();
        return static_cast<int>(std::count(names.begin(), names.end(), "capture"));
    }

    FakeDirectiveService directives_{scope(), kSession};
    std::unique_ptr<FakeDirectiveRoutes> routes_;
    // The next captures are one sequence short of what the Main has.
    int shortCheckpoints_ = 0;
};

TEST_F(DirectiveFullSyncTest, TwoRecallsShareADrainCommitAfterTheBoundaryAndAreProvedByTheCheckpoint) {
    offer(kRecallOne, 0, "2025-03-01T08:00:00Z");
    offer(kRecallTwo, 1, "2025-03-01T08:05:00Z");
    const FullSyncRequest& request = fullSyncRequestNamed("user");
    const FullSyncEndState state = performed(request);
    SCOPED_TRACE(::testing::PrintToString(state));
    EXPECT_EQ(state.runs, std::vector<std::string>{"USER SUCCEEDED attempt 0"});
    EXPECT_EQ(state.gates, request.gatesAfter);
    EXPECT_EQ(directives_.count("boundary"), 2);
    EXPECT_EQ(directives_.count("drain-authorization"), 1);
    EXPECT_EQ(directives_.count("ack"), 2);
    for (const std::string& id : {kRecallOne, kRecallTwo}) {
        EXPECT_EQ(directives_.state(id), "ACKNOWLEDGED") << id;
        EXPECT_TRUE(document(std::string(kPostAckCheckpointKind), id).has_value()) << id;
    }
    // The first recall quarantined the whole batch at B+1; the second had nothing left to quarantine.
    EXPECT_EQ(directives_.directive(kRecallOne).at("application").at("local_sequence"), "4");
    EXPECT_EQ(directives_.directive(kRecallOne).at("application").at("outcome"), "APPLIED");
    EXPECT_EQ(directives_.directive(kRecallTwo).at("application").at("local_sequence"), "5");
    EXPECT_EQ(directives_.directive(kRecallTwo).at("application").at("outcome"), "NO_STOCK_EFFECT");
    EXPECT_EQ(quarantineOf(kLotA), "10.000000");
    EXPECT_EQ(quarantineOf(kLotB), "4.000000");
    EXPECT_EQ(quarantineOf(kLotC), "3.000000");
    EXPECT_FALSE(document("MAIN_DIRECTIVE_SEQUENCE_SLOT", scope().terminalId()).has_value());
    // One fresh checkpoint proves each recall; the run ends on the second.
    EXPECT_EQ(captures(), 2);
}

TEST_F(DirectiveFullSyncTest, EveryKindOfDirectiveInOneRunCommitsInTurnAndIsProvedByTheCheckpoint) {
    const std::string sweep = testUuid(1963);
    const std::string manual = testUuid(1964);
    const std::string supplierReturn = testUuid(1965);
    offer(sweep, "EXPIRY_SWEEP", DirectiveTest::expiryPayload(kLotC), "2025-03-01T07:00:00Z");
    offer(manual, "EXPIRY_MANUAL", DirectiveTest::expiryPayload(kLotC, "1"), "2025-03-01T07:10:00Z");
    offer(kRecallOne, 0, "2025-03-01T08:00:00Z");
    offer(kRecallTwo, 1, "2025-03-01T08:05:00Z");
    offer(supplierReturn, "SUPPLIER_RETURN",
          Json{{"supplier_id", testUuid(1966)},
               {"return_number", "SR-3"},
               {"notes", nullptr},
               {"lines", Json::array({Json{{"inventory_lot_id", kLotA},
                                           {"base_unit_quantity", "3"},
                                           {"unit_cost_snapshot", "1.5"},
                                           {"reason", "Recalled"}}})}},
          "2025-03-01T08:10:00Z");
    const FullSyncRequest& request = fullSyncRequestNamed("user");
    const FullSyncEndState state = performed(request);
    SCOPED_TRACE(::testing::PrintToString(state));
    EXPECT_EQ(state.runs, std::vector<std::string>{"USER SUCCEEDED attempt 0"});
    EXPECT_EQ(state.gates, request.gatesAfter);
    // The recalls first, then the rest in the order the service made them, each at the sequence after
    // the one before. The first recall quarantined every lot, so the expired lot has nothing available.
    EXPECT_EQ(outcomeOf(kRecallOne), "4 APPLIED");
    EXPECT_EQ(outcomeOf(kRecallTwo), "5 NO_STOCK_EFFECT");
    EXPECT_EQ(outcomeOf(sweep), "6 NO_STOCK_EFFECT");
    EXPECT_EQ(outcomeOf(manual), "7 DECLINED_BEFORE_COMMIT");
    EXPECT_EQ(outcomeOf(supplierReturn), "8 APPLIED");
    EXPECT_EQ(directives_.count("drain-authorization"), 1);
    for (const std::string& id : {sweep, manual, kRecallOne, kRecallTwo, supplierReturn}) {
        EXPECT_EQ(directives_.state(id), "ACKNOWLEDGED") << id;
        EXPECT_TRUE(document(std::string(kPostAckCheckpointKind), id).has_value()) << id;
    }
    EXPECT_EQ(bucketsOf(kLotA), "7.000000/7.000000");
    EXPECT_EQ(bucketsOf(kLotB), "4.000000/4.000000");
    EXPECT_EQ(bucketsOf(kLotC), "3.000000/3.000000");
    EXPECT_FALSE(document("MAIN_DIRECTIVE_SEQUENCE_SLOT", scope().terminalId()).has_value());
}

TEST_F(DirectiveFullSyncTest, ACheckpointOneSequenceShortMakesTheRunCaptureAnother) {
    offer(kRecallOne, 0, "2025-03-01T08:00:00Z");
    shortCheckpoints_ = 1;
    const FullSyncRequest& request = fullSyncRequestNamed("user");
    const FullSyncEndState state = performed(request);
    SCOPED_TRACE(::testing::PrintToString(state));
    EXPECT_EQ(state.runs, std::vector<std::string>{"USER SUCCEEDED attempt 0"});
    // The short one is invalidated; the next is fresh and proves the recall.
    EXPECT_EQ(captures(), 2);
    EXPECT_TRUE(document(std::string(kPostAckCheckpointKind), kRecallOne).has_value());
    EXPECT_EQ(directives_.count("ack"), 1);
}

}  // namespace
}  // namespace tovera::test
