/*
 * Builds a small, consistent sale catalogue as editable JSON and turns it into a
 * SaleCatalogueSnapshot. A test constructs SaleCatalogueRecords, changes kinds or localItems, and
 * then calls snapshot(), which serialises the records as they stand at that moment. Ids come from
 * countedId, so records refer to one another through shared constants and a test can name the one
 * it wants to change. CatalogueMutation pairs one such change with the outcome it must produce.
 */
#pragma once

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "main_runtime/sales/lot_price_changes.h"
#include "main_runtime/sales/sale_catalogue.h"
#include "main_runtime/sales/tax_fixtures.h"
#include "protocol/core/json.h"
#include "protocol/core/wire_json.h"
#include "support/sample_ids.h"

namespace tovera::test {

// A counted UUID of a family: countedId(0xc, 7) is cccccccc-0000-4000-8000-000000000007.
inline std::string countedId(unsigned family, unsigned long long count) {
    // A UUID takes 36 characters and the terminator, so 40 is enough while count fits in 12 hex
    // digits; a larger one would be cut short by snprintf. The multiplication repeats one hex
    // digit eight times, which holds for families 0 to 15: 6 gives 66666666.
    char text[40];
    std::snprintf(text, sizeof text, "%08x-0000-4000-8000-%012llx", family * 0x11111111u, count);
    return text;
}

// Records are found by id, so a new constant needs a family and count pair that is not in use. The
// adoption and the own product share family 0xd because both are catalog.pharmacy_products
// records.
inline const std::string kCentralProduct = countedId(0xc, 1);
inline const std::string kAdoption = countedId(0xd, 1);
inline const std::string kOwnProduct = countedId(0xd, 2);
inline const std::string kCentralBatch = countedId(0xe, 1);
inline const std::string kOwnBatch = countedId(0xe, 2);
inline const std::string kBox = countedId(0xb, 1);
inline const std::string kStrip = countedId(0xb, 2);
inline const std::string kTablet = countedId(0xb, 3);
inline const std::string kOwnUnit = countedId(0xb, 4);
inline const std::string kCentralStock = countedId(0xa, 1);
inline const std::string kOwnStock = countedId(0xa, 2);
inline const std::string kCustomer = countedId(6, 1);
inline const std::string kVatRule = countedId(0xf, 1);
inline const std::string kStampRule = countedId(0xf, 2);

// Digits and hyphens stay as they are, so an id changes only if it holds the letters a to f.
// kCentralStock becomes AAAAAAAA-..., while kCustomer, made of digits alone, comes back unchanged
// and would prove nothing about letter case.
inline std::string upperAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// The records of a small installed catalogue: one adopted central product sold
// by box (20 tablets), strip (10) and tablet, one own product sold by its base
// unit, each with a branch stock and an opening record; the central product
// carries an inclusive VAT of 14 % and a 5 % stamp tax on net plus VAT.
class SaleCatalogueRecords {
public:
    SaleCatalogueRecords() {
        const std::string& pharmacy = sample::kPharmacyId;
        kinds["identity.pharmacies"] = {{{"id", pharmacy}, {"currency_code", "EGP"}}};
        kinds["catalog.central_products"] = {
            {{"id", kCentralProduct}, {"status", "ACTIVE"}, {"category", "MEDICINE"}, {"canonical_name", "Calmol"}}};
        // The adoption points at the central product and leaves its own categories null, so its
        // category has to come from there. The own product has no product_id and carries a
        // local_category instead.
        kinds["catalog.pharmacy_products"] = {
            {{"id", kAdoption}, {"pharmacy_id", pharmacy}, {"product_id", kCentralProduct}, {"catalog_scope", "CENTRAL"},
             {"status", "ACTIVE"}, {"category", nullptr}, {"local_category", nullptr}, {"local_name", nullptr}},
            {{"id", kOwnProduct}, {"pharmacy_id", pharmacy}, {"product_id", nullptr}, {"catalog_scope", "PHARMACY"},
             {"status", "ACTIVE"}, {"category", nullptr}, {"local_category", "COSMETIC"}, {"local_name", "Own cream"}}};
        kinds["catalog.manufacturing_batches"] = {
            centralBatch(kCentralBatch),
            {{"id", kOwnBatch}, {"product_id", nullptr}, {"pharmacy_product_id", kOwnProduct},
             {"local_pharmacy_id", pharmacy}, {"catalog_scope", "PHARMACY"}, {"currency_code", "EGP"},
             {"official_printed_price", nullptr}}};
        // Factors are strings that count base units: a box of 20 tablets equals two strips of 10.
        // The own unit's name has spaces around it, which lets a test see that they are trimmed.
        kinds["catalog.packaging_units"] = {centralUnit(kBox, "BOX", "20", false),
                                            centralUnit(kStrip, "STRIP", "10", false),
                                            centralUnit(kTablet, "TABLET", "1", true),
                                            {{"id", kOwnUnit}, {"product_id", nullptr}, {"pharmacy_product_id", kOwnProduct},
                                             {"local_pharmacy_id", pharmacy}, {"catalog_scope", "PHARMACY"},
                                             {"is_sellable", true}, {"unit_code", "EACH"}, {"base_unit_factor", "3"},
                                             {"display_name", " Jar "}, {"is_base_unit", true}}};
        kinds["inventory.branch_batch_stocks"] = {stock(kCentralStock, kCentralBatch, "50.0000"),
                                                  stock(kOwnStock, kOwnBatch, "1.0000")};
        // The order matters: tests change or erase the first entry to reach the adoption's opening
        // record.
        kinds["inventory.item_initializations"] = {initialization(kAdoption, 1), initialization(kOwnProduct, 2)};
        kinds["catalog.tax_rules"] = {taxRuleRecord(kVatRule, "VAT", "0.14", "INCLUSIVE", 1),
                                      taxRuleRecord(kStampRule, "STAMP", "0.05", "EXCLUSIVE", 2)};
        // The stamp's base lists the VAT rule by id, so it depends on that rule's result: on a net
        // of 100 with 14 VAT the base is 114 and the stamp 5.70.
        kinds["catalog.product_tax_rules"] = {
            assignment(kVatRule, {{"calculation_base", {{"kind", "NET"}}}}),
            assignment(kStampRule, {{"calculation_base", {{"kind", "NET_PLUS_TAXES"}, {"rule_ids", Json::array({kVatRule})}}}})};
        kinds["pos.customers"] = {{{"id", kCustomer}, {"pharmacy_id", pharmacy}, {"status", "ACTIVE"},
                                   {"updated_at", "2024-01-01T00:00:00Z"}, {"phone_normalized", nullptr}}};
    }

    // The null pharmacy_product_id and local_pharmacy_id are what keep this batch central; a local
    // batch fills both.
    static Json centralBatch(const std::string& id) {
        return {{"id", id}, {"product_id", kCentralProduct}, {"pharmacy_product_id", nullptr},
                {"local_pharmacy_id", nullptr}, {"catalog_scope", "CENTRAL"}, {"currency_code", "EGP"},
                {"official_printed_price", "55.0000"}};
    }
    static Json centralUnit(const std::string& id, const std::string& code, const std::string& factor, bool base) {
        return {{"id", id}, {"product_id", kCentralProduct}, {"pharmacy_product_id", nullptr},
                {"local_pharmacy_id", nullptr}, {"catalog_scope", "CENTRAL"}, {"is_sellable", true},
                {"unit_code", code}, {"base_unit_factor", factor}, {"display_name", code}, {"is_base_unit", base}};
    }
    // Neither the batch nor the price is checked here, so a test can build a stock whose batch
    // does not exist or whose price is invalid.
    static Json stock(const std::string& id, const std::string& batch, const std::string& price) {
        return {{"id", id}, {"pharmacy_id", sample::kPharmacyId}, {"branch_id", sample::kBranchId},
                {"manufacturing_batch_id", batch}, {"box_selling_price", price}, {"row_version", "4"}};
    }
    // The count does no more than make the application_id distinct; the quantity is the same for
    // all products.
    static Json initialization(const std::string& product, unsigned count) {
        return {{"pharmacy_product_id", product}, {"pharmacy_id", sample::kPharmacyId}, {"branch_id", sample::kBranchId},
                {"application_id", countedId(8, count)}, {"total_opening_quantity", "100.000000"}};
    }
    static Json taxRuleRecord(const std::string& id, const std::string& code, const std::string& rate,
                              const std::string& inclusion, int order) {
        return {{"id", id}, {"code", code}, {"tax_type", "VAT"}, {"rate", rate}, {"inclusion_mode", inclusion},
                {"calculation_order", order}, {"effective_from", "2024-01-01T00:00:00Z"}, {"effective_to", nullptr},
                {"source_reference", nullptr}, {"version", 1}};
    }
    static Json assignment(const std::string& rule, const Json& applicability) {
        return {{"product_id", kCentralProduct}, {"tax_rule_id", rule}, {"applicability_snapshot", applicability}};
    }

    // The first record of the kind whose id is the given one.
    Json& record(const std::string& kind, const std::string& id) {
        // Some kinds, such as tax assignments and opening records, have no id, and at() would
        // throw on them, hence the contains() test first. Ids are compared exactly, letter case
        // included. The reference points into the vector, so adding to that kind may invalidate
        // it.
        for (Json& record : kinds.at(kind)) {
            if (record.contains("id") && record.at("id") == id) return record;
        }
        // Throwing makes a mistyped id fail the test at once, where a silent miss would leave the
        // catalogue unchanged. An unknown kind throws the same type from kinds.at().
        throw std::out_of_range(id);
    }

    SaleCatalogueSnapshot snapshot(std::vector<LotPriceChange> changes = {},
                                   std::map<std::string, std::string> discounts = {}) const {
        SaleCatalogueSnapshot::RecordsByKind texts;
        for (const auto& [kind, records] : kinds) {
            // Records are written out as text, so later edits to kinds do not reach a snapshot
            // already taken. A kind whose vector is empty gets no entry in texts at all.
            for (const Json& record : records) texts[kind].push_back(WireJson::javascript(record));
        }
        return SaleCatalogueSnapshot(MainStoreScope(sample::kPharmacyId, sample::kBranchId, sample::kTerminalId),
                                     sample::kCheckpoint, std::move(texts), localItems, std::move(changes),
                                     std::move(discounts), true);
    }

    // Public so that tests can edit it before snapshot(); operator[] on a new kind adds an empty
    // list to fill.
    std::map<std::string, std::vector<Json>> kinds;
    // Opening records made locally, kept apart from the installed kinds. Their raw member is
    // itself JSON text, so it has to be serialised before it is put in.
    std::vector<Json> localItems;
};

// One named change of the catalogue and what the step under test must give:
// "<failure type>: <message>" or "accepted".
struct CatalogueMutation {
    // Label printed when the case fails; it plays no part in the check.
    const char* fault;
    std::function<void(SaleCatalogueRecords&)> mutate;
    std::string expected;
};

}  // namespace tovera::test
