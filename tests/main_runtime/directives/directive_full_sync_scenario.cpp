/*
 * Supplies both sides of a full sync with directives from one set of rows: the Main's database
 * through seed(), and the fake service through serve(). Offers are queued on the service, uploads
 * reach it through the branch's echo, and checkpointRows() then returns the catalogue with
 * whatever rows the service has taken over. Since serve() replaces the service, it must run before
 * any offer. The ids come from DirectiveTest, so that fixture's payload builders fit these rows.
 */
#include "main_runtime/directives/directive_full_sync_scenario.h"

#include <tuple>
#include <utility>

#include "main_runtime/directives/directive_fixture.h"
#include "main_runtime/storage/sqlite_connection.h"
#include "main_runtime/sync/full_sync_requests.h"
#include "protocol/core/wire_json.h"
#include "protocol/full_sync/checkpoint_datasets_asset.h"
#include "support/seeded_main_database.h"

namespace tovera::test {

const std::string DirectiveFullSyncScenario::kLotA = testUuid(1951);
const std::string DirectiveFullSyncScenario::kLotB = testUuid(1952);
const std::string DirectiveFullSyncScenario::kLotC = testUuid(1953);
const std::string DirectiveFullSyncScenario::kRecallOne = testUuid(1961);
const std::string DirectiveFullSyncScenario::kRecallTwo = testUuid(1962);
const std::string DirectiveFullSyncScenario::kSweep = testUuid(1963);
const std::string DirectiveFullSyncScenario::kManual = testUuid(1964);
const std::string DirectiveFullSyncScenario::kSupplierReturn = testUuid(1965);

// The service is built from the members, not from the parameters, which have been moved from by
// then. Members are initialised in declaration order, so scope_ and sessionId_ must stay declared
// ahead of service_.
DirectiveFullSyncScenario::DirectiveFullSyncScenario(MainStoreScope scope, std::string sessionId)
    : scope_(std::move(scope)), sessionId_(std::move(sessionId)), service_(scope_, sessionId_) {}

DirectiveFullSyncScenario::~DirectiveFullSyncScenario() = default;

std::map<std::string, std::vector<Json>> DirectiveFullSyncScenario::catalogueRows() const {
    std::vector<Json> lots;
    // The three lots add up to 10 + 4 + 3 = 17, the physical projection of the stock row below, so
    // a changed quantity here needs the same change there. Lot C expires on 2025-03-01, the date
    // that expiryPayload() writes.
    for (const auto& [lotId, physical, expiry] : {std::tuple{kLotA, "10.000000", "2026-06-01"},
                                                  std::tuple{kLotB, "4.000000", "2026-06-01"},
                                                  std::tuple{kLotC, "3.000000", "2025-03-01"}}) {
        Json lot = SeededMainDatabase::lot(lotId, DirectiveTest::kStock, expiry, physical);
        lot["pharmacy_id"] = scope_.pharmacyId();
        lot["branch_id"] = scope_.branchId();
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
               {"pharmacy_id", scope_.pharmacyId()},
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
               {"pharmacy_id", scope_.pharmacyId()},
               {"branch_id", scope_.branchId()},
               {"catalog_scope", "CENTRAL"},
               {"total_opening_quantity", "0.000000"}}}},
        {"inventory.branch_batch_stocks",
         {Json{{"id", DirectiveTest::kStock},
               {"pharmacy_id", scope_.pharmacyId()},
               {"branch_id", scope_.branchId()},
               {"manufacturing_batch_id", DirectiveTest::kBatch},
               {"box_selling_price", nullptr},
               {"row_version", "1"},
               {"physical_on_hand_projection", "17.000000"},
               {"on_hold_projection", "0.000000"},
               {"quarantine_projection", "0.000000"}}}},
        {"inventory.inventory_lots", lots},
    };
}

// Writes the catalogue as the rows of the given checkpoint, inside the caller's transaction.
// Nothing is cleared first, so it is meant for a checkpoint that does not hold these rows yet.
void DirectiveFullSyncScenario::seed(StorageTransaction& transaction, const std::string& checkpointId) const {
    SqliteConnection& db = transaction.connection();
    auto row = db.prepare("INSERT INTO local_replica_rows(checkpoint_id,kind,record_key,raw_json) VALUES(?,?,?,?)");
    for (const auto& [kind, rows] : catalogueRows()) {
        for (const Json& each : rows) {
            row.bindText(1, checkpointId)
                .bindText(2, kind)
                .bindText(3, WireJson::canonicalHash(each))
                .bindText(4, WireJson::javascript(each));
            row.run();
            row.reset();
        }
        // Only lots have baselines. Each takes the lot's physical quantity, so lot A starts at
        // 10.000000 in both tables.
        if (kind != "inventory.inventory_lots") continue;
        auto baseline = db.prepare("INSERT INTO stock_baselines(lot_id,quantity) VALUES(?,?)");
        for (const Json& lot : rows) {
            baseline.bindText(1, lot.at("id").get<std::string>())
                .bindText(2, lot.at("physical_on_hand_projection").get<std::string>());
            baseline.run();
            baseline.reset();
        }
    }
}

// Starts from the small schema asset of the main fixtures and puts the shipped schemas in for the
// kinds that directives touch, replacing an entry of the same name. A kind without a shipped
// schema makes at() throw instead of being passed over.
Json DirectiveFullSyncScenario::schemaAsset() {
    Json asset = mainCheckpointSchemaAsset();
    const Json shipped = checkpointDatasetsAsset().at("schemas");
    for (const char* kind : {"catalog.manufacturing_batches", "catalog.pharmacy_products",
                             "inventory.item_initializations", "inventory.branch_batch_stocks",
                             "inventory.inventory_lots", "inventory.batch_recalls", "inventory.batch_recall_requests",
                             "inventory.batch_recall_lines", "inventory.expiry_write_offs",
                             "inventory.supplier_returns", "inventory.supplier_return_lines",
                             "sync.incorporated_directive_applications"}) {
        asset["schemas"][kind] = shipped.at(kind);
    }
    return asset;
}

CheckpointSchemas DirectiveFullSyncScenario::schemas() {
    const Json asset = schemaAsset();
    // The expected count is read from the asset itself, so adding a kind to the list above needs
    // no second change here.
    return CheckpointSchemas::fromJson(asset, asset.at("schemas").size());
}

void DirectiveFullSyncScenario::serve(FakeCloud& cloud, FakeBranchService& branch, const std::string& token) {
    // The old routes were built over service_, so they go before it is replaced. The new ones are
    // made only once the new service holds its stock.
    routes_.reset();
    service_ = FakeDirectiveService(scope_, sessionId_);
    const std::map<std::string, std::vector<Json>> catalogue = catalogueRows();
    // The service starts from the same lots and stock that seed() writes, so both sides compute a
    // directive's effects from equal quantities.
    service_.holdStock(catalogue.at("inventory.inventory_lots"), catalogue.at("inventory.branch_batch_stocks"));
    routes_ = std::make_unique<FakeDirectiveRoutes>(cloud, service_, token);
    // The callback captures this scenario, which must therefore stay alive and in place for as
    // long as the branch can receive uploads.
    branch.echoWith([this](const OperationEnvelope& envelope) { return service_.applyUpload(envelope); });
}

void DirectiveFullSyncScenario::offer(const std::string& id, const std::string& kind, const Json& payload,
                                      const std::string& createdAt) {
    Json directive = DirectiveTest::directiveObject(kind, payload, DirectiveTest::kUser, "PENDING", 1, id);
    // Replaces the fixed creation time that directiveObject() sets. The payload hash covers the
    // payload alone and stays valid.
    directive["delivery"]["created_at"] = createdAt;
    service_.add(directive);
}

void DirectiveFullSyncScenario::offerTwoRecalls() {
    offer(kRecallOne, "RECALL", recallPayload(0), "2025-03-01T08:00:00Z");
    offer(kRecallTwo, "RECALL", recallPayload(1), "2025-03-01T08:05:00Z");
}

// The directives are offered in ascending creation time, from 07:00 to 08:10. Several compete for
// the same stock: sweep and manual expiry both name lot C, which holds 3 units, and the supplier
// return asks for 3 units of lot A, whose batch both recalls cover.
void DirectiveFullSyncScenario::offerEveryKind() {
    offer(kSweep, "EXPIRY_SWEEP", DirectiveTest::expiryPayload(kLotC), "2025-03-01T07:00:00Z");
    offer(kManual, "EXPIRY_MANUAL", DirectiveTest::expiryPayload(kLotC, "1"), "2025-03-01T07:10:00Z");
    offerTwoRecalls();
    offer(kSupplierReturn, "SUPPLIER_RETURN",
          Json{{"supplier_id", testUuid(1966)},
               {"return_number", "SR-3"},
               {"notes", nullptr},
               {"lines", Json::array({Json{{"inventory_lot_id", kLotA},
                                           {"base_unit_quantity", "3"},
                                           {"unit_cost_snapshot", "1.5"},
                                           {"reason", "Recalled"}}})}},
          "2025-03-01T08:10:00Z");
}

// Each recall takes two consecutive ids, hence the step of two: n = 0 uses 1970 and 1971, n = 1
// uses 1972 and 1973. Both name the same batch, so the second recall meets lots that the first may
// already have acted on.
Json DirectiveFullSyncScenario::recallPayload(int n) {
    return Json{{"recall_id", testUuid(1970 + 2 * n)},
                {"human_request_id", testUuid(1971 + 2 * n)},
                {"manufacturing_batch_id", DirectiveTest::kBatch},
                {"reason", "Contaminated"},
                {"source_reference", nullptr}};
}

std::map<std::string, std::vector<Json>> DirectiveFullSyncScenario::checkpointRows() const {
    std::map<std::string, std::vector<Json>> rows = catalogueRows();
    // A kind held by the service replaces the catalogue's rows of that kind as a whole, so moved
    // quantities do not appear beside the starting ones. Kinds it does not return keep their
    // catalogue rows.
    for (auto& [kind, held] : service_.checkpointRows()) rows[kind] = std::move(held);
    return rows;
}

void DirectiveFullSyncScenario::captureAtRequestTime(CheckpointPages& pages) {
    // The cutoff lies exactly 30 days before the capture, counting back over the 28 days of
    // February 2025, so the two instants should be moved together.
    pages.manifestKey("captured_at", "2025-03-01T10:00:00Z").manifestKey("history_cutoff_at", "2025-01-30T10:00:00Z");
}

}  // namespace tovera::test
