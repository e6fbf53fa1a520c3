#include "features/main/main_count_fixture.h"

#include "protocol/full_sync/checkpoint_datasets_asset.h"
#include "support/checkpoint_pages.h"
#include "protocol/core/failure_log.h"
#include "protocol/core/problem_details.h"
#include "support/run_task.h"

namespace tovera::test {
namespace {

// The row as the service sends it: every field of its dataset, those not given null.
Json served(const std::string& kind, Json row) {
    static const Json schemas = checkpointDatasetsAsset().at("schemas");
    for (const auto& [name, field] : schemas.at(kind).at("fields").items()) {
        if (!row.contains(name)) row[name] = nullptr;
    }
    return row;
}

}  // namespace

void MainCountTest::SetUp() {
    MainSessionTest::SetUp();
    // A new branch: its Main finishes its first setup with the first Full Sync.
    login_->requireBootstrap();
    fullSync_->checkpointContent([this](CheckpointPages& pages) {
        const Json manifest = pages.manifest();
        const CheckpointContext context(scope_, manifest.at("session_id"), manifest.at("run_id"), manifest.at("id"),
                                        manifest.at("retry_count"),
                                        ProtocolInt64::parse(manifest.at("after_sequence").get<std::string>()));
        CheckpointPages filled(context);
        const std::string pharmacy = scope_.pharmacyId();
        std::vector<Json> products;
        std::vector<Json> units;
        std::vector<Json> identifiers;
        std::vector<Json> batches{served("catalog.manufacturing_batches", {{"id", kGauzeBatch},
                                                                           {"pharmacy_product_id", kGauze},
                                                                           {"catalog_scope", "PHARMACY"},
                                                                           {"local_pharmacy_id", pharmacy},
                                                                           {"no_batch_number", true}})};
        const auto unit = [&](const char* product, const char* code, const char* factor, bool base) {
            units.push_back(served("catalog.packaging_units", {{"id", newId()},
                                                               {"pharmacy_product_id", product},
                                                               {"local_pharmacy_id", pharmacy},
                                                               {"catalog_scope", "PHARMACY"},
                                                               {"is_sellable", true},
                                                               {"unit_code", code},
                                                               {"base_unit_factor", factor},
                                                               {"display_name", code},
                                                               {"is_base_unit", base}}));
        };
        struct Own {
            const char* id;
            const char* name;
            bool batched;
            bool wanted;
        };
        for (const Own& own : {Own{kGauze, "Gauze", false, true}, Own{kCotton, "Cotton", false, extraProduct_},
                               Own{kPanadol, "Panadol", true, boxedProducts_},
                               Own{kBandage, "Bandage", false, boxedProducts_}}) {
            if (!own.wanted) continue;
            products.push_back(served("catalog.pharmacy_products", {{"id", own.id},
                                                                    {"pharmacy_id", pharmacy},
                                                                    {"status", "ACTIVE"},
                                                                    {"catalog_scope", "PHARMACY"},
                                                                    {"local_name", own.name},
                                                                    {"local_has_batch_numbers", own.batched},
                                                                    {"local_has_expiry", own.batched}}));
        }
        if (boxedProducts_) {
            unit(kPanadol, "BOX", "20", false);
            unit(kPanadol, "TABLET", "1", true);
            unit(kBandage, "BOX", "10", false);
            identifiers.push_back(served("catalog.pharmacy_product_identifiers", {{"id", newId()},
                                                                                  {"pharmacy_id", pharmacy},
                                                                                  {"pharmacy_product_id", kPanadol},
                                                                                  {"identifier_value", kPanadolGtin}}));
            batches.push_back(served("catalog.manufacturing_batches", {{"id", newId()},
                                                                       {"pharmacy_product_id", kBandage},
                                                                       {"catalog_scope", "PHARMACY"},
                                                                       {"local_pharmacy_id", pharmacy},
                                                                       {"no_batch_number", true}}));
        }
        filled
            .dataset("identity.pharmacies", {served("identity.pharmacies", {{"id", pharmacy},
                                                                          {"status", "ACTIVE"},
                                                                          {"country_code", "EG"},
                                                                          {"business_day_start_time", "06:00:00"},
                                                                          {"dst_enabled", false},
                                                                          {"currency_code", "EGP"},
                                                                          {"display_name", "Tovera Pharmacy"}})})
            .dataset("identity.branches", {served("identity.branches", {{"id", scope_.branchId()},
                                                                      {"pharmacy_id", pharmacy},
                                                                      {"status", "ACTIVE"},
                                                                      {"location_type", "RETAIL_BRANCH"},
                                                                      {"code", "HEL"},
                                                                      {"name", "Heliopolis"}})})
            .dataset("identity.terminals", {served("identity.terminals", {{"id", scope_.terminalId()},
                                                                        {"pharmacy_id", pharmacy},
                                                                        {"branch_id", scope_.branchId()},
                                                                        {"status", "ACTIVE"},
                                                                        {"role", "MAIN"},
                                                                        {"main_terminal_id", nullptr}})})
            .dataset("pos.branch_payment_policy", {served("pos.branch_payment_policy", {{"pharmacy_id", pharmacy},
                                                                                      {"branch_id", scope_.branchId()},
                                                                                      {"enabled", false},
                                                                                      {"effective_version", "0"}})})
            .dataset("catalog.pharmacy_products", products)
            .dataset("catalog.manufacturing_batches", batches)
            .manifestKey("branch_revision", std::to_string(branch_->revision()));
        if (recordedDay_) {
            filled.dataset("inventory.business_day_openings",
                           {served("inventory.business_day_openings", {{"id", newId()},
                                                                       {"pharmacy_id", pharmacy},
                                                                       {"branch_id", scope_.branchId()},
                                                                       {"main_terminal_id", scope_.terminalId()},
                                                                       {"business_date", "2025-03-05"},
                                                                       {"opened_at", "2025-03-05T04:00:00Z"},
                                                                       {"opening_kind", "FULL_SYNC"}})});
        }
        if (!units.empty()) filled.dataset("catalog.packaging_units", units);
        if (!identifiers.empty()) filled.dataset("catalog.pharmacy_product_identifiers", identifiers);
        pages = filled;
    });
    counts_ = std::make_unique<FakeCountService>(cloud_, scope_, FakeMainLogin::kToken);
}

void MainCountTest::TearDown() {
    if (controller_) runTask(controller_->close());
    counts_.reset();
    MainSessionTest::TearDown();
}

void MainCountTest::signInSynced() {
    signIn(*controller_);
    ASSERT_TRUE(controller_->runtime()) << failureText();
    ASSERT_TRUE(runTask(controller_->synchronize(FullSyncReason::user))) << failureText();
}

void MainCountTest::startCount(const std::string& type) {
    signInSynced();
    runTask(controller_->beginCount(type));
    ASSERT_EQ(failureText(), "none");
    ASSERT_TRUE(controller_->snapshot()->count) << "the count the Full Sync started";
}

std::string MainCountTest::countId() const { return controller_->snapshot()->count->id(); }

std::string MainCountTest::rowVersion() const { return controller_->snapshot()->count->rowVersion().toWire(); }

std::string MainCountTest::failureText() const {
    const std::exception_ptr failure = controller_->failure();
    if (!failure) return "none";
    try {
        std::rethrow_exception(failure);
    } catch (const ProblemFailure&) {
        return failureSummary(failure);
    } catch (const std::exception& error) {
        return error.what();
    }
}

int MainCountTest::requestsTo(const std::string& fragment) const {
    int found = 0;
    for (std::size_t n = 0; n < cloud_.requests().size(); ++n) {
        if (cloud_.request(n).path().find(fragment) != std::string::npos) ++found;
    }
    return found;
}

StartingStockInput gauzeRow(const std::string& boxes) {
    return {.productName = "Gauze", .quantity = boxes, .unitCost = "2", .boxSellingPrice = "3"};
}

}  // namespace tovera::test
