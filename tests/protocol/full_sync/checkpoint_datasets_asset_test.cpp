/*
 * Holds the shipped checkpoint dataset schemas against the code that relies on them. The asset
 * text is loaded through CheckpointSchemas once and shared by way of shipped(), while the
 * structural tests walk the raw JSON. A scan of the .h and .cpp files under TOVERA_SOURCE_DIR
 * collects quoted dataset names and compares them with the lists kept by hand, so a new name in
 * the sources fails here until it is listed. The last test runs sample rows through validation and
 * record key building.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/core/wire_json.h"
#include "protocol/full_sync/checkpoint_datasets_asset.h"
#include "protocol/full_sync/checkpoint_schemas.h"
#include "protocol/sync/main_store_scope.h"
#include "support/refusal.h"
#include "support/sample_ids.h"

namespace tovera {
namespace {

using test::checkpointDatasetsAsset;
using test::checkpointDatasetsAssetText;
using test::formatRefusal;
using test::kSchemaExemptKinds;
using namespace test::sample;

// The dataset names the code under src/ reads from checkpoint and catalogue
// rows. A name added there must be added here, with a schema or an exemption.
const std::vector<std::string> kDatasetsReadBySource{
    "catalog.central_products",
    "catalog.manufacturing_batches",
    "catalog.packaging_units",
    "catalog.pharmacy_product_identifiers",
    "catalog.pharmacy_product_tax_rules",
    "catalog.pharmacy_products",
    "catalog.product_identifiers",
    "catalog.product_names",
    "catalog.product_tax_rules",
    "catalog.tax_rules",
    "identity.branches",
    "identity.pharmacies",
    "identity.terminals",
    "inventory.batch_recall_lines",
    "inventory.batch_recall_requests",
    "inventory.batch_recalls",
    "inventory.branch_batch_stocks",
    "inventory.branch_day_controls",
    "inventory.branch_day_events",
    "inventory.business_day_openings",
    "inventory.expiry_write_offs",
    "inventory.initialization_applications",
    "inventory.inventory_lots",
    "inventory.item_initializations",
    "inventory.lot_discounts",
    "inventory.purchase_order_lines",
    "inventory.purchase_orders",
    "inventory.purchase_receipt_lines",
    "inventory.purchase_receipts",
    "inventory.retail_directive_intents",
    "inventory.stock_count_allocations",
    "inventory.stock_count_lines",
    "inventory.stock_counts",
    "inventory.stock_transfers",
    "inventory.supplier_return_lines",
    "inventory.supplier_returns",
    "inventory.suppliers",
    "inventory.transfer_allocations",
    "inventory.transfer_lines",
    "inventory.transfer_receipt_lines",
    "inventory.transfer_receipts",
    "pos.branch_payment_policy",
    "pos.customers",
    "pos.order_allocations",
    "pos.order_lines",
    "pos.orders",
    "pos.payments",
    "pos.pos_orders",
    "pos.refunds",
    "pos.return_allocations",
    "pos.return_lines",
    "pos.sale_allocations",
    "pos.sale_returns",
    "sync.incorporated_directive_applications",
    "sync.incorporated_source_effects",
    "sync.main_command_applications",
    "sync.operation_receipts",
};

// Sample rows below that name a pharmacy or branch use these same identifiers, so they belong to
// the scope they are validated against.
const MainStoreScope kScope(kPharmacyId, kBranchId, kTerminalId);

// Loads on the first call and keeps the result for later ones. If loading throws, the static stays
// uninitialised and the next call tries again, so a broken asset fails the tests that use it and
// not the start of the program.
const CheckpointSchemas& shipped() {
    static const CheckpointSchemas schemas = CheckpointSchemas::load(checkpointDatasetsAssetText());
    return schemas;
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Finds out whether a schema exists by asking for the record key of an empty object. An unknown
// dataset raises UnsupportedCheckpointDataset; a known one gets as far as the missing key column
// and raises FormatException, which counts as a yes. Any other exception passes through and fails
// the calling test.
bool hasSchema(const std::string& dataset) {
    try {
        shipped().recordKey(dataset, Json::object());
    } catch (const UnsupportedCheckpointDataset&) {
        return false;
    } catch (const FormatException&) {
        // The dataset exists; the empty record only lacks its key.
    }
    return true;
}

// A dataset name as the code writes it: a domain, a dot and a snake_case table.
bool isDatasetName(std::string_view text) {
    const std::size_t dot = text.find('.');
    // The empty table name has to be refused here, because all_of is true for an empty range and
    // "pos." would otherwise pass.
    if (dot == std::string_view::npos || dot + 1 == text.size()) return false;
    const std::string_view domain = text.substr(0, dot);
    const std::string_view table = text.substr(dot + 1);
    // The list of domains keeps out other dotted literals such as the include "refusal.h", whose
    // parts would pass the letter test. A dataset in a new domain stays invisible to the scan
    // until its domain is added here.
    const bool known = domain == "catalog" || domain == "identity" || domain == "inventory" || domain == "pos" ||
                       domain == "sync" || domain == "credit" || domain == "loyalty";
    // A second dot, a digit or a capital fails here: "pos.orders" passes and "pos.orders.id" does
    // not.
    return known && std::all_of(table.begin(), table.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; });
}

// Every quoted dataset name of a source text, in double or single quotes (SQL
// inside a literal counts too).
std::set<std::string> quotedDatasetNames(const std::string& text) {
    std::set<std::string> names;
    // The search moves on by one character and not past the closing quote, so each quote is tried
    // as an opener. For "SELECT 1 FROM 'pos.orders'" the outer pair is no dataset name, but the
    // inner quote then yields pos.orders. It also means that a lone apostrophe in a comment cannot
    // put the later pairs out of step.
    for (std::size_t open = text.find_first_of("\"'"); open != std::string::npos;
         open = text.find_first_of("\"'", open + 1)) {
        const std::size_t close = text.find(text[open], open + 1);
        // A quote without a partner does not end the scan, since quotes of the other kind may
        // still follow in pairs.
        if (close == std::string::npos) continue;
        const std::string_view inside(text.data() + open + 1, close - open - 1);
        // The view points into text; emplace makes a string of its own, so the returned set does
        // not depend on text staying alive.
        if (isDatasetName(inside)) names.emplace(inside);
    }
    return names;
}

// The quoted dataset names of src/, each with a file that names it.
std::map<std::string, std::string> datasetNamesInSource() {
    std::map<std::string, std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(TOVERA_SOURCE_DIR)) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
        std::ifstream file(entry.path(), std::ios::binary);
        // The extra parentheses round the first iterator keep this from being parsed as a function
        // declaration.
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // emplace leaves an existing entry alone, so the file reported is the first one met, and
        // directory iteration has no fixed order.
        for (const std::string& name : quotedDatasetNames(text)) found.emplace(name, entry.path().string());
    }
    return found;
}

TEST(CheckpointDatasetsAsset, LoadsWithOneSchemaPerDatasetItDefines) {
    EXPECT_EQ(formatRefusal([] { CheckpointSchemas::load(checkpointDatasetsAssetText()); }), "accepted");
    // Adding or removing a schema in the asset has to go together with a change of kDatasetCount.
    EXPECT_EQ(checkpointDatasetsAsset().at("schemas").size(), CheckpointSchemas::kDatasetCount);
}

TEST(CheckpointDatasetsAsset, GivesEveryDatasetTheCodeReadsASchemaOrAnExemption) {
    for (const std::string& dataset : kDatasetsReadBySource) {
        // On two booleans, "not equal" means exactly one is true. A dataset with neither schema
        // nor exemption fails, and so does one with both. For example, pos.orders passes through
        // its schema and catalog.product_names through its exemption.
        EXPECT_NE(hasSchema(dataset), contains(kSchemaExemptKinds, dataset)) << dataset;
    }
    // The other direction: names found in the sources must appear in a list. Names found only
    // among the exempt kinds, such as credit.market_prices, pass as well.
    for (const auto& [name, file] : datasetNamesInSource()) {
        EXPECT_TRUE(contains(kDatasetsReadBySource, name) || contains(kSchemaExemptKinds, name))
            << name << " is read in " << file << " but not listed here";
    }
}

TEST(CheckpointDatasetsAsset, LeavesTheKindsWithReadersOfTheirOwnOut) {
    for (const std::string& kind : kSchemaExemptKinds) {
        EXPECT_FALSE(hasSchema(kind)) << kind;
        // The exception type matters: it shows that the kind itself is unknown, not that the empty
        // row lacks fields.
        EXPECT_THROW(shipped().validate(kind, Json::object(), kScope), UnsupportedCheckpointDataset) << kind;
    }
}

// Refuses empty text, for which all_of alone would be true and std::stoi in isKnownType would
// throw.
bool isDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isKnownType(const std::string& type) {
    static const std::set<std::string> plain{"uuid", "bigint", "integer", "boolean", "jsonb",
                                             "timestamp with time zone", "date", "text"};
    if (plain.contains(type)) return true;
    // numeric(p,s), the scale below the precision.
    constexpr std::string_view kOpen = "numeric(";
    std::string_view inner(type);
    if (!inner.starts_with(kOpen) || !inner.ends_with(")")) return false;
    // Cuts out what stands between the parentheses: "numeric(12,6)" has 13 characters, less 8 for
    // the opening and 1 for the end leaves "12,6". The length cannot go below zero, because text
    // that both starts with "numeric(" and ends with ")" has at least 9 characters.
    inner = inner.substr(kOpen.size(), inner.size() - kOpen.size() - 1);
    const std::size_t comma = inner.find(',');
    if (comma == std::string_view::npos) return false;
    const std::string_view precision = inner.substr(0, comma);
    const std::string_view scale = inner.substr(comma + 1);
    // The digit checks come first so that std::stoi sees only digits; a space or a second comma
    // ends up in the scale and is refused. The scale must be strictly smaller, so numeric(6,6)
    // does not count as known.
    return isDigits(precision) && isDigits(scale) && std::stoi(std::string(scale)) < std::stoi(std::string(precision));
}

// A missing field gives false and does not throw. The flags are tested by presence alone, which
// works because the test below lets a flag appear only with the value true.
bool isRequiredUuid(const Json& fields, const std::string& name) {
    const auto field = fields.find(name);
    return field != fields.end() && field->at("type") == "uuid" && !field->contains("nullable") &&
           !field->contains("legacyOptional");
}

TEST(CheckpointDatasetsAsset, TypesEveryFieldAndKeysByRequiredIdentifiers) {
    // Kept in a local because the loop walks references into it; a temporary would be destroyed
    // before the first pass.
    const Json asset = checkpointDatasetsAsset();
    for (const auto& [dataset, schema] : asset.at("schemas").items()) {
        const Json& fields = schema.at("fields");
        for (const auto& [name, field] : fields.items()) {
            EXPECT_TRUE(isKnownType(field.at("type").get<std::string>())) << dataset << "." << name;
            for (const char* flag : {"nullable", "legacyOptional"}) {
                // A flag is either absent or true. Writing false would break isRequiredUuid, which
                // takes the mere presence of a flag as set.
                EXPECT_TRUE(!field.contains(flag) || field.at(flag) == true) << dataset << "." << name << " " << flag;
            }
        }
        // With an empty key the loop below would check nothing and pass, so this ends the test at
        // once.
        ASSERT_FALSE(schema.at("key").empty()) << dataset;
        for (const Json& key : schema.at("key")) {
            EXPECT_TRUE(isRequiredUuid(fields, key.get<std::string>())) << dataset << " key " << key;
        }
    }
}

TEST(CheckpointDatasetsAsset, CarriesTheFieldsOfTheScopeRules) {
    // Copies the "schemas" part, so it outlives the temporary document it comes from.
    const Json schemas = checkpointDatasetsAsset().at("schemas");
    for (const char* dataset : {"identity.terminals", "inventory.branch_batch_stocks",
                                "inventory.retail_directive_intents", "pos.branch_payment_policy"}) {
        EXPECT_TRUE(isRequiredUuid(schemas.at(dataset).at("fields"), "branch_id")) << dataset;
    }
    // These two datasets are checked for the row's own id in place of a branch_id column.
    for (const char* dataset : {"identity.pharmacies", "identity.branches"}) {
        EXPECT_TRUE(isRequiredUuid(schemas.at(dataset).at("fields"), "id")) << dataset;
    }
}

// Rows of the service as the readers that look them up by record key expect them.
TEST(CheckpointDatasetsAsset, KeysRowsAsTheirReadersLookThemUp) {
    const std::string paymentTerminal = "c0000000-0000-4000-8000-0000000000c2";
    const std::string change = "e0000000-0000-4000-8000-0000000000e1";
    const std::string lot = "90000000-0000-4000-8000-000000000091";
    const std::string stock = "a0000000-0000-4000-8000-0000000000a1";
    const std::string product = "d0000000-0000-4000-8000-0000000000d1";
    const std::string rule = "f0000000-0000-4000-8000-0000000000f1";
    struct Case {
        const char* dataset;
        Json row;
        Json key;
    };
    // In the braces, a list of name and value pairs becomes a JSON object and a list of plain
    // strings an array, so each key is an array even with one column. Its order counts:
    // item_initializations expects application_id before pharmacy_product_id. The null
    // main_terminal_id has to be accepted too.
    const std::vector<Case> cases{
        {"pos.branch_payment_policy",
         {{"pharmacy_id", kPharmacyId}, {"branch_id", kBranchId}, {"enabled", true},
          {"payment_terminal_id", paymentTerminal}, {"applied_change_id", change}, {"effective_version", "3"}},
         {kBranchId}},
        {"identity.terminals",
         {{"id", kTerminalId}, {"pharmacy_id", kPharmacyId}, {"branch_id", kBranchId}, {"name", "Main"},
          {"status", "ACTIVE"}, {"role", "MAIN"}, {"main_terminal_id", nullptr}},
         {kTerminalId}},
        {"sync.incorporated_source_effects",
         {{"id", change}, {"payload_hash", std::string(64, 'a')}, {"payload", {{"quantity", "2.000000"}}}},
         {change}},
        {"inventory.inventory_lots",
         {{"id", lot}, {"branch_batch_stock_id", stock}, {"row_version", "7"},
          {"physical_on_hand_projection", "12.500000"}, {"on_hold_projection", "0.000000"},
          {"quarantine_projection", "1.000000"}, {"effective_expiry_date", "2027-02-28"}, {"expiry_precision", "MONTH"},
          {"original_expiry_value", "2027-02"}, {"received_at", "2026-01-05 09:30:00+02"},
          {"unit_acquisition_cost", "3.2500"}},
         {lot}},
        {"inventory.item_initializations",
         {{"application_id", change}, {"pharmacy_product_id", product}, {"pharmacy_id", kPharmacyId},
          {"branch_id", kBranchId}, {"catalog_scope", "PHARMACY"}, {"total_opening_quantity", "0.000000"}},
         {change, product}},
        {"catalog.product_tax_rules",
         {{"product_id", product}, {"tax_rule_id", rule}, {"applicability_snapshot", Json::object()}},
         {product, rule}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatRefusal([&] { shipped().validate(c.dataset, c.row, kScope); }), "accepted") << c.dataset;
        // The record key is the JSON text of the array of key values, so a two-column key is one
        // string holding both identifiers.
        EXPECT_EQ(shipped().recordKey(c.dataset, c.row), WireJson::javascript(c.key)) << c.dataset;
    }
}

}  // namespace
}  // namespace tovera
