/*
 * Covers the answer that lists alternatives to an asked product, and the separate answer that says
 * where else those products are in stock. An AlternativesAnswer is decoded, offers its product ids
 * through productIds, and takes stock back through withAlsoAt, which returns a merged answer.
 * alsoAtFromJson decodes the stock map and accepts only products that were asked for. The tests
 * fix exact refusal texts, the order of groups, and where the case of an id matters and where it
 * does not.
 */
#include "protocol/medical/alternatives_answer.h"

#include <gtest/gtest.h>

#include <string>

#include "protocol/mutation_table.h"
#include "protocol/core/wire_json.h"

namespace tovera {
namespace {

using test::expectRefusals;
using test::formatRefusal;

// The first two ids begin with hex letters, so tests can spell the same id in upper case and see
// whether case counts.
constexpr const char* kAsked = "aaaaaaaa-0000-4000-8000-000000000001";
constexpr const char* kOther = "bbbbbbbb-0000-4000-8000-000000000002";
constexpr const char* kStock = "cccccccc-0000-4000-8000-000000000003";
constexpr const char* kUnit = "dddddddd-0000-4000-8000-000000000004";

// alsoAt is left out, which makes decoding start from absent stock. The null nameAr values show
// that the Arabic-named fields may be empty.
Json product(const char* id) {
    return Json{{"productId", id},
                {"nameEn", "Paracetamol 500"},
                {"nameAr", nullptr},
                {"usageType", {{"nameEn", "Oral"}, {"nameAr", nullptr}}},
                {"ingredients", Json::array({{{"nameEn", "Paracetamol"}, {"strengthText", "500 mg"}}})},
                {"effects", Json::array({{{"nameEn", "Analgesic"}, {"nameAr", "x"}}})}};
}

// An alternative is a product object with the stock fields added at the same level, not nested
// under a product key. Quantity and price are decimal text, not JSON numbers.
Json item(const char* id) {
    Json item = product(id);
    item["available"] = "12.5";
    item["unit"] = "Box";
    item["price"] = "20.2500";
    item["storagePlace"] = nullptr;
    item["sell"] = Json::array({{{"branchBatchStockId", kStock}, {"packagingUnitId", kUnit}}});
    return item;
}

// Without a reason an answer needs all three groups in this order, even when a group has no items.
Json answer() {
    return Json{{"asked", product(kAsked)},
                {"groups", Json::array({{{"key", "SAME_INGREDIENTS_SAME_CONCENTRATION"}, {"items", {item(kOther)}}},
                                        {{"key", "SAME_INGREDIENTS_OTHER_CONCENTRATION"}, {"items", Json::array()}},
                                        {{"key", "SAME_EFFECT"}, {"items", Json::array()}}})}};
}

TEST(AlternativesAnswer, DecodesAndWritesBackTheSameAnswer) {
    const AlternativesAnswer decoded = AlternativesAnswer::fromJson(answer());
    const AlternativeItem& first = decoded.groups()[0].items()[0];
    EXPECT_EQ(first.product().productId(), kOther);
    EXPECT_EQ(first.available(), "12.5");
    // The price keeps its trailing zeros, so the decimal text is not normalised to 20.25.
    EXPECT_EQ(first.price(), "20.2500");
    EXPECT_TRUE(first.product().alsoAt().empty());
    EXPECT_EQ(decoded.asked().usageType()->nameEn(), "Oral");

    const Json written = decoded.toJson();
    EXPECT_EQ(written["asked"]["alsoAt"], Json::array());  // absent stock is written as an empty list
    EXPECT_FALSE(written.contains("reason"));
    // The round trip is compared with written and not with answer(), because writing adds the
    // empty alsoAt lists that the input lacks.
    EXPECT_EQ(WireJson::canonical(AlternativesAnswer::fromJson(written).toJson()), WireJson::canonical(written));

    // A null price is valid and is written as an explicit null, not left out.
    Json priceless = answer();
    priceless["groups"][0]["items"][0]["price"] = nullptr;
    EXPECT_TRUE(AlternativesAnswer::fromJson(priceless).toJson()["groups"][0]["items"][0]["price"].is_null());
}

TEST(AlternativesAnswer, RefusalsOfTheAnswer) {
    // Taken from an untouched answer so that the reordering case can put the last group in front.
    const Json sameEffect = answer()["groups"][2];
    // Some rows also fix the order of checks: the SAME_PRICE row leaves two groups, yet the
    // unknown key is reported and not the count. Removing the middle group keeps the rest in
    // order, so there the count is what fails. Seven decimals exceed the scale, twenty whole
    // digits exceed the precision, and exponent form is not decimal text at all.
    expectRefusals(answer(), AlternativesAnswer::fromJson, {
        {[](Json& a) { a = Json::array(); }, "Expected alternatives answer"},
        {[](Json& a) { a.erase("asked"); }, "Expected product"},
        {[](Json& a) { a["asked"]["productId"] = "x"; }, "Expected UUID productId"},
        {[](Json& a) { a["asked"]["nameEn"] = "  "; }, "Expected nameEn"},
        {[](Json& a) { a["asked"]["usageType"] = "Oral"; }, "Expected usage type"},
        {[](Json& a) { a["asked"]["ingredients"][0] = 1; }, "Expected ingredient"},
        {[](Json& a) { a["asked"]["effects"] = nullptr; }, "Expected list effects"},
        {[](Json& a) { a["asked"]["effects"][0] = 1; }, "Expected effect"},
        {[](Json& a) { a["asked"]["alsoAt"] = Json::array({1}); }, "Expected also at"},
        {[](Json& a) { a["asked"]["alsoAt"] = Json::array({{{"available", "1"}, {"branchName", " "}}}); },
         "Expected branchName"},
        {[](Json& a) { a["groups"][0] = 1; }, "Expected group"},
        {[](Json& a) { a["groups"][2]["key"] = "SAME_PRICE"; a["groups"].erase(0); }, "Unknown alternatives group"},
        {[&](Json& a) { a["groups"] = Json::array({sameEffect, a["groups"][0], a["groups"][1]}); },
         "Alternatives groups out of order"},
        {[](Json& a) { a["groups"].erase(1); }, "Expected the three alternatives groups"},
        {[](Json& a) { a["groups"][0]["items"][0] = 1; }, "Expected alternative"},
        {[](Json& a) { a["groups"][0]["items"][0]["available"] = "1.1234567"; }, "Excess decimal scale"},
        {[](Json& a) { a["groups"][0]["items"][0]["available"] = 1; }, "Expected string available"},
        {[](Json& a) { a["groups"][0]["items"][0]["price"] = "1e2"; }, "Expected decimal text"},
        {[](Json& a) { a["groups"][0]["items"][0]["price"] = "12345678901234567890"; }, "Excess decimal precision"},
        {[](Json& a) { a["groups"][0]["items"][0]["unit"] = ""; }, "Expected unit"},
        {[](Json& a) { a["groups"][0]["items"][0]["storagePlace"] = 1; }, "Expected nullable string storagePlace"},
        {[](Json& a) { a["groups"][0]["items"][0]["sell"][0] = 1; }, "Expected sell pair"},
        {[](Json& a) { a["groups"][0]["items"][0]["sell"][0]["packagingUnitId"] = "u"; },
         "Expected UUID packagingUnitId"},
        {[](Json& a) { a["reason"] = "NO_MEDICAL_DATA"; }, "Alternatives with a reason have no groups"},
        {[](Json& a) { a["reason"] = "LATER"; a["groups"] = Json::array(); }, "Unknown alternatives reason"},
        {[](Json& a) { a["reason"] = 1; }, "Expected nullable string reason"},
    });
    // A known reason replaces the groups: with it the list must be empty, whereas without it the
    // same empty list would lack the three groups.
    Json noData = answer();
    noData["reason"] = "NO_MEDICAL_DATA";
    noData["groups"] = Json::array();
    EXPECT_EQ(AlternativesAnswer::fromJson(noData).toJson()["reason"], "NO_MEDICAL_DATA");
}

TEST(AlternativesAnswer, ProductIdsAreExactTextsOnce) {
    // The asked product comes first, then items in group order. The added kAsked and the second
    // kOther are dropped as repeats, but the upper-case spelling stays as its own entry because
    // texts are compared exactly, leaving three ids from five products.
    Json twice = answer();
    twice["groups"][0]["items"].push_back(item(kAsked));
    twice["groups"][2]["items"].push_back(item("BBBBBBBB-0000-4000-8000-000000000002"));
    twice["groups"][2]["items"].push_back(item(kOther));
    EXPECT_EQ(AlternativesAnswer::fromJson(twice).productIds(),
              (std::vector<std::string>{kAsked, kOther, "BBBBBBBB-0000-4000-8000-000000000002"}));
}

TEST(AlternativesAnswer, AlsoAtReplacesEveryProductsStockByIdOfAnyCase) {
    Json stocked = answer();
    // This old stock must disappear in the merge, which shows that withAlsoAt replaces lists and
    // does not append to them.
    stocked["groups"][0]["items"][0]["alsoAt"] = Json::array({{{"branchName", "Old"}, {"available", "1"}}});
    const AlternativesAnswer decoded = AlternativesAnswer::fromJson(stocked);
    // Both keys name the asked product once case is ignored, so they compete for it, and North has
    // to win over South.
    const AlsoAtByProduct stock{{"AAAAAAAA-0000-4000-8000-000000000001", {AlternativeAlsoAt("South", "3")}},
                                {kAsked, {AlternativeAlsoAt("North", "4")}}};  // the later spelling wins
    const AlternativesAnswer merged = decoded.withAlsoAt(stock);
    ASSERT_EQ(merged.asked().alsoAt().size(), 1u);
    EXPECT_EQ(merged.asked().alsoAt()[0].branchName(), "North");
    EXPECT_TRUE(merged.groups()[0].items()[0].product().alsoAt().empty());  // absent from the map: cleared
    // The merge touches alsoAt alone; the item's own quantity stays as decoded.
    EXPECT_EQ(merged.groups()[0].items()[0].available(), "12.5");
    EXPECT_EQ(merged.groups().size(), 3u);

    // A key in upper case alone reaches a product whose id is in lower case.
    const AlternativesAnswer reached =
        decoded.withAlsoAt({{"BBBBBBBB-0000-4000-8000-000000000002", {AlternativeAlsoAt("East", "2")}}});
    ASSERT_EQ(reached.groups()[0].items()[0].product().alsoAt().size(), 1u);
    EXPECT_EQ(reached.groups()[0].items()[0].product().alsoAt()[0].branchName(), "East");
    EXPECT_TRUE(reached.asked().alsoAt().empty());
}

TEST(AlsoAtAnswer, DecodesStockOfAskedProductsOnly) {
    // The second id is asked in upper case and answered in lower case. The match ignores case, and
    // the result carries the answer's spelling.
    const std::vector<std::string> asked{kAsked, "BBBBBBBB-0000-4000-8000-000000000002"};
    const Json valid = Json::parse(std::string(R"({"products": [{"productId": ")") + kOther +
                                   R"(", "alsoAt": [{"branchName": "North", "available": "2.5"}]}]})");
    const AlsoAtByProduct stock = alsoAtFromJson(valid, asked);
    ASSERT_EQ(stock.size(), 1u);
    EXPECT_EQ(stock[0].first, kOther);
    EXPECT_EQ(stock[0].second[0].available(), "2.5");

    // The lambda binds the asked ids, since the function takes two arguments and a decoder for the
    // table takes one.
    expectRefusals(valid, [&](const Json& v) { alsoAtFromJson(v, asked); }, {
        {[](Json& v) { v = 1; }, "Expected also at answer"},
        {[](Json& v) { v["products"] = nullptr; }, "Expected list products"},
        // Every element is an object before any is read.
        {[](Json& v) { v["products"][0]["productId"] = 1; v["products"].push_back(2); }, "Expected product"},
        {[](Json& v) { v["products"][0]["productId"] = 1; }, "Expected string productId"},
        {[](Json& v) { v["products"][0]["productId"] = "x"; }, "Expected UUID productId"},
        {[](Json& v) { v["products"][0]["productId"] = kStock; }, "Also at for a product not asked for"},
        {[](Json& v) {
             // The copy gets the upper-case spelling of the same id, so a repeat has to be found
             // without regard to case. productIds, by contrast, keeps both spellings.
             v["products"].push_back(v["products"][0]);
             v["products"][1]["productId"] = "BBBBBBBB-0000-4000-8000-000000000002";
         },
         "Also at names a product twice"},
        {[](Json& v) { v["products"][0].erase("alsoAt"); }, "Expected list alsoAt"},
        {[](Json& v) { v["products"][0]["alsoAt"][0]["available"] = "two"; }, "Expected decimal text"},
    });
}

TEST(AlternativesFailures, Texts) {
    EXPECT_STREQ(AlternativesOff().what(), "Suggesting alternatives is off for this pharmacy.");
    // EXPECT_THROW also matches derived types, so this holds UnknownAlternativesProduct to being
    // catchable as a ToveraFailure.
    EXPECT_THROW(throw UnknownAlternativesProduct(), ToveraFailure);
}

}  // namespace
}  // namespace tovera
