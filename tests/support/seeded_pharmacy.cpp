/*
 * Stocks a whole pharmacy on top of the basic seed and presents it as the services would send it
 * to a Main. seededPharmacy edits the seed's records and adds the shelf; pharmacyCheckpoint then
 * completes those rows against the dataset schemas and wraps them in pages, whose manifest
 * capturedContext and holdAppliedEnvelopes read or adjust. The shelf's ids, barcodes and lots are
 * computed from a product's position in one table, so pharmacyShelf can tell a test what the seed
 * contains without reading it. Expiry dates follow the computer's clock, while the business day
 * follows the `now` that is passed in. serveSellingDay separately prepares the fake services for a
 * day of sales.
 */
#include "support/seeded_pharmacy.h"

#include <QDate>
#include <QDateTime>
#include <QFile>

#include <cstdio>
#include <stdexcept>

#include "main_runtime/full_sync/checkpoint_datasets.h"
#include "support/fake_branch_service.h"
#include "support/fake_full_sync_service.h"
#include "support/fake_main_login.h"
#include "support/fake_product_service.h"

namespace tovera::test {
namespace {

const std::string kDayControl = countedId(4, 1);
// The day control refers to the opening by this id, so both rows must go on using it.
const std::string kOpening = countedId(4, 2);
const std::string kDeliveryFee = countedId(3, 10);
// Shelf ids start above the small numbers used by the seed's own rows: product 1 counts as 101,
// product 28 as 128.
constexpr unsigned kShelfIds = 100;

// A product's number is its place in the table, from 1. Inserting a row in the middle therefore
// changes the ids, barcodes and batch numbers of those after it, and which of them get two lots.
// boxPrice is for the full box, and perBox counts base units; 1 means the product has no separate
// box unit.
struct ShelfRow {
    const char* name;
    const char* category;
    const char* baseUnit;
    int perBox;
    const char* boxPrice;
    int monthsToExpiry;  // 0: within the month
};

// Every fourth product has a second, later lot.
constexpr ShelfRow kShelf[] = {
    {"Fevrex 500 mg", "MEDICINE", "TABLET", 20, "24.0000", 14},
    {"Dolinta 400 mg", "MEDICINE", "TABLET", 20, "36.5000", 9},
    {"Coughsoft syrup", "MEDICINE", "BOTTLE", 1, "42.0000", 0},
    {"Nasalin spray", "MEDICINE", "BOTTLE", 1, "55.0000", 18},
    {"Gastrinol 20 mg", "MEDICINE", "CAPSULE", 14, "61.0000", 11},
    {"Allerfree 10 mg", "MEDICINE", "TABLET", 10, "29.7500", 22},
    {"Vitacee 1000", "MEDICINE", "TABLET", 10, "33.0000", 7},
    {"Zinkor 50 mg", "MEDICINE", "TABLET", 30, "48.0000", 16},
    {"Ferrosol drops", "MEDICINE", "BOTTLE", 1, "27.5000", 5},
    {"Calcimax D3", "MEDICINE", "TABLET", 30, "74.0000", 20},
    {"Omegal 1000", "MEDICINE", "CAPSULE", 30, "120.0000", 13},
    {"Dermacort cream", "MEDICINE", "TUBE", 1, "38.0000", 10},
    {"Otosan drops", "MEDICINE", "BOTTLE", 1, "31.0000", 8},
    {"Eyeclear drops", "MEDICINE", "BOTTLE", 1, "46.0000", 6},
    {"Rehydra sachets", "MEDICINE", "SACHET", 10, "18.0000", 24},
    {"Gastrocalm chews", "MEDICINE", "TABLET", 24, "35.0000", 15},
    {"Musclerub gel", "MEDICINE", "TUBE", 1, "52.0000", 19},
    {"Probiota", "MEDICINE", "CAPSULE", 10, "89.0000", 4},
    {"Multivita kids", "MEDICINE", "BOTTLE", 1, "64.0000", 12},
    {"Hydrasoft lotion", "COSMETIC", "BOTTLE", 1, "95.0000", 26},
    {"Sunveil SPF 50", "COSMETIC", "TUBE", 1, "180.0000", 17},
    {"Lipcare balm", "COSMETIC", "EACH", 1, "22.0000", 21},
    {"Mouthfresh rinse", "COSMETIC", "BOTTLE", 1, "44.0000", 23},
    {"Scalpa shampoo", "COSMETIC", "BOTTLE", 1, "78.0000", 25},
    {"Handgel 250 ml", "COSMETIC", "BOTTLE", 1, "30.0000", 9},
    {"Babysoft wipes", "COSMETIC", "EACH", 1, "26.0000", 28},
    {"Woundex plasters", "COSMETIC", "EACH", 20, "15.0000", 30},
    {"Gauze roll 10 cm", "COSMETIC", "EACH", 1, "12.0000", 32},
};

// "622" and the product's number, with the EAN-13 check digit.
std::string barcodeOf(unsigned number) {
    // Twelve digits and the terminating zero; the check digit is added to the returned string.
    char digits[13];
    std::snprintf(digits, sizeof digits, "622%09u", 100000 + number);
    int sum = 0;
    // The weights alternate 1, 3 from the left. Product 1 has the digits 622000100001 and the sum
    // 6 + 6 + 2 + 1 + 3 = 18.
    for (int i = 0; i < 12; ++i) sum += (digits[i] - '0') * (i % 2 == 0 ? 1 : 3);
    // For the sum 18 this gives 10 - 8 = 2, so product 1 has the barcode 6220001000012. The outer
    // % 10 turns a 10 into 0 when the sum is already a multiple of ten.
    return std::string(digits) + char('0' + (10 - sum % 10) % 10);
}

std::string isoDate(const QDate& date) { return date.toString(Qt::ISODate).toStdString(); }

Json unitOf(const std::string& id, const std::string& product, const std::string& code, int factor, bool base) {
    // The fixture's helper supplies the row, and the product is then set to the shelf's own.
    Json unit = SaleCatalogueRecords::centralUnit(id, code, std::to_string(factor), base);
    unit["product_id"] = product;
    return unit;
}

// Takes the stock by value and returns the changed copy, so a caller that wants to alter a stored
// row must assign the result back.
Json projected(Json stock, const std::string& onHand) {
    stock["physical_on_hand_projection"] = onHand;
    stock["on_hold_projection"] = "0.000000";
    stock["quarantine_projection"] = "0.000000";
    return stock;
}

// Product 1 gets "3001" and product 28 "3028", apart from the "1001" and "2002" of the seed's own
// batches.
std::string batchOf(unsigned number) { return std::to_string(3000 + number); }

// Ten boxes of product `number` in one lot, or in two lots six months apart for every fourth product.
std::vector<ShelfLot> lotsOf(unsigned number, const ShelfRow& row) {
    const QDate today = QDate::currentDate();
    // Zero months needs its own case, since addMonths(0) would make the lot expire today. Twenty
    // days ahead keeps it sellable but close to its expiry.
    const QDate expiry = row.monthsToExpiry == 0 ? today.addDays(20) : today.addMonths(row.monthsToExpiry);
    // Quantities are in base units: product 1, with 20 tablets to a box, gets one lot of 200.
    if (number % 4 != 0) return {{isoDate(expiry), 10 * row.perBox}};
    // Product 8, with 30 to a box, gets 150 expiring in 16 months and 150 in 22. The total is
    // still ten boxes, which shelve relies on for its on-hand figure.
    return {{isoDate(expiry), 5 * row.perBox}, {isoDate(expiry.addMonths(6)), 5 * row.perBox}};
}

// Adds product `number` of the shelf with its adoption, batch, units, stock, opening, code, tax and lots.
void shelve(SaleCatalogueRecords& records, unsigned number, const ShelfRow& row) {
    // One number serves for the product, adoption, batch and stock, because the first argument of
    // countedId keeps the kinds apart. pharmacyShelf repeats the 0xc and 0xa forms, so a change to
    // either must be made in both places.
    const unsigned id = kShelfIds + number;
    const std::string product = countedId(0xc, id);
    const std::string adoption = countedId(0xd, id);
    const std::string batch = countedId(0xe, id);
    const std::string stock = countedId(0xa, id);
    auto& kinds = records.kinds;
    kinds["catalog.central_products"].push_back(
        {{"id", product}, {"status", "ACTIVE"}, {"category", row.category}, {"canonical_name", row.name}});
    kinds["catalog.pharmacy_products"].push_back({{"id", adoption}, {"pharmacy_id", sample::kPharmacyId},
                                                  {"product_id", product}, {"catalog_scope", "CENTRAL"},
                                                  {"status", "ACTIVE"}, {"category", nullptr},
                                                  {"local_category", nullptr}, {"local_name", nullptr}});
    // The helper's batch is made for another product, so the product, price and batch number are
    // overwritten before it is stored.
    Json made = SaleCatalogueRecords::centralBatch(batch);
    made["product_id"] = product;
    made["official_printed_price"] = row.boxPrice;
    made["batch_number"] = batchOf(number);
    kinds["catalog.manufacturing_batches"].push_back(made);
    // Each product takes two unit ids, even for the base unit and odd for the box: 202 and 203 for
    // product 1, 204 and 205 for product 2. Using id and id + 1 would collide with the next
    // product.
    kinds["catalog.packaging_units"].push_back(unitOf(countedId(0xb, 2 * id), product, row.baseUnit, 1, true));
    // With one base unit to the box, the base unit is already the whole pack and no BOX row is
    // added.
    if (row.perBox > 1) {
        kinds["catalog.packaging_units"].push_back(unitOf(countedId(0xb, 2 * id + 1), product, "BOX", row.perBox, false));
    }
    // Must equal the sum of lotsOf for the same product. The text is used for both the stock's
    // projection and the opening quantity, so the two cannot drift apart.
    const std::string onHand = std::to_string(10 * row.perBox) + ".000000";
    kinds["inventory.branch_batch_stocks"].push_back(
        projected(SaleCatalogueRecords::stock(stock, batch, row.boxPrice), onHand));
    Json opening = SaleCatalogueRecords::initialization(adoption, id);
    opening["total_opening_quantity"] = onHand;
    opening["catalog_scope"] = "CENTRAL";
    kinds["inventory.item_initializations"].push_back(opening);
    kinds["catalog.product_identifiers"].push_back(
        {{"id", countedId(7, id)}, {"product_id", product}, {"identifier_value", barcodeOf(number)}});
    // Wrapping the category in std::string compares the text; comparing the two char pointers
    // would not. COSMETIC rows get no tax rule here.
    if (std::string(row.category) == "MEDICINE") {
        Json vat = SaleCatalogueRecords::assignment(kVatRule, {{"calculation_base", {{"kind", "NET"}}}});
        vat["product_id"] = product;
        kinds["catalog.product_tax_rules"].push_back(vat);
    }
    auto& lots = kinds["inventory.inventory_lots"];
    unsigned lotId = id;
    for (const ShelfLot& lot : lotsOf(number, row)) {
        lots.push_back(SeededMainDatabase::lot(countedId(9, lotId), stock, lot.expiry, std::to_string(lot.baseQuantity) + ".000000"));
        // A second lot's id lies 200 further on: product 4 has lots 104 and 304. The step must
        // stay larger than the shelf, or a second lot would take another product's id.
        lotId += kShelfIds * 2;
    }
}

Json customer(const std::string& id, const char* name, bool walkIn) {
    return {{"id", id}, {"pharmacy_id", sample::kPharmacyId}, {"name", name}, {"status", "ACTIVE"},
            {"is_walk_in", walkIn}, {"updated_at", "2024-01-01T00:00:00Z"}, {"phone_normalized", nullptr}};
}

// The app's dataset schemas, by dataset.
const Json& datasetSchemas() {
    // Read and parsed once, on the first call. If the resource is missing the exception leaves the
    // static unset, so the next call tries again.
    static const Json schemas = [] {
        QFile file(QStringLiteral(":/assets/protocol/checkpoint-datasets-v1.json"));
        if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("no dataset schemas");
        return Json::parse(file.readAll().toStdString()).at("schemas");
    }();
    return schemas;
}

// The rows as the service sends them: every field of the dataset, the ones
// the seed leaves out null. A missing required field or an unknown one is
// the seed's fault.
std::vector<Json> servedRows(const std::string& kind, std::vector<Json> rows) {
    // A dataset the Main reads with a reader of its own has no schema: its rows go as they are.
    if (CheckpointDatasets::hasOwnReader(kind)) return rows;
    // Throws for a kind that has no schema, so a misspelt dataset name in a seed shows up here.
    const Json& fields = datasetSchemas().at(kind).at("fields");
    for (Json& row : rows) {
        for (const auto& [name, field] : fields.items()) {
            if (row.contains(name)) continue;
            // A field whose schema does not mention "nullable" counts as required. Only absence is
            // tested: a required field set to null in the seed passes.
            if (!field.value("nullable", false)) throw std::logic_error(kind + " needs " + name);
            row[name] = nullptr;
        }
        // Runs after the gaps are filled, and catches names that the schema does not have. `rows`
        // is a copy, so the seed keeps its shorter rows.
        for (const auto& [name, value] : row.items()) {
            if (!fields.contains(name)) throw std::logic_error(kind + " has no " + name);
        }
    }
    return rows;
}

}  // namespace

// The business day turns over at 04:00 UTC: 03:59 on 2 March still belongs to 1 March, and 04:00
// starts 2 March. That is the 06:00 start given in the pharmacy row, at Egypt's two hours ahead of
// UTC without summer time.
QDate pharmacyBusinessDate(const QDateTime& now) { return now.toUTC().addSecs(-4 * 3600).date(); }

// The number of years to add so that a 2026 date falls four years after the current one. In 2026
// it is 4, giving 2030; in 2027 it is 5, giving 2031.
int pharmacyYearsAhead() { return QDate::currentDate().year() + 4 - 2026; }

const std::vector<ShelfProduct>& pharmacyShelf() {
    // Built on the first call and kept for the process, so its expiry dates count from that day.
    // Numbering starts at 1, as in seededPharmacy, and the values are positional, so their order
    // must follow ShelfProduct.
    static const std::vector<ShelfProduct> shelf = [] {
        std::vector<ShelfProduct> products;
        unsigned number = 0;
        for (const ShelfRow& row : kShelf) {
            ++number;
            products.push_back({row.name, barcodeOf(number), row.monthsToExpiry == 0, row.perBox == 1,
                                countedId(0xc, kShelfIds + number), row.boxPrice, batchOf(number),
                                countedId(0xa, kShelfIds + number), row.perBox, row.baseUnit, lotsOf(number, row)});
        }
        return products;
    }();
    return shelf;
}

SeededMainDatabase seededPharmacy() {
    SeededMainDatabase seed;
    seed.change([](SaleCatalogueRecords& records) {
            records.record("catalog.manufacturing_batches", kCentralBatch)["batch_number"] = "1001";
            Json later = SaleCatalogueRecords::centralBatch(kLaterBatch);
            later["batch_number"] = "2002";
            records.kinds["catalog.manufacturing_batches"].push_back(later);
            records.kinds["inventory.branch_batch_stocks"].push_back(
                SaleCatalogueRecords::stock(kLaterStock, kLaterBatch, "50.0000"));
            // What the service adds to the seed's rows: each stock's sum of its lots, the scopes, the customer kind.
            for (const auto& [stock, onHand] : {std::pair{kCentralStock, "90.000000"}, std::pair{kOwnStock, "0.000000"},
                                                std::pair{kLaterStock, "100.000000"}}) {
                // 90 is 40 + 20 + 30 from the constructor's lots, and 100 is the single lot added
                // for kLaterStock after this edit. A change to any of those lots needs the same
                // change here.
                Json& row = records.record("inventory.branch_batch_stocks", stock);
                row = projected(row, onHand);
            }
            // Covers only the initializations present so far; shelve sets the scope on those it
            // adds later.
            for (Json& initialization : records.kinds["inventory.item_initializations"]) {
                initialization["catalog_scope"] =
                    initialization.at("pharmacy_product_id") == kOwnProduct ? "PHARMACY" : "CENTRAL";
            }
            Json& named = records.record("pos.customers", kCustomer);
            named["is_walk_in"] = false;
            named["name"] = "Hany Samir";
            records.kinds["pos.customers"].push_back(customer(kSecondCustomer, "Laila Fathy", false));
            records.kinds["pos.customers"].push_back(customer(kWalkIn, "Walk-in customer", true));
            // Lot discounts reach medicines only where the branch's loyalty settings allow it; this is a cosmetic.
            records.record("catalog.central_products", kCentralProduct)["category"] = "COSMETIC";
            // Keeps the fixed dates of the basic seed in the future whatever year the tests run
            // in.
            const int years = pharmacyYearsAhead();
            for (Json& lot : records.kinds["inventory.inventory_lots"]) {
                const std::string expiry = lot.at("effective_expiry_date").get<std::string>();
                // Only the year is rewritten: in 2026, "2026-03-31" becomes "2030-03-31". Month
                // and day stay, so a seed lot dated 29 February could become a date that does not
                // exist.
                const std::string shifted = std::to_string(std::stoi(expiry.substr(0, 4)) + years) + expiry.substr(4);
                lot["effective_expiry_date"] = shifted;
                lot["original_expiry_value"] = shifted;
            }
            unsigned number = 0;
            // Must follow the loop above. Shelf lots are already dated from today, and the shift
            // would push them years further out. The lot for kLaterStock, added after this edit,
            // works out its own year for the same reason.
            for (const ShelfRow& row : kShelf) shelve(records, ++number, row);
        })
        .with("inventory.inventory_lots",
              SeededMainDatabase::lot(kLaterLot, kLaterStock, std::to_string(2027 + pharmacyYearsAhead()) + "-01-31",
                                      "100.000000"))
        .with("catalog.product_identifiers",
              Json{{"id", countedId(7, 1)}, {"product_id", kCentralProduct}, {"identifier_value", kGtin}});
    return seed;
}

Json pharmacyDisplay() {
    // Both lists are arrays of objects, and the extra braces around the one delivery fee keep it
    // an array. Cash is the only method that gives change.
    return Json{{"payment_methods",
                 {{{"id", kCash}, {"name", "Cash"}, {"kind", "IMMEDIATE_DISBURSEMENT"}, {"gives_change", true}},
                  {{"id", kCard}, {"name", "Card"}, {"kind", "IMMEDIATE_DISBURSEMENT"}, {"gives_change", false}}}},
                {"delivery_fees", {{{"id", kDeliveryFee}, {"name", "Home delivery"}, {"price", "15.00"}}}},
                {"force_first_expiry_first_out", true}};
}

Json pharmacyLotDiscount() {
    // The discount is set on kCentralStock, whose units are spread over three lots. The payload's
    // id and the envelope's entity_id are the same value and should be changed together.
    const Json payload{
        {"id", kPharmacyDiscount}, {"branch_batch_stock_id", kCentralStock}, {"new_percent", kPharmacyDiscountPercent}, {"version", "1"}};
    return {{"entity_type", "LOT_DISCOUNT_CHANGE"}, {"entity_id", kPharmacyDiscount}, {"schema_version", "1"},
            {"payload", payload}};
}

namespace {

std::string openedAtOf(const QDateTime& now) {
    // Built from the business date and not from `now`, so the opening is never later than `now`
    // and less than a day before it. At 03:30 UTC on 2 March it is 04:00 on 1 March.
    return pharmacyBusinessDate(now).toString(Qt::ISODate).toStdString() + "T04:00:00Z";
}

}  // namespace

// The open day, to be served beside pharmacyDayOpening. Both take their date and opening time from
// `now`, so they agree only when given times within the same business day.
Json pharmacyDayControl(const QDateTime& now) {
    const MainStoreScope scope = SeededMainDatabase::scope();
    return {{"id", kDayControl},
            {"pharmacy_id", scope.pharmacyId()},
            {"branch_id", scope.branchId()},
            {"state", "OPEN"},
            {"current_business_date", pharmacyBusinessDate(now).toString(Qt::ISODate).toStdString()},
            {"business_day_opening_id", kOpening},
            {"opened_at", openedAtOf(now)},
            {"row_version", "1"},
            {"count_workflow_version", 2}};
}

// The opening that the day control names. Its kind, FULL_SYNC, marks the day as opened by a sync,
// and its terminal is the scope's own, the Main.
Json pharmacyDayOpening(const QDateTime& now) {
    const MainStoreScope scope = SeededMainDatabase::scope();
    return {{"id", kOpening},
            {"pharmacy_id", scope.pharmacyId()},
            {"branch_id", scope.branchId()},
            {"main_terminal_id", scope.terminalId()},
            {"business_date", pharmacyBusinessDate(now).toString(Qt::ISODate).toStdString()},
            {"opened_at", openedAtOf(now)},
            {"opening_kind", "FULL_SYNC"}};
}

CheckpointPages pharmacyCheckpoint(const CheckpointContext& context, const SeededMainDatabase& seed,
                                   std::int64_t branchRevision, const std::vector<Json>& tills,
                                   const std::optional<std::string>& paymentTerminal, const QDateTime& now) {
    const MainStoreScope scope = SeededMainDatabase::scope();
    // The Main is listed first and has no main_terminal_id, being the main terminal itself. The
    // tills follow as the caller gave them and pass through the same schema check.
    std::vector<Json> terminals{Json{{"id", scope.terminalId()},
                                     {"pharmacy_id", scope.pharmacyId()},
                                     {"branch_id", scope.branchId()},
                                     {"status", "ACTIVE"},
                                     {"role", "MAIN"},
                                     {"main_terminal_id", nullptr}}};
    terminals.insert(terminals.end(), tills.begin(), tills.end());
    CheckpointPages pages(context);
    for (const auto& [kind, rows] : seed.records().kinds) {
        // Identity rows in the seed are skipped, since they are too short to serve and full ones
        // are written below. Changing an identity kind in a seed therefore has no effect on this
        // checkpoint.
        if (kind.rfind("identity.", 0) != 0) pages.dataset(kind, servedRows(kind, rows));
    }
    // The start time and dst_enabled must stay in step with the four hours in
    // pharmacyBusinessDate. The payment policy further down is enabled exactly when a payment
    // terminal is given; otherwise its terminal id is null.
    pages.dataset("identity.pharmacies", servedRows("identity.pharmacies", {Json{{"id", scope.pharmacyId()},
                                                                               {"status", "ACTIVE"},
                                                                               {"country_code", "EG"},
                                                                               {"business_day_start_time", "06:00:00"},
                                                                               {"dst_enabled", false},
                                                                               {"currency_code", "EGP"},
                                                                               {"display_name", "Tovera Pharmacy"}}}))
        .dataset("identity.branches", servedRows("identity.branches", {Json{{"id", scope.branchId()},
                                                                           {"pharmacy_id", scope.pharmacyId()},
                                                                           {"status", "ACTIVE"},
                                                                           {"location_type", "RETAIL_BRANCH"},
                                                                           {"code", kBranchCode},
                                                                           {"name", "Downtown"}}}))
        .dataset("identity.terminals", servedRows("identity.terminals", terminals))
        .dataset("pos.branch_payment_policy", servedRows("pos.branch_payment_policy",
                                                         {Json{{"pharmacy_id", scope.pharmacyId()},
                                                               {"branch_id", scope.branchId()},
                                                               {"enabled", paymentTerminal.has_value()},
                                                               {"payment_terminal_id", paymentTerminal ? Json(*paymentTerminal) : Json()},
                                                               {"applied_change_id", nullptr},
                                                               {"effective_version", "0"}}}))
        .manifestKey("branch_revision", std::to_string(branchRevision));
    // A seed that holds the branch's day, as the service moved it, is served with it instead.
    if (!seed.records().kinds.contains("inventory.branch_day_controls")) {
        // The condition looks at the controls alone, yet both datasets depend on it. A seed that
        // brings its own day control must bring the matching opening too, because none is added
        // for it.
        pages.dataset("inventory.branch_day_controls", servedRows("inventory.branch_day_controls", {pharmacyDayControl(now)}))
            .dataset("inventory.business_day_openings",
                     servedRows("inventory.business_day_openings", {pharmacyDayOpening(now)}));
    }
    return pages;
}

CheckpointContext capturedContext(const MainStoreScope& scope, const CheckpointPages& pages) {
    // The ids, retry count and sequence come from the finished manifest, so the context matches
    // the pages whatever they were built with; only the scope is the caller's. A missing key
    // throws.
    const Json manifest = pages.manifest();
    return CheckpointContext(scope, manifest.at("session_id"), manifest.at("run_id"), manifest.at("id"),
                             manifest.at("retry_count"),
                             ProtocolInt64::parse(manifest.at("after_sequence").get<std::string>()));
}

void holdAppliedEnvelopes(CheckpointPages& pages, const FakeBranchService& branch) {
    // Read at the moment of the call, so envelopes the branch checkpoints later are not counted.
    // Both manifest keys get the same number, stating that the checkpoint includes everything up
    // to it.
    const std::string through = std::to_string(branch.checkpointedThrough());
    pages.manifestKey("server_sequence", through).manifestKey("incorporated_through_sequence", through);
}

void serveSellingDay(FakeBranchService& branch, FakeMainLogin& login, FakeFullSyncService& fullSync,
                     FakeProductService& products) {
    for (const char* list : {"/api/v1/sync/terminal-operations", "/api/v1/sync/source-effects/",
                             "/api/v1/sync/retail-directives"}) {
        // Registers each list with no work in it.
        branch.requiredWork(list, {});
    }
    login.requireBootstrap();
    // A Main that signs in again after a release starts from what the branch already holds of it.
    login.committedThrough([&branch] { return branch.appliedThrough(); });
    // A sale needs a Full Sync of today by the Main's clock, which is the computer's; the service's
    // runs and receipts read that clock as each comes, so a long day shows no skew and tomorrow's sync is tomorrow's.
    const auto now = [] { return QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString(); };
    fullSync.completeBy(now);
    branch.serveBy(now);
    products.display(pharmacyDisplay());
}

}  // namespace tovera::test
