/*
 * Checks the catalogue records a transfer relies on: products, packaging units and batches, each
 * read in either the CENTRAL or the PHARMACY scope. The caller passes the scope and the pharmacy,
 * and for units and batches the product as well; a record whose own ids or scope disagree is
 * refused on construction. Once built, a unit also converts a typed quantity to base units with
 * exact decimal arithmetic and refuses results it cannot represent. Each record type has one
 * builder per scope, and the tables alter fresh copies of them.
 */
#include "protocol/transfers/transfer_catalogue.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/refusal.h"

namespace tovera {
namespace {

using test::formatRefusal;

const std::string kPharmacy = "aaaaaaaa-2222-4222-8222-222222222222";
const std::string kProduct = "bbbbbbbb-3333-4333-8333-333333333333";

// The local name is blank on purpose, so the reader has to fall back to the canonical name. The
// null created_at shows that an instant may be empty.
Json centralProduct() {
    return {
        {"id", kProduct},
        {"canonical_name", "Paracetamol 500"},
        {"local_name", "  "},
        {"name_ar", "باراسيتامول"},
        {"status", "UNDER_REVIEW"},
        {"created_at", nullptr},
        {"updated_at", "2024-05-01 08:00:00+00"},
    };
}

// In this scope the central product_id is null and the record names its owning pharmacy. HIDDEN is
// accepted as a status here, while the central scope refuses it.
Json pharmacyProduct() {
    return {
        {"id", kProduct},
        {"pharmacy_id", kPharmacy},
        {"catalog_scope", "PHARMACY"},
        {"product_id", nullptr},
        {"local_category", "OTHER"},
        {"status", "HIDDEN"},
        {"local_name", "House balm"},
        {"name_ar", "بلسم"},
    };
}

TEST(TransferCatalogue, ProductNamesByScope) {
    const TransferCatalogProduct central(centralProduct(), "CENTRAL", kPharmacy);
    EXPECT_EQ(central.kind(), "CENTRAL");
    EXPECT_EQ(central.id(), kProduct);
    EXPECT_EQ(central.name(), "Paracetamol 500");
    EXPECT_EQ(central.centralName(), "Paracetamol 500");
    // The argument true asks for the Arabic name, which comes from name_ar as long as no local
    // Arabic name is given.
    EXPECT_EQ(central.nameIn(true), "باراسيتامول");
    EXPECT_EQ(central.status(), "UNDER_REVIEW");

    // With local names present, they win over the shared ones in both languages, while centralName
    // still returns the canonical name.
    Json renamed = centralProduct();
    renamed["local_name"] = "Panadol";
    renamed["local_name_ar"] = "بانادول";
    const TransferCatalogProduct local(renamed, "CENTRAL", kPharmacy);
    EXPECT_EQ(local.name(), "Panadol");
    EXPECT_EQ(local.centralName(), "Paracetamol 500");
    EXPECT_EQ(local.nameAr(), "بانادول");

    const TransferCatalogProduct own(pharmacyProduct(), "PHARMACY", kPharmacy);
    EXPECT_EQ(own.name(), "House balm");
    EXPECT_EQ(own.centralName(), "House balm");
    // For a pharmacy product name_ar is not taken as the Arabic name although the record holds
    // one. The Arabic request therefore falls back to the local name.
    EXPECT_FALSE(own.nameAr());
    EXPECT_EQ(own.nameIn(true), "House balm");
    EXPECT_EQ(own.status(), "HIDDEN");
    // The record is kept whole, including the name_ar that the accessors pass over.
    EXPECT_EQ(own.toJson().dump(), pharmacyProduct().dump());
}

TEST(TransferCatalogue, ProductRefusals) {
    // A missing canonical name and an empty one get different messages. When it is missing, the
    // required string is absent; when it is empty, the string is there but the blank local name
    // leaves nothing to fall back on.
    const std::vector<test::NamedMutation> central{
        {"id missing", [](Json& p) { p.erase("id"); }, "Expected string id"},
        {"canonical missing", [](Json& p) { p.erase("canonical_name"); }, "Expected string canonical_name"},
        {"no usable name", [](Json& p) { p["canonical_name"] = ""; }, "Product name required"},
        {"hidden", [](Json& p) { p["status"] = "HIDDEN"; }, "Unsupported central product status"},
        {"created a number", [](Json& p) { p["created_at"] = 1; }, "Expected string created_at"},
        {"updated malformed", [](Json& p) { p["updated_at"] = "soon"; }, "Expected zoned protocol instant"},
    };
    for (const test::NamedMutation& c : central) {
        Json product = centralProduct();
        c.mutate(product);
        EXPECT_EQ(formatRefusal([&] { TransferCatalogProduct(product, "CENTRAL", kPharmacy); }), c.expected)
            << c.fault;
    }
    // Differs from the expected pharmacy only in its last digit, so the whole id has to be
    // compared.
    Json foreign = pharmacyProduct();
    foreign["pharmacy_id"] = "aaaaaaaa-2222-4222-8222-222222222223";
    EXPECT_EQ(formatRefusal([&] { TransferCatalogProduct(foreign, "PHARMACY", kPharmacy); }),
              "Foreign or unsupported local product");
    // The scope is matched by exact case, so lower-case text is an unknown scope.
    EXPECT_EQ(formatRefusal([] { TransferCatalogProduct(centralProduct(), "central", kPharmacy); }),
              "Known transfer product scope required");
}

// Flagged as a base unit with a factor of 10, which the central scope accepts. The pharmacy scope
// demands a factor of one from a base unit, as its table below shows.
Json centralUnit() {
    return {
        {"id", "cccccccc-1111-4111-8111-111111111111"},
        {"product_id", kProduct},
        {"pharmacy_product_id", nullptr},
        {"catalog_scope", "CENTRAL"},
        {"display_name", "Box"},
        {"unit_code", "BOX"},
        {"is_base_unit", true},
        {"is_sellable", true},
        {"base_unit_factor", "10.000000"},
    };
}

// Here pharmacy_product_id and local_pharmacy_id carry the identity, and product_id is absent.
// Adding product_id makes the unit foreign, even with the right value.
Json pharmacyUnit() {
    return {
        {"id", "cccccccc-1111-4111-8111-111111111111"},
        {"pharmacy_product_id", kProduct},
        {"local_pharmacy_id", kPharmacy},
        {"catalog_scope", "PHARMACY"},
        {"display_name", "Tube"},
        {"unit_code", "TUBE"},
        {"is_base_unit", false},
        {"is_sellable", true},
        {"base_unit_factor", "0.333333"},
    };
}

TEST(TransferCatalogue, UnitsByScope) {
    const TransferCatalogUnit central(centralUnit(), "CENTRAL", kPharmacy, kProduct);
    EXPECT_EQ(central.name(), "Box");
    EXPECT_EQ(central.code(), "BOX");
    EXPECT_EQ(central.factor().toWire(), "10.000000");
    const TransferCatalogUnit local(pharmacyUnit(), "PHARMACY", kPharmacy, kProduct);
    EXPECT_EQ(local.factor().toWire(), "0.333333");

    // Faults in ownership share one message, and blank or missing labels and flags another. A
    // factor must be above zero and have at most six decimals: 1.0000001 has seven and is refused,
    // not rounded.
    const std::vector<test::NamedMutation> cases{
        {"product id in upper case", [](Json& u) { u["product_id"] = "BBBBBBBB-3333-4333-8333-333333333333"; },
         "Foreign central transfer metadata"},
        {"local pharmacy given", [](Json& u) { u["local_pharmacy_id"] = kPharmacy; }, "Foreign central transfer metadata"},
        {"pharmacy scope", [](Json& u) { u["catalog_scope"] = "PHARMACY"; }, "Foreign central transfer metadata"},
        {"sellable missing", [](Json& u) { u.erase("is_sellable"); }, "Packaging labels/flags required"},
        {"blank name", [](Json& u) { u["display_name"] = " "; }, "Packaging labels/flags required"},
        {"code missing", [](Json& u) { u.erase("unit_code"); }, "Expected string unit_code"},
        {"zero factor", [](Json& u) { u["base_unit_factor"] = "0"; }, "Positive packaging factor required"},
        {"negative factor", [](Json& u) { u["base_unit_factor"] = "-2"; }, "Positive packaging factor required"},
        {"seven decimals", [](Json& u) { u["base_unit_factor"] = "1.0000001"; }, "Excess decimal scale"},
        {"created malformed", [](Json& u) { u["created_at"] = "x"; }, "Expected zoned protocol instant"},
    };
    for (const test::NamedMutation& c : cases) {
        Json unit = centralUnit();
        c.mutate(unit);
        EXPECT_EQ(formatRefusal([&] { TransferCatalogUnit(unit, "CENTRAL", kPharmacy, kProduct); }), c.expected)
            << c.fault;
    }
    const std::vector<test::NamedMutation> local_cases{
        {"central product id", [](Json& u) { u["product_id"] = kProduct; }, "Foreign local transfer metadata"},
        {"other pharmacy", [](Json& u) { u["local_pharmacy_id"] = kProduct; }, "Foreign local transfer metadata"},
        {"base unit of a third", [](Json& u) { u["is_base_unit"] = true; },
         "Base factor must be one and all factors positive"},
    };
    for (const test::NamedMutation& c : local_cases) {
        Json unit = pharmacyUnit();
        c.mutate(unit);
        EXPECT_EQ(formatRefusal([&] { TransferCatalogUnit(unit, "PHARMACY", kPharmacy, kProduct); }), c.expected)
            << c.fault;
    }
    EXPECT_EQ(formatRefusal([] { TransferCatalogUnit(centralUnit(), "OTHER", kPharmacy, kProduct); }),
              "Known transfer catalogue scope required");
}

// The result is typed quantity times factor, and it must be positive, exact to six decimals and
// below 100000000000000. So 2.5 x 10 gives 25, and 3 x 0.333333 gives 0.999999, which is not
// rounded up to 1.
TEST(TransferCatalogue, BaseQuantity) {
    Json third = centralUnit();
    third["base_unit_factor"] = "0.333333";
    Json two = centralUnit();
    two["base_unit_factor"] = "2";
    const TransferCatalogUnit box(centralUnit(), "CENTRAL", kPharmacy, kProduct);
    const TransferCatalogUnit thirds(third, "CENTRAL", kPharmacy, kProduct);
    const TransferCatalogUnit pair(two, "CENTRAL", kPharmacy, kProduct);
    EXPECT_EQ(box.baseQuantity("2.5").toWire(), "25.000000");
    EXPECT_EQ(thirds.baseQuantity("3").toWire(), "0.999999");
    // Close to the upper limit: the doubled value still has fourteen digits before the point, and
    // every decimal is kept.
    EXPECT_EQ(pair.baseQuantity("49999999999999.999999").toWire(), "99999999999999.999998");

    struct QuantityCase {
        // Points at the units declared above, which outlive the table.
        const TransferCatalogUnit* unit;
        const char* typed;
        const char* message;
    };
    // The typed text is checked first, then the product. Signs, exponents, spaces, a seventh
    // decimal or a fifteenth whole digit fail on the text. Zero passes that step and fails on the
    // conversion, as does 0.5 x 0.333333 = 0.1666665, which needs seven decimals. Doubling
    // 50000000000000 gives 100000000000000, the first value beyond the bound, although the typed
    // number itself is well formed.
    const std::vector<QuantityCase> cases{
        {&thirds, "0.5", "Transfer conversion must fit exactly six decimal places"},
        {&box, "0", "Transfer conversion must fit exactly six decimal places"},
        {&box, "-1", "Exact positive quantity6 required"},
        {&box, "1e3", "Exact positive quantity6 required"},
        {&box, "1.0000001", "Exact positive quantity6 required"},
        {&box, "123456789012345", "Exact positive quantity6 required"},
        {&box, " 1", "Exact positive quantity6 required"},
        {&pair, "99999999999999", "Transfer base quantity exceeds backend bounds"},
        {&pair, "50000000000000", "Transfer base quantity exceeds backend bounds"},
    };
    for (const QuantityCase& c : cases) {
        EXPECT_EQ(formatRefusal([&] { c.unit->baseQuantity(c.typed); }), c.message) << c.typed;
    }
}

Json centralBatch() {
    return {
        {"id", "dddddddd-1111-4111-8111-111111111111"},
        {"product_id", kProduct},
        {"catalog_scope", "CENTRAL"},
        {"status", "ACTIVE"},
        {"batch_number", "L-1"},
        {"official_printed_price", "12.5"},
    };
}

// The product_id key is present with null, and for a numbered pharmacy batch that matters: the end
// of the next test drops the key and the batch is refused.
Json pharmacyBatch() {
    return {
        {"id", "dddddddd-1111-4111-8111-111111111111"},
        {"product_id", nullptr},
        {"pharmacy_product_id", kProduct},
        {"local_pharmacy_id", kPharmacy},
        {"catalog_scope", "PHARMACY"},
        {"status", "CLOSED"},
        {"batch_number", "L-2"},
    };
}

TEST(TransferCatalogue, Batches) {
    const TransferCatalogBatch central(centralBatch(), "CENTRAL", kPharmacy, kProduct);
    EXPECT_EQ(central.number(), "L-1");
    EXPECT_FALSE(central.noBatchNumber());
    EXPECT_EQ(central.status(), "ACTIVE");
    const TransferCatalogBatch local(pharmacyBatch(), "PHARMACY", kPharmacy, kProduct);
    EXPECT_EQ(local.number(), "L-2");

    // A batch without a number must say so with the flag and carry no number. In that form it is
    // accepted even with the product_id key left out.
    Json unnumbered = pharmacyBatch();
    unnumbered["no_batch_number"] = true;
    unnumbered["batch_number"] = nullptr;
    unnumbered.erase("product_id");
    const TransferCatalogBatch none(unnumbered, "PHARMACY", kPharmacy, kProduct);
    EXPECT_TRUE(none.noBatchNumber());
    EXPECT_FALSE(none.number());

    // Flag and number have to agree: a number beside a true flag is refused, and so is a blank
    // number without the flag. An absent number fails earlier, as a missing string. The printed
    // price is optional, but when given it must be a string, and 1.23456 has too many decimals.
    const std::vector<test::NamedMutation> cases{
        {"no batch as text", [](Json& b) { b["no_batch_number"] = "yes"; }, "Original batch identity/status required"},
        {"blank number", [](Json& b) { b["batch_number"] = " "; }, "Original batch identity/status required"},
        {"no batch with number", [](Json& b) { b["no_batch_number"] = true; },
         "Original batch identity/status required"},
        {"unknown status", [](Json& b) { b["status"] = "HIDDEN"; }, "Original batch identity/status required"},
        {"number missing", [](Json& b) { b.erase("batch_number"); }, "Expected string batch_number"},
        {"price a number", [](Json& b) { b["official_printed_price"] = 5; }, "Expected string official_printed_price"},
        {"price malformed", [](Json& b) { b["official_printed_price"] = "1.23456"; }, "Excess decimal scale"},
        {"created malformed", [](Json& b) { b["created_at"] = "x"; }, "Expected zoned protocol instant"},
        {"foreign product", [](Json& b) { b["product_id"] = "x"; }, "Foreign central transfer metadata"},
    };
    for (const test::NamedMutation& c : cases) {
        Json batch = centralBatch();
        c.mutate(batch);
        EXPECT_EQ(formatRefusal([&] { TransferCatalogBatch(batch, "CENTRAL", kPharmacy, kProduct); }), c.expected)
            << c.fault;
    }
    // Same omission as in the unnumbered batch above, but this one has a number, so the missing
    // key is refused.
    Json localMissingProductKey = pharmacyBatch();
    localMissingProductKey.erase("product_id");
    EXPECT_EQ(formatRefusal([&] { TransferCatalogBatch(localMissingProductKey, "PHARMACY", kPharmacy, kProduct); }),
              "Foreign or central manufacturing batch");
}

}  // namespace
}  // namespace tovera
