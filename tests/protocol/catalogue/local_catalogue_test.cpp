/*
 * Checks the products, packaging units and batches that a pharmacy keeps in its own catalogue,
 * apart from the central one. Requests are checked before they are turned into JSON, and answers
 * must belong to the expected pharmacy, and for packaging and batches also to the expected
 * product. The answer fixtures are valid as they stand; a table of mutations then breaks one at a
 * time and compares the message. The last test compares the stock settings of two products, where
 * a setting that is not given counts as true.
 */
#include "protocol/catalogue/local_catalogue.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/refusal.h"

namespace tovera {
namespace {

using test::formatRefusal;

// Answers are matched against these ids as exact text, so an upper-case spelling of the same UUID
// is refused as foreign.
const std::string kPharmacy = "aaaaaaaa-2222-4222-8222-222222222222";
const std::string kProduct = "bbbbbbbb-3333-4333-8333-333333333333";

// The name keeps its outer spaces and the description is empty, and both are valid. An empty code,
// by contrast, is refused.
Json productRequest() {
    return {{"local_name", " Balm "}, {"local_category", "SKINCARE"}, {"local_description", ""}, {"local_code", "B-1"}};
}

TEST(LocalCatalogue, ProductRequestKeepsCallerOrderAndValues) {
    const LocalProductRequest request(productRequest());
    // The members keep the order in which the caller gave them, and the values are neither trimmed
    // nor completed.
    EXPECT_EQ(request.rawJson(),
              R"({"local_name":" Balm ","local_category":"SKINCARE","local_description":"","local_code":"B-1"})");
    EXPECT_EQ(request.toJson().dump(), productRequest().dump());
}

TEST(LocalCatalogue, ProductRequestRefusals) {
    // Optional members have different rules. A yes/no flag may be left out but not sent as null,
    // while the Arabic name and the code may be null but not blank or empty. Fractional numbers
    // are refused outright, because decimals have to travel as text.
    const std::vector<test::NamedMutation> cases{
        {"unknown key first",
         [](Json& r) {
             // An unknown member and a blank name together: the message shows that member names
             // are checked before values.
             r["status"] = "ACTIVE";
             r["local_name"] = "  ";
         },
         "Unsupported local catalogue field"},
        {"float value", [](Json& r) { r["local_code"] = 1.5; },
         "Unsafe JSON value; protocol decimals and int64 must be strings"},
        {"name missing", [](Json& r) { r.erase("local_name"); }, "Expected string local_name"},
        {"blank name", [](Json& r) { r["local_name"] = "   "; }, "Empty local_name"},
        {"null expiry flag", [](Json& r) { r["local_has_expiry"] = nullptr; }, "local_has_expiry must be yes or no"},
        {"text batch flag", [](Json& r) { r["local_has_batch_numbers"] = "yes"; },
         "local_has_batch_numbers must be yes or no"},
        {"category missing", [](Json& r) { r.erase("local_category"); }, "Invalid local category"},
        {"category lower case", [](Json& r) { r["local_category"] = "skincare"; }, "Invalid local category"},
        {"manufacturer a number", [](Json& r) { r["local_manufacturer_name"] = 3; },
         "Expected nullable string local_manufacturer_name"},
        {"empty code", [](Json& r) { r["local_code"] = ""; }, "Empty local_code"},
        {"arabic a number", [](Json& r) { r["local_name_ar"] = 1; }, "Expected string local_name_ar"},
        {"blank arabic", [](Json& r) { r["local_name_ar"] = " "; }, "Empty local_name_ar"},
        {"null arabic and code", [](Json& r) { r["local_name_ar"] = r["local_code"] = nullptr; }, "accepted"},
    };
    for (const test::NamedMutation& c : cases) {
        Json request = productRequest();
        c.mutate(request);
        // The braces matter: with parentheses this statement would declare a variable named
        // request and not build a LocalProductRequest from it.
        EXPECT_EQ(formatRefusal([&] { LocalProductRequest{request}; }), c.expected) << c.fault;
    }
}

// product_id is present and null on purpose, because a local product must state that it has no
// central counterpart.
Json productAnswer() {
    return {
        {"id", "cccccccc-1111-4111-8111-111111111111"},
        {"pharmacy_id", kPharmacy},
        {"catalog_scope", "PHARMACY"},
        {"product_id", nullptr},
        {"local_category", "MEDICINE"},
        {"status", "HIDDEN"},
        {"local_name", " Balm "},
        {"local_name_ar", "بلسم"},
        {"local_description", nullptr},
        {"local_has_expiry", true},
    };
}

TEST(LocalCatalogue, ProductAnswer) {
    const LocalProduct product(productAnswer(), kPharmacy);
    EXPECT_EQ(product.id(), "cccccccc-1111-4111-8111-111111111111");
    EXPECT_EQ(product.name(), " Balm ");
    // The argument asks for the Arabic name. Without a usable one nameIn falls back to the main
    // name, as the blank Arabic name below shows.
    EXPECT_EQ(product.nameIn(true), "بلسم");
    EXPECT_EQ(product.nameIn(false), " Balm ");
    EXPECT_FALSE(product.description());
    // toJson gives back the answer as received, with its members in the same order.
    EXPECT_EQ(product.toJson().dump(), productAnswer().dump());

    Json blankArabic = productAnswer();
    blankArabic["local_name_ar"] = "  ";
    blankArabic["local_description"] = "Soft";
    const LocalProduct plain(blankArabic, kPharmacy);
    EXPECT_FALSE(plain.nameAr());
    EXPECT_EQ(plain.nameIn(true), " Balm ");
    EXPECT_EQ(plain.description(), "Soft");
    // A number as Arabic name is read as absent here, although the same value in a request is
    // refused.
    blankArabic["local_name_ar"] = 5;
    EXPECT_FALSE(LocalProduct(blankArabic, kPharmacy).nameAr());

    // Leaving out product_id is refused just like giving one; null alone passes. Scope, category,
    // status and pharmacy share one message, while the id, the name and the description have their
    // own.
    const std::vector<test::NamedMutation> cases{
        {"id not a uuid", [](Json& a) { a["id"] = "x"; }, "Expected UUID id"},
        {"pharmacy in upper case", [](Json& a) { a["pharmacy_id"] = "AAAAAAAA-2222-4222-8222-222222222222"; },
         "Foreign or unsupported local product"},
        {"central scope", [](Json& a) { a["catalog_scope"] = "CENTRAL"; }, "Foreign or unsupported local product"},
        {"product id missing", [](Json& a) { a.erase("product_id"); }, "Foreign or unsupported local product"},
        {"product id given", [](Json& a) { a["product_id"] = kProduct; }, "Foreign or unsupported local product"},
        {"unknown category", [](Json& a) { a["local_category"] = "FOOD"; }, "Foreign or unsupported local product"},
        {"unknown status", [](Json& a) { a["status"] = "UNDER_REVIEW"; }, "Foreign or unsupported local product"},
        {"blank name", [](Json& a) { a["local_name"] = ""; }, "Empty local_name"},
        {"description a list", [](Json& a) { a["local_description"] = Json::array(); },
         "Expected nullable string local_description"},
    };
    for (const test::NamedMutation& c : cases) {
        Json answer = productAnswer();
        c.mutate(answer);
        EXPECT_EQ(formatRefusal([&] { LocalProduct(answer, kPharmacy); }), c.expected) << c.fault;
    }
}

TEST(LocalCatalogue, PackagingRequest) {
    // The factor is written with six decimals, so 1.5 is sent as 1.500000. The unit code keeps its
    // outer spaces.
    EXPECT_EQ(LocalPackagingRequest(" BOX ", "Box of 10", "1.5", false, true).rawJson(),
              R"({"unit_code":" BOX ","display_name":"Box of 10","base_unit_factor":"1.500000",)"
              R"("is_base_unit":false,"is_sellable":true})");
    EXPECT_EQ(LocalPackagingRequest("TAB", "Tablet", "1", true, true).toJson().at("base_unit_factor"), "1.000000");

    struct FactorCase {
        const char* factor;
        bool base;
        const char* message;
    };
    // The form is checked first, then the size, then the value. 1.0000000 equals one but has seven
    // decimals and fails on form. 100000000000000 is well formed but too large. 2 is a fine factor
    // for a box, yet not for a base unit, whose factor must be one.
    const std::vector<FactorCase> cases{
        {"1.0000000", false, "Exact packaging metadata required"},
        {"-1", false, "Exact packaging metadata required"},
        {"1e3", false, "Exact packaging metadata required"},
        {"100000000000000", false, "Excess decimal precision"},
        {"0", false, "Base factor must be one and all factors positive"},
        {"0.000000", false, "Base factor must be one and all factors positive"},
        {"2", true, "Base factor must be one and all factors positive"},
        {"1.000000", true, "accepted"},
    };
    for (const FactorCase& c : cases) {
        EXPECT_EQ(formatRefusal([&] { LocalPackagingRequest("U", "Unit", c.factor, c.base, true); }), c.message)
            << c.factor;
    }
    EXPECT_EQ(formatRefusal([] { LocalPackagingRequest(" ", "Unit", "1", false, true); }),
              "Exact packaging metadata required");
    EXPECT_EQ(formatRefusal([] { LocalPackagingRequest("U", "", "1", false, true); }),
              "Exact packaging metadata required");
}

// product_id is left out here, which packaging allows; a product or batch answer has to carry it
// as null.
Json packagingAnswer() {
    return {
        {"id", "dddddddd-1111-4111-8111-111111111111"},
        {"pharmacy_product_id", kProduct},
        {"local_pharmacy_id", kPharmacy},
        {"catalog_scope", "PHARMACY"},
        {"is_base_unit", false},
        {"is_sellable", true},
        {"unit_code", "BOX"},
        {"display_name", "Box"},
        {"base_unit_factor", "10.000000"},
        {"created_at", "2024-05-01 08:00:00+00"},
    };
}

TEST(LocalCatalogue, PackagingAnswer) {
    // The expected pharmacy and product both come from the caller, and the answer has to repeat
    // the two ids.
    const LocalPackaging packaging(packagingAnswer(), kPharmacy, kProduct);
    EXPECT_EQ(packaging.id(), "dddddddd-1111-4111-8111-111111111111");
    EXPECT_EQ(packaging.toJson().dump(), packagingAnswer().dump());

    // product_id may be missing or null but not filled. The flags have to be real booleans. Making
    // this unit the base unit while its factor stays 10.000000 breaks the same rule that the
    // request applies.
    const std::vector<test::NamedMutation> cases{
        {"product id null", [](Json& a) { a["product_id"] = nullptr; }, "accepted"},
        {"created null", [](Json& a) { a["created_at"] = nullptr; }, "accepted"},
        {"product id given", [](Json& a) { a["product_id"] = kProduct; }, "Foreign or unsupported packaging response"},
        {"other product", [](Json& a) { a["pharmacy_product_id"] = "BBBBBBBB-3333-4333-8333-333333333333"; },
         "Foreign or unsupported packaging response"},
        {"other pharmacy", [](Json& a) { a.erase("local_pharmacy_id"); }, "Foreign or unsupported packaging response"},
        {"central scope", [](Json& a) { a["catalog_scope"] = "CENTRAL"; },
         "Foreign or unsupported packaging response"},
        {"flag as text", [](Json& a) { a["is_sellable"] = "true"; }, "Foreign or unsupported packaging response"},
        {"code a number", [](Json& a) { a["unit_code"] = 1; }, "Expected string unit_code"},
        {"factor a number", [](Json& a) { a["base_unit_factor"] = 10; }, "Expected string base_unit_factor"},
        {"base unit of ten", [](Json& a) { a["is_base_unit"] = true; },
         "Base factor must be one and all factors positive"},
        {"created malformed", [](Json& a) { a["created_at"] = 5; }, "Expected string created_at"},
    };
    for (const test::NamedMutation& c : cases) {
        Json answer = packagingAnswer();
        c.mutate(answer);
        EXPECT_EQ(formatRefusal([&] { LocalPackaging(answer, kPharmacy, kProduct); }), c.expected) << c.fault;
    }
}

// A recalled batch is still a valid answer. The price has three decimals, to show that it is
// brought to four.
Json batchAnswer() {
    return {
        {"id", "eeeeeeee-1111-4111-8111-111111111111"},
        {"batch_number", "L-12"},
        {"local_pharmacy_id", kPharmacy},
        {"pharmacy_product_id", kProduct},
        {"catalog_scope", "PHARMACY"},
        {"product_id", nullptr},
        {"status", "RECALLED"},
        {"official_printed_price", "12.345"},
    };
}

TEST(LocalCatalogue, BatchAnswer) {
    const LocalBatch batch(batchAnswer(), kPharmacy, kProduct);
    EXPECT_EQ(batch.id(), "eeeeeeee-1111-4111-8111-111111111111");
    EXPECT_EQ(batch.batchNumber(), "L-12");
    // The assertion ends the test when there is no price, as the next line would otherwise read an
    // empty optional.
    ASSERT_TRUE(batch.price());
    EXPECT_EQ(batch.price()->toWire(), "12.3450");

    // A batch marked as having no number must leave batch_number out. Its null price is read as no
    // price, not as zero.
    Json noBatch = batchAnswer();
    noBatch["no_batch_number"] = true;
    noBatch.erase("batch_number");
    noBatch["official_printed_price"] = nullptr;
    const LocalBatch unnumbered(noBatch, kPharmacy, kProduct);
    EXPECT_FALSE(unnumbered.batchNumber());
    EXPECT_FALSE(unnumbered.price());

    // An empty batch number passes, but a missing one needs the no_batch_number flag, and the flag
    // together with a number is refused. A fractional number is refused even in a member the batch
    // does not use.
    const std::vector<test::NamedMutation> cases{
        {"empty batch number", [](Json& a) { a["batch_number"] = ""; }, "accepted"},
        {"float anywhere", [](Json& a) { a["extra"] = 0.5; },
         "Unsafe JSON value; protocol decimals and int64 must be strings"},
        {"no batch with a number", [](Json& a) { a["no_batch_number"] = true; },
         "A \"no batch\" batch has no batch number"},
        {"batch number missing", [](Json& a) { a.erase("batch_number"); }, "Expected string batch_number"},
        {"pharmacy not a uuid", [](Json& a) { a["local_pharmacy_id"] = "p"; }, "Expected UUID local_pharmacy_id"},
        {"other pharmacy", [](Json& a) { a["local_pharmacy_id"] = "aaaaaaaa-2222-4222-8222-222222222223"; },
         "Foreign or central manufacturing batch"},
        {"product id missing", [](Json& a) { a.erase("product_id"); }, "Foreign or central manufacturing batch"},
        {"unknown status", [](Json& a) { a["status"] = "HIDDEN"; }, "Foreign or central manufacturing batch"},
        {"price a number", [](Json& a) { a["official_printed_price"] = 12; },
         "Expected string official_printed_price"},
        {"negative price", [](Json& a) { a["official_printed_price"] = "-1"; }, "Invalid exact catalogue price"},
        {"five decimals", [](Json& a) { a["official_printed_price"] = "1.23456"; }, "Invalid exact catalogue price"},
        {"price too big", [](Json& a) { a["official_printed_price"] = "1000000000000000"; },
         "Excess decimal precision"},
    };
    // The answer is built anew for each case, so a member erased by one mutation is back for the
    // next.
    for (const test::NamedMutation& c : cases) {
        Json answer = batchAnswer();
        c.mutate(answer);
        EXPECT_EQ(formatRefusal([&] { LocalBatch(answer, kPharmacy, kProduct); }), c.expected) << c.fault;
    }
}

TEST(LocalCatalogue, SameStockSettings) {
    // Both settings are written out as true, to be compared with objects that leave them out.
    const Json bothTrue = {{"local_has_batch_numbers", true}, {"local_has_expiry", true}};
    // Missing and null both count as true, so an empty object equals this one. Against an explicit
    // false the same empty object differs.
    EXPECT_TRUE(sameStockSettings(Json::object(), bothTrue));
    EXPECT_TRUE(sameStockSettings({{"local_has_expiry", nullptr}}, bothTrue));
    EXPECT_FALSE(sameStockSettings(Json::object(), {{"local_has_expiry", false}}));
    EXPECT_FALSE(sameStockSettings({{"local_has_batch_numbers", false}}, bothTrue));
    // The batch flags agree on false, and the expiry flag is absent on both sides, so it counts as
    // true on both.
    EXPECT_TRUE(sameStockSettings({{"local_has_batch_numbers", false}}, {{"local_has_batch_numbers", false}}));
}

}  // namespace
}  // namespace tovera
