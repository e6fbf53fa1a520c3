/*
 * Builds catalogues from in-memory dataset rows and checks the ways they are read: by id, by
 * normalised name and by search. The first test joins all datasets in one mixed set of rows, where
 * most products stand for one join rule or one reason to be left out. The other two use only
 * products of the pharmacy's own, so the name rules are seen apart from the joins. Expected id
 * lists follow the order in which the rows were added, so moving a row can change a result.
 */
#include "main_runtime/counts/starting_stock_catalogue.h"

#include <gtest/gtest.h>

#include "main_runtime/counts/starting_stock_fixture.h"

namespace tovera {
namespace {

std::vector<std::string> idsOf(const std::vector<StartingStockProduct>& products) {
    std::vector<std::string> ids;
    for (const StartingStockProduct& product : products) ids.push_back(product.id);
    return ids;
}

// The local name and code are derived from the id, so p-1 gets "local p-1" and "L-p-1". A null
// productId leaves the product without a central link.
Json pharmacyProduct(const char* id, Json productId, const char* status = "ACTIVE",
                     const char* pharmacy = kStockPharmacy) {
    return {{"id", id},          {"pharmacy_id", pharmacy}, {"status", status},
            {"product_id", productId}, {"local_name", std::string("local ") + id}, {"local_code", "L-" + std::string(id)}};
}

// The two owner ids are separate so that a unit can name a central product, a pharmacy product or
// both. The factor is Json because the rows give it both as a number and as text.
Json unit(Json productId, Json pharmacyProductId, const char* code, bool base, Json factor) {
    return {{"product_id", std::move(productId)}, {"pharmacy_product_id", std::move(pharmacyProductId)},
            {"unit_code", code}, {"is_base_unit", base}, {"base_unit_factor", std::move(factor)}};
}

// Four products are there to be dropped: p-3 is inactive, p-4 belongs to another pharmacy, p-5
// points at c-missing, which has no row, and p-7 gets two no-batch batches through c-7.
CatalogueRows linkedAndOwnProducts() {
    CatalogueRows rows;
    rows.add("catalog.central_products", {{"id", "c-1"}, {"canonical_name", "Panadol Extra"}, {"has_expiry", true}})
        .add("catalog.central_products", {{"id", "c-6"}, {"canonical_name", "Two Boxes"}})
        .add("catalog.central_products", {{"id", "c-7"}, {"canonical_name", "Two No-Batch Batches"}})
        .add("catalog.pharmacy_products", pharmacyProduct("p-1", "c-1"))
        .add("catalog.pharmacy_products", pharmacyProduct("p-3", nullptr, "INACTIVE"))
        .add("catalog.pharmacy_products", pharmacyProduct("p-4", nullptr, "ACTIVE", "pharmacy-other"))
        .add("catalog.pharmacy_products", pharmacyProduct("p-5", "c-missing"))
        .add("catalog.pharmacy_products", pharmacyProduct("p-6", "c-6"))
        .add("catalog.pharmacy_products", pharmacyProduct("p-7", "c-7"))
        .ownProduct("p-2", "Cotton Roll", false, false)
        .add("catalog.packaging_units", unit("c-1", nullptr, "BOX", false, 12))
        .add("catalog.packaging_units", unit("c-1", nullptr, "TAB", true, "1"))
        // Filed under the central product but naming a pharmacy product too: still the central one's.
        .add("catalog.packaging_units", unit("c-6", "p-6", "BOX", false, "10"))
        .add("catalog.packaging_units", unit("c-6", nullptr, "BOX", false, "20"))
        .add("catalog.product_identifiers", {{"product_id", "c-1"}, {"identifier_value", "6221000000017"}})
        .add("catalog.pharmacy_product_identifiers",
             {{"pharmacy_id", kStockPharmacy}, {"pharmacy_product_id", "p-1"}, {"identifier_value", "INHOUSE-1"}})
        .add("catalog.manufacturing_batches", {{"id", "b-1"}, {"product_id", "c-1"}, {"batch_number", "B1"}})
        .add("catalog.manufacturing_batches", {{"id", "b-1b"}, {"product_id", "c-1"}, {"batch_number", "B1"}})
        .add("catalog.manufacturing_batches", {{"id", "b-unnumbered"}, {"product_id", "c-1"}, {"batch_number", nullptr}})
        .add("catalog.manufacturing_batches",
             {{"id", "b-none"}, {"product_id", "c-1"}, {"batch_number", "NONE"}, {"no_batch_number", true}})
        .add("catalog.manufacturing_batches", {{"id", "b-7a"}, {"product_id", "c-7"}, {"no_batch_number", true}})
        .add("catalog.manufacturing_batches", {{"id", "b-7b"}, {"product_id", "c-7"}, {"no_batch_number", true}})
        .batch("b-2", "p-2", nullptr, true);
    return rows;
}

TEST(StartingStockCatalogueTest, JoinsTheActiveProductsOfThisPharmacyWithTheirSettingsUnitsCodesAndBatches) {
    const StartingStockCatalogue catalogue = linkedAndOwnProducts().catalogue();

    // Inactive, foreign, unlinked-central and ambiguous no-batch products are left out.
    EXPECT_EQ(idsOf(catalogue.products()), (std::vector<std::string>{"p-1", "p-6", "p-2"}));

    // An id that is not in the catalogue gives a null pointer, as the last check shows for p-3, so
    // this dereference relies on p-1 having been joined.
    const StartingStockProduct& linked = *catalogue.byId("p-1");
    EXPECT_EQ(linked.name, "Panadol Extra");
    EXPECT_EQ(linked.localName, "local p-1");
    EXPECT_EQ(linked.productId, "c-1");
    // Three sources end up in one list, in this order: the pharmacy's own identifier, the central
    // identifier, then local_code.
    EXPECT_EQ(linked.codes, (std::vector<std::string>{"INHOUSE-1", "6221000000017", "L-p-1"}));
    // The factor was the number 12 in the row and comes back as text with six decimals.
    EXPECT_EQ(linked.boxSize, "12.000000");
    // Taken from the unit flagged as base, although BOX was added first.
    EXPECT_EQ(linked.unitCode, "TAB");
    EXPECT_TRUE(linked.hasBatchNumbers);
    EXPECT_EQ(linked.noBatchId, "b-none");
    // The later batch of a shared number wins; unnumbered and no-batch batches are not listed.
    EXPECT_EQ(linked.batches, (std::map<std::string, std::string>{{"B1", "b-1b"}}));

    const StartingStockProduct& twoBoxes = *catalogue.byId("p-6");
    // Both c-6 units count for this product, so BOX has the factors 10 and 20 and neither is
    // picked. Neither unit is a base unit, which leaves the unit code empty too.
    EXPECT_EQ(twoBoxes.boxSize, std::nullopt);
    EXPECT_EQ(twoBoxes.unitCode, std::nullopt);

    // Name and flags come from the local_ fields here, and the no-batch batch is found through
    // pharmacy_product_id, as product_id is null.
    const StartingStockProduct& own = *catalogue.byId("p-2");
    EXPECT_EQ(own.name, "Cotton Roll");
    EXPECT_FALSE(own.hasBatchNumbers);
    EXPECT_FALSE(own.hasExpiry);
    EXPECT_EQ(own.noBatchId, "b-2");
    EXPECT_TRUE(own.batches.empty());
    EXPECT_EQ(catalogue.byId("p-3"), nullptr);
}

TEST(StartingStockCatalogueTest, NamedMatchesNormalisedNamesAndNothingForTwoBlanks) {
    CatalogueRows rows;
    // The double space and the capital C do not keep the first two apart, so one lookup can return
    // more than one product.
    rows.ownProduct("p-a", "Cotton  Roll", false, false)
        .ownProduct("p-b", "cotton roll", false, false)
        .ownProduct("p-c", "Gauze", false, false);
    const StartingStockCatalogue catalogue = rows.catalogue();

    struct Case {
        std::string productName;
        std::string localName;
        std::vector<std::string> found;
    };
    // One non-blank name is enough in either position. Gauze with Cotton Roll finds nothing,
    // because no product fits both.
    for (const Case& c : std::vector<Case>{
             {"  COTTON \t roll ", "", {"p-a", "p-b"}},
             {"", "gauze", {"p-c"}},
             {"Gauze", "Cotton Roll", {}},
             {"  ", "\t", {}},
         }) {
        EXPECT_EQ(idsOf(catalogue.named(c.productName, c.localName)), c.found) << c.productName << "/" << c.localName;
    }
}

TEST(StartingStockCatalogueTest, SearchGivesTheFirstTenByNameOrCode) {
    CatalogueRows rows;
    for (int at = 1; at <= 25; ++at) rows.ownProduct("p-" + std::to_string(at), "Vitamin " + std::to_string(at), false, false);
    rows.add("catalog.pharmacy_product_identifiers",
             {{"pharmacy_id", kStockPharmacy}, {"pharmacy_product_id", "p-25"}, {"identifier_value", "ABC-998"}});
    const StartingStockCatalogue catalogue = rows.catalogue();

    const auto vitamins = catalogue.search(" VITAMIN ");
    ASSERT_EQ(vitamins.size(), 10u);
    // The ten results keep the order of adding. Sorted as text, p-10 would come second instead of
    // last.
    EXPECT_EQ(vitamins.front().id, "p-1");
    EXPECT_EQ(vitamins.back().id, "p-10");
    // Part of a code is enough and case is ignored: abc-99 finds ABC-998.
    EXPECT_EQ(idsOf(catalogue.search("abc-99")), (std::vector<std::string>{"p-25"}));
    EXPECT_TRUE(catalogue.search("  ").empty());
}

}  // namespace
}  // namespace tovera
