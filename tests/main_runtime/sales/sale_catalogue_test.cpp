/*
 * Exercises SaleCatalogueSnapshot over the sample records: resolving a stock and a unit into a
 * line, refusing lines, requiring an opening record, and answering lookups of customers,
 * categories, units and rows. Tests edit a SaleCatalogueRecords first and take the snapshot
 * afterwards, because the snapshot holds the text of the records at that time. Refusals are
 * compared as "type: message" strings, with "accepted" when nothing is thrown. Several tests ask
 * the same snapshot twice or in another order, to show that what it remembers from one read does
 * not alter the next answer.
 */
#include "main_runtime/sales/sale_catalogue.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "main_runtime/sales/sale_catalogue_fixture.h"

namespace tovera {
namespace {

using namespace test;

// Covers both ways a stock reaches its product: through the pharmacy's adoption of a central
// product, and directly for an own product.
TEST(SaleCatalogueSnapshot, ResolvesCentralAndOwnLines) {
    SaleCatalogueRecords records;
    const auto snapshot = records.snapshot();

    const SaleCatalogueLine strip = snapshot.line(kCentralStock, kStrip);
    // The line names the pharmacy's adoption, not the central product that the batch and the unit
    // refer to.
    EXPECT_EQ(strip.pharmacyProductId(), kAdoption);
    EXPECT_EQ(strip.checkpointId(), sample::kCheckpoint);
    EXPECT_EQ(strip.scopeKey(), sample::kPharmacyId + "/" + sample::kBranchId + "/" + sample::kTerminalId);
    EXPECT_EQ(strip.saleUnitCode(), "STRIP");
    // The fixture's "10" comes back with six decimals, and the price below with four. That price
    // stays the box's 50.0000 although the line is for a strip.
    EXPECT_EQ(strip.conversionFactor().toWire(), "10.000000");
    EXPECT_EQ(strip.boxSellingPrice()->toWire(), "50.0000");
    EXPECT_EQ(strip.product().at("id"), kAdoption);
    EXPECT_TRUE(strip.initialized());

    const SaleCatalogueLine own = snapshot.line(kOwnStock, kOwnUnit);
    EXPECT_EQ(own.pharmacyProductId(), kOwnProduct);
    EXPECT_EQ(own.unitName(), "Jar");

    // Identifiers look records up in any letter case.
    EXPECT_EQ(snapshot.line(upperAscii(kCentralStock), upperAscii(kBox)).saleUnitCode(), "BOX");
}

// Applies one change at a time to an otherwise valid catalogue and reads the central strip line.
// The unchanged catalogue comes first as a control: if it were refused, the refusals after it
// would say nothing about their own change.
TEST(SaleCatalogueSnapshot, RefusesLinesThatMayNotBeSold) {
    const std::string otherPharmacy = sample::kOther;
    // Zero matches and two matches give the same "Exactly one" message, as the missing unit and
    // the doubled stock show. Ids are looked up in any case, yet the ancestry check compares
    // product ids exactly, so an upper-case product_id is refused. A unit code of spaces alone
    // counts as blank, while " STRIP " is accepted. Factors and prices must be strings, so the
    // number 10 fails even though "10" is valid.
    const std::vector<CatalogueMutation> cases{
        {"the catalogue", [](auto&) {}, "accepted"},
        {"a stock of another branch", [](auto& r) { r.record("inventory.branch_batch_stocks", kCentralStock)["branch_id"] = sample::kOther; },
         "FormatException: Foreign branch stock"},
        {"a stock twice", [](auto& r) { r.kinds["inventory.branch_batch_stocks"].push_back(r.record("inventory.branch_batch_stocks", kCentralStock)); },
         "StateError: Exactly one installed inventory.branch_batch_stocks record required"},
        {"a missing unit", [](auto& r) { r.record("catalog.packaging_units", kStrip)["id"] = countedId(4, 9); },
         "StateError: Exactly one installed catalog.packaging_units record required"},
        {"an inactive central product", [](auto& r) { r.record("catalog.central_products", kCentralProduct)["status"] = "RETIRED"; },
         "StateError: Central product is not active"},
        {"a second adoption", [](auto& r) { Json again = r.record("catalog.pharmacy_products", kAdoption); again["id"] = countedId(2, 9); r.kinds["catalog.pharmacy_products"].push_back(again); },
         "StateError: Exactly one actual adoption required"},
        {"adopted by another pharmacy only", [&](auto& r) { r.record("catalog.pharmacy_products", kAdoption)["pharmacy_id"] = otherPharmacy; },
         "StateError: Exactly one actual adoption required"},
        {"a unit naming the product in another case", [](auto& r) { r.record("catalog.packaging_units", kStrip)["product_id"] = upperAscii(kCentralProduct); },
         "FormatException: Central packaging/batch ancestry differs"},
        {"a unit of a local product", [](auto& r) { r.record("catalog.packaging_units", kStrip)["local_pharmacy_id"] = sample::kPharmacyId; },
         "FormatException: Central packaging/batch ancestry differs"},
        {"an unsellable unit", [](auto& r) { r.record("catalog.packaging_units", kStrip)["is_sellable"] = false; },
         "StateError: Active product and sellable packaging required"},
        {"a blank unit code", [](auto& r) { r.record("catalog.packaging_units", kStrip)["unit_code"] = " "; },
         "FormatException: Packaging unit code required"},
        {"a unit code with spaces around", [](auto& r) { r.record("catalog.packaging_units", kStrip)["unit_code"] = " STRIP "; },
         "accepted"},
        {"a factor of zero", [](auto& r) { r.record("catalog.packaging_units", kStrip)["base_unit_factor"] = "0"; },
         "FormatException: Positive packaging factor required"},
        {"a numeric factor", [](auto& r) { r.record("catalog.packaging_units", kStrip)["base_unit_factor"] = 10; },
         "FormatException: Expected string base_unit_factor"},
        {"a negative box price", [](auto& r) { r.record("inventory.branch_batch_stocks", kCentralStock)["box_selling_price"] = "-1"; },
         "FormatException: Negative branch box price"},
        {"a numeric box price", [](auto& r) { r.record("inventory.branch_batch_stocks", kCentralStock)["box_selling_price"] = 5; },
         "FormatException: Expected nullable string box_selling_price"},
        {"a foreign initialization", [](auto& r) { r.kinds["inventory.item_initializations"][0]["branch_id"] = sample::kOther; },
         "FormatException: Foreign initialization witness"},
        {"a negative opening quantity", [](auto& r) { r.kinds["inventory.item_initializations"][0]["total_opening_quantity"] = "-1"; },
         "FormatException: Invalid original initialization quantity"},
        {"a local initialization of another branch", [](auto& r) { r.localItems.push_back({{"product_id", kAdoption}, {"operation_id", countedId(9, 1)}, {"raw", WireJson::javascript({{"pharmacy_id", sample::kPharmacyId}, {"branch_id", sample::kOther}, {"item", {{"pharmacy_product_id", kAdoption}, {"total_opening_quantity", "1"}}}})}}); },
         "FormatException: Local initialization witness differs"},
    };
    for (const CatalogueMutation& c : cases) {
        SaleCatalogueRecords records;
        c.mutate(records);
        // Taken outside refusalOf, so an exception from building the snapshot would fail the test
        // and not pass for a refusal by line().
        const auto snapshot = records.snapshot();
        EXPECT_EQ(refusalOf([&] { snapshot.line(kCentralStock, kStrip); }), c.expected) << c.fault;
    }
    SaleCatalogueRecords records;
    // Text that is not a UUID is refused for its form, with a different message from the one for
    // an unknown id.
    EXPECT_EQ(refusalOf([&] { records.snapshot().line("stock", kStrip); }), "FormatException: Expected UUID id");
}

// An own product's unit, batch and product record must all belong to this pharmacy. Moving any one
// of the three to another pharmacy breaks the line.
TEST(SaleCatalogueSnapshot, OwnProductsKeepTheirWholeAncestryInThePharmacy) {
    // The product record names its owner in pharmacy_id, the other two in local_pharmacy_id, so
    // the key travels with each case. The message is the same for all three, which is why the kind
    // is printed on failure.
    for (const auto& [kind, id, key] : {std::tuple{"catalog.packaging_units", kOwnUnit, "local_pharmacy_id"},
                                        std::tuple{"catalog.manufacturing_batches", kOwnBatch, "local_pharmacy_id"},
                                        std::tuple{"catalog.pharmacy_products", kOwnProduct, "pharmacy_id"}}) {
        SaleCatalogueRecords records;
        records.record(kind, id)[key] = sample::kOther;
        const auto snapshot = records.snapshot();
        EXPECT_EQ(refusalOf([&] { snapshot.line(kOwnStock, kOwnUnit); }),
                  "FormatException: Local product/batch/packaging ancestry differs")
            << kind;
    }
}

// Resolving a line and being allowed to sell it are separate steps: line() succeeds without an
// opening record and reports initialized() as false, and requireInitialized() is what refuses.
TEST(SaleCatalogueSnapshot, OnlyAnOpeningRecordMakesAnItemSellable) {
    SaleCatalogueRecords records;
    // The first entry is the adoption's, so the own product keeps its opening record.
    records.kinds["inventory.item_initializations"].erase(records.kinds["inventory.item_initializations"].begin());
    {
        const auto snapshot = records.snapshot();
        const SaleCatalogueLine adopted = snapshot.line(kCentralStock, kBox);
        EXPECT_FALSE(adopted.initialized());
        EXPECT_EQ(refusalOf([&] { snapshot.requireInitialized(adopted); }),
                  "StateError: Adoption/raw stock does not initialize an item");
    }
    // A local opening record does the same job as an installed one. Its quantity of "0" is enough,
    // since what counts is that the record exists; the table above shows that a negative installed
    // quantity is refused.
    records.localItems.push_back(
        {{"product_id", kAdoption},
         {"operation_id", countedId(9, 1)},
         {"raw", WireJson::javascript({{"pharmacy_id", sample::kPharmacyId},
                                        {"branch_id", sample::kBranchId},
                                        {"item", {{"pharmacy_product_id", kAdoption}, {"total_opening_quantity", "0"}}}})}});
    // A new snapshot is needed, as the one in the block above was taken before the local item was
    // added.
    const auto snapshot = records.snapshot();
    EXPECT_EQ(refusalOf([&] { snapshot.requireInitialized(snapshot.line(kCentralStock, kBox)); }), "accepted");

    // A line of another checkpoint is a stale view.
    const auto older = SaleCatalogueSnapshot(MainStoreScope(sample::kPharmacyId, sample::kBranchId, sample::kTerminalId),
                                             sample::kRun, {}, {}, {}, {}, true);
    // The line was accepted by its own snapshot just above. The other view covers the same
    // pharmacy, branch and terminal but carries kRun as its checkpoint, so a line must be checked
    // against the view it came from.
    EXPECT_EQ(refusalOf([&] { older.requireInitialized(snapshot.line(kCentralStock, kBox)); }),
              "FormatException: Foreign/stale catalogue view");
}

TEST(SaleCatalogueSnapshot, AFailedReadCachesNothingHalfDone) {
    SaleCatalogueRecords records;
    // The malformed entry is an array where an object is expected, and it stands after the valid
    // records. A read that stored rows as it went would already hold the valid ones when it
    // failed.
    records.kinds["inventory.item_initializations"].push_back(Json::array());
    records.kinds["catalog.pharmacy_products"].push_back(Json::array());
    const auto snapshot = records.snapshot();
    // The second attempt is the real check: with a half-filled cache it could find kAdoption or
    // kOwnProduct and answer, where it must fail as the first did.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(refusalOf([&] { snapshot.initialized(kAdoption); }), "FormatException: Expected direct Full Sync object");
        EXPECT_EQ(refusalOf([&] { snapshot.productNames().englishOf(std::nullopt, kOwnProduct); }),
                  "FormatException: Expected direct Full Sync object");
    }
}

TEST(SaleCatalogueSnapshot, AnswersCustomersCategoriesAndUnits) {
    SaleCatalogueRecords records;
    // Adds one customer of another pharmacy, one blocked customer of this pharmacy, and a stock
    // that refers to a batch not in the catalogue.
    records.kinds["pos.customers"].push_back({{"id", countedId(6, 2)}, {"pharmacy_id", sample::kOther}, {"status", "ACTIVE"}});
    records.kinds["pos.customers"].push_back({{"id", countedId(6, 3)}, {"pharmacy_id", sample::kPharmacyId}, {"status", "BLOCKED"}});
    records.kinds["inventory.branch_batch_stocks"].push_back(SaleCatalogueRecords::stock(countedId(5, 3), countedId(3, 9), "1"));
    const auto snapshot = records.snapshot();

    EXPECT_EQ(snapshot.customer(kCustomer).at("id"), kCustomer);
    // The foreign customer is ACTIVE and the blocked one belongs here, so each fails for a single
    // reason and the messages tell the two checks apart.
    EXPECT_EQ(refusalOf([&] { snapshot.customer(countedId(6, 2)); }), "FormatException: Foreign customer");
    EXPECT_EQ(refusalOf([&] { snapshot.customer(countedId(6, 3)); }), "StateError: Active actual customer required");

    // MEDICINE comes from the central product, because the adoption's own categories are null;
    // COSMETIC is the own product's local_category.
    EXPECT_EQ(snapshot.categoryOfStock(kCentralStock), "MEDICINE");
    EXPECT_EQ(snapshot.categoryOfStock(kOwnStock), "COSMETIC");
    EXPECT_FALSE(snapshot.isMedicineStock(kOwnStock));
    EXPECT_EQ(snapshot.categoryOfStock(countedId(5, 3)), std::nullopt);  // its batch is missing
    // A stock without a known category counts as medicine, so false here means that another
    // category was found.
    EXPECT_TRUE(snapshot.isMedicineStock(countedId(5, 3)));
    EXPECT_EQ(snapshot.unitsOfStock(kCentralStock).size(), 3u);
    EXPECT_EQ(snapshot.unitsOfStock(kOwnStock).size(), 1u);
    // Without its batch the stock leads to no product, and the answer is an empty list, not an
    // exception.
    EXPECT_TRUE(snapshot.unitsOfStock(countedId(5, 3)).empty());

    // No kind is given, so the id alone has to find the record.
    EXPECT_TRUE(snapshot.recordById(upperAscii(kBox)).has_value());
    // Ids in different letter case may be mixed in one request, and an empty request gives an
    // empty result instead of the whole kind.
    EXPECT_EQ(snapshot.recordsById("catalog.packaging_units", {kBox, upperAscii(kTablet)}).size(), 2u);
    EXPECT_TRUE(snapshot.recordsById("catalog.packaging_units", {}).empty());
}

// A line's read answers its stock's category from the records it decodes: the
// answer is the same whether the line was read first, and whether it was sold.
TEST(SaleCatalogueSnapshot, AStockHasOneCategoryWhetherItsLineIsReadFirstOrNot) {
    // One stock and unit, the change made to new records, and the category expected; nullopt means
    // that the stock must have none.
    struct Case {
        const char* name;
        std::string stockId;
        std::string unitId;
        std::function<void(SaleCatalogueRecords&)> change;
        std::optional<std::string> category;
    };
    const auto unchanged = [](SaleCatalogueRecords&) {};
    // The cases fix the order of sources: a product's category goes before its local_category, and
    // an adoption with neither takes those of the central product. With category null and
    // local_category "DEVICE" the answer is DEVICE. The last two cases have lines that are
    // refused, yet their category must still be found.
    const std::vector<Case> cases{
        {"an adoption takes the central product's", kCentralStock, kBox, unchanged, "MEDICINE"},
        {"asked in capitals", upperAscii(kCentralStock), kBox, unchanged, "MEDICINE"},
        {"an own product's local one", kOwnStock, kOwnUnit, unchanged, "COSMETIC"},
        {"an own product's own before its local one", kOwnStock, kOwnUnit,
         [](SaleCatalogueRecords& r) { r.record("catalog.pharmacy_products", kOwnProduct)["category"] = "MEDICINE"; },
         "MEDICINE"},
        {"a central product's local one", kCentralStock, kStrip,
         [](SaleCatalogueRecords& r) {
             Json& central = r.record("catalog.central_products", kCentralProduct);
             central["category"] = nullptr;
             central["local_category"] = "DEVICE";
         },
         "DEVICE"},
        {"none", kCentralStock, kBox,
         [](SaleCatalogueRecords& r) { r.record("catalog.central_products", kCentralProduct).erase("category"); },
         std::nullopt},
        {"a line refused for an inactive product", kCentralStock, kBox,
         [](SaleCatalogueRecords& r) { r.record("catalog.central_products", kCentralProduct)["status"] = "RETIRED"; },
         "MEDICINE"},
        {"a line refused for its unit", kOwnStock, kOwnUnit,
         [](SaleCatalogueRecords& r) { r.record("catalog.packaging_units", kOwnUnit)["is_sellable"] = false; },
         "COSMETIC"},
    };
    for (const Case& c : cases) {
        for (const bool lineFirst : {false, true}) {
            // New records and a new snapshot for both orders, so nothing remembered with the line
            // read can reach the run without it.
            SaleCatalogueRecords records;
            c.change(records);
            const auto snapshot = records.snapshot();
            // The result is dropped on purpose: some of these lines are refused, and refusalOf
            // keeps that from ending the test.
            if (lineFirst) refusalOf([&] { snapshot.line(c.stockId, c.unitId); });
            EXPECT_EQ(snapshot.categoryOfStock(c.stockId), c.category) << c.name << (lineFirst ? ", line first" : "");
            // Asked again on the same snapshot, so the capitals must agree with an answer that has
            // already been given.
            EXPECT_EQ(snapshot.categoryOfStock(upperAscii(c.stockId)), c.category) << c.name;
        }
    }
}

TEST(SaleCatalogueSnapshot, FindsRecordsByTheExactTextOfAMember) {
    SaleCatalogueRecords records;
    // The fixture has no lots, so this creates the kind. Lots 1 and 5 name the central stock, 2
    // names it in capitals, 3 names the own stock and 4 holds a number.
    auto& lots = records.kinds["inventory.inventory_lots"];
    lots.push_back({{"id", countedId(9, 1)}, {"branch_batch_stock_id", kCentralStock}});
    lots.push_back({{"id", countedId(9, 2)}, {"branch_batch_stock_id", upperAscii(kCentralStock)}});
    lots.push_back({{"id", countedId(9, 3)}, {"branch_batch_stock_id", kOwnStock}});
    lots.push_back({{"id", countedId(9, 4)}, {"branch_batch_stock_id", 5}});
    lots.push_back({{"id", countedId(9, 5)}, {"branch_batch_stock_id", kCentralStock}});
    const auto snapshot = records.snapshot();

    const auto idsOf = [&](const std::vector<std::string>& values) {
        std::vector<std::string> ids;
        for (const Json& lot : snapshot.recordsByMember("inventory.inventory_lots", RowMember::stockId, values)) {
            ids.push_back(lot.at("id").get<std::string>());
        }
        return ids;
    };
    // The own stock is asked first and the central one twice, yet the lots come back in record
    // order and once each: 1, 3, 5. Lot 2 is left out because the member is matched by exact text,
    // unlike lookups by id.
    EXPECT_EQ(idsOf({kOwnStock, kCentralStock, kCentralStock}),
              (std::vector<std::string>{countedId(9, 1), countedId(9, 3), countedId(9, 5)}));
    // A member that is not text matches no value, as the stored rows' index finds none.
    EXPECT_TRUE(idsOf({"5"}).empty());
    EXPECT_TRUE(idsOf({}).empty());
}

}  // namespace
}  // namespace tovera
