/*
 * Builds the checkpoint pages a test serves for a branch that has no stock yet.
 * newBranchCheckpoint() copies the capture's identity from the given pages into a fresh set,
 * gathers product, unit, identifier and batch rows according to the catalogue's switches, then
 * puts them in as datasets beside the pharmacy, branch, terminal and payment policy. Every row
 * passes through served(), which uses the dataset's schema to fill in what the row leaves out.
 */
#include "support/new_branch_checkpoint.h"

#include "protocol/core/new_id.h"
#include "protocol/full_sync/checkpoint_datasets_asset.h"

namespace tovera::test {
namespace {

// The row as the service sends it: every field of its dataset, those not given null.
Json served(const std::string& kind, Json row) {
    // Looked up once and kept for later calls.
    static const Json schemas = checkpointDatasetsAsset().at("schemas");
    // A kind the schemas do not list makes at() throw, so a misspelt dataset name fails at once.
    for (const auto& [name, field] : schemas.at(kind).at("fields").items()) {
        // Only absent fields are filled: a row with just an id keeps it and gains a null for each
        // other field of the schema. A member the schema does not name stays in the row.
        if (!row.contains(name)) row[name] = nullptr;
    }
    return row;
}

}  // namespace

CheckpointPages newBranchCheckpoint(const MainStoreScope& scope, const CheckpointPages& pages,
                                    std::int64_t branchRevision, const NewBranchCatalogue& catalogue) {
    using P = NewBranchCatalogue;
    const Json manifest = pages.manifest();
    // The new pages must answer the same capture, so session, run, manifest id, retry count and
    // starting sequence come from the old manifest, where after_sequence is a string to be parsed.
    // Datasets already on `pages` are not carried over.
    const CheckpointContext context(scope, manifest.at("session_id"), manifest.at("run_id"), manifest.at("id"),
                                    manifest.at("retry_count"),
                                    ProtocolInt64::parse(manifest.at("after_sequence").get<std::string>()));
    CheckpointPages filled(context);
    const std::string pharmacy = scope.pharmacyId();
    std::vector<Json> products;
    std::vector<Json> units;
    std::vector<Json> identifiers;
    // A product without batch numbers can still have a batch row, marked no_batch_number. Gauze
    // has this one under a fixed id that tests can name; Bandage gets one below under a fresh id,
    // and Cotton and Panadol get none.
    std::vector<Json> batches{served("catalog.manufacturing_batches", {{"id", P::kGauzeBatch},
                                                                       {"pharmacy_product_id", P::kGauze},
                                                                       {"catalog_scope", "PHARMACY"},
                                                                       {"local_pharmacy_id", pharmacy},
                                                                       {"no_batch_number", true}})};
    // Adds one packaging unit under a fresh id, so tests must find it by product and code. The
    // factor is a decimal string counting base units, and the code doubles as the display name.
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
    // With both switches off only Gauze passes; extraProduct adds Cotton, and boxedProducts adds
    // Panadol and Bandage, so both on give four products in this order.
    for (const Own& own : {Own{P::kGauze, "Gauze", false, true}, Own{P::kCotton, "Cotton", false, catalogue.extraProduct},
                           Own{P::kPanadol, "Panadol", true, catalogue.boxedProducts},
                           Own{P::kBandage, "Bandage", false, catalogue.boxedProducts}}) {
        if (!own.wanted) continue;
        // One flag sets both batch numbers and expiry, so Panadol has the two and the others
        // neither.
        products.push_back(served("catalog.pharmacy_products", {{"id", own.id},
                                                                {"pharmacy_id", pharmacy},
                                                                {"status", "ACTIVE"},
                                                                {"catalog_scope", "PHARMACY"},
                                                                {"local_name", own.name},
                                                                {"local_has_batch_numbers", own.batched},
                                                                {"local_has_expiry", own.batched}}));
    }
    if (catalogue.boxedProducts) {
        // A box counts 20 of the base unit, so 3 boxes are 60 tablets.
        unit(P::kPanadol, "BOX", "20", false);
        unit(P::kPanadol, "TABLET", "1", true);
        // Bandage gets its box alone, with no row marked is_base_unit, so a reader of the units
        // finds the factor 10 but no name for the single piece.
        unit(P::kBandage, "BOX", "10", false);
        identifiers.push_back(served("catalog.pharmacy_product_identifiers", {{"id", newId()},
                                                                              {"pharmacy_id", pharmacy},
                                                                              {"pharmacy_product_id", P::kPanadol},
                                                                              {"identifier_value", P::kPanadolGtin}}));
        batches.push_back(served("catalog.manufacturing_batches", {{"id", newId()},
                                                                   {"pharmacy_product_id", P::kBandage},
                                                                   {"catalog_scope", "PHARMACY"},
                                                                   {"local_pharmacy_id", pharmacy},
                                                                   {"no_batch_number", true}}));
    }
    // Rows refer to each other by the scope's ids: branch to pharmacy, terminal to both. The
    // terminal is itself the MAIN one, so its main_terminal_id is null. The branch revision goes
    // into the manifest as a decimal string, 7 as "7".
    filled
        .dataset("identity.pharmacies", {served("identity.pharmacies", {{"id", pharmacy},
                                                                      {"status", "ACTIVE"},
                                                                      {"country_code", "EG"},
                                                                      {"business_day_start_time", "06:00:00"},
                                                                      {"dst_enabled", false},
                                                                      {"currency_code", "EGP"},
                                                                      {"display_name", "Tovera Pharmacy"}})})
        .dataset("identity.branches", {served("identity.branches", {{"id", scope.branchId()},
                                                                  {"pharmacy_id", pharmacy},
                                                                  {"status", "ACTIVE"},
                                                                  {"location_type", "RETAIL_BRANCH"},
                                                                  {"code", "HEL"},
                                                                  {"name", "Downtown"}})})
        .dataset("identity.terminals", {served("identity.terminals", {{"id", scope.terminalId()},
                                                                    {"pharmacy_id", pharmacy},
                                                                    {"branch_id", scope.branchId()},
                                                                    {"status", "ACTIVE"},
                                                                    {"role", "MAIN"},
                                                                    {"main_terminal_id", nullptr}})})
        .dataset("pos.branch_payment_policy", {served("pos.branch_payment_policy", {{"pharmacy_id", pharmacy},
                                                                                  {"branch_id", scope.branchId()},
                                                                                  {"enabled", false},
                                                                                  {"effective_version", "0"}})})
        .dataset("catalog.pharmacy_products", products)
        .dataset("catalog.manufacturing_batches", batches)
        .manifestKey("branch_revision", std::to_string(branchRevision));
    if (catalogue.recordedDay) {
        // 04:00 UTC is 06:00 in Egypt's standard time, two hours ahead, which is the
        // business_day_start_time given to the pharmacy above with daylight saving off. Change one
        // and the other no longer fits.
        filled.dataset("inventory.business_day_openings",
                       {served("inventory.business_day_openings", {{"id", newId()},
                                                                   {"pharmacy_id", pharmacy},
                                                                   {"branch_id", scope.branchId()},
                                                                   {"main_terminal_id", scope.terminalId()},
                                                                   {"business_date", "2025-03-05"},
                                                                   {"opened_at", "2025-03-05T04:00:00Z"},
                                                                   {"opening_kind", "FULL_SYNC"}})});
    }
    // Units and identifiers are set only when there are rows, which takes boxedProducts.
    if (!units.empty()) filled.dataset("catalog.packaging_units", units);
    if (!identifiers.empty()) filled.dataset("catalog.pharmacy_product_identifiers", identifiers);
    for (const auto& [kind, rows] : catalogue.more) {
        std::vector<Json> full;
        // Each row is completed in a copy, so the catalogue stays as the caller wrote it and can
        // be used again.
        for (const Json& row : rows) full.push_back(served(kind, row));
        filled.dataset(kind, full);
    }
    return filled;
}

}  // namespace tovera::test
