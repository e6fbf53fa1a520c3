/*
 * Covers the JSON form of an interaction warning and of the server's answer to an interaction
 * check. A builder returns one valid warning, and the tests change a part of it and match the
 * exact refusal text. Most malformed fields refuse the whole value, but malformed
 * productIngredients are only dropped. The answer is further checked against the products that
 * were asked about, with ids compared regardless of letter case.
 */
#include "protocol/medical/interaction_warning.h"

#include <gtest/gtest.h>

#include <string>

#include "protocol/mutation_table.h"
#include "protocol/core/wire_json.h"

namespace tovera {
namespace {

using test::expectRefusals;

// Written in lower case; tests spell the same ids in upper case where matching must ignore case.
constexpr const char* kA = "aaaaaaaa-0000-4000-8000-000000000001";
constexpr const char* kB = "bbbbbbbb-0000-4000-8000-000000000002";

Json name(const char* en) { return Json{{"nameEn", en}, {"nameAr", nullptr}}; }

// Entry n of products, productNames and productIngredients describes the same product, so a
// reordering has to move the three together. The null mechanism and the empty effectEn are
// deliberate edge values that must still decode.
Json warning() {
    return Json{{"severity", "AVOID"},
                {"kind", "HARMFUL"},
                {"mechanism", nullptr},
                {"effectEn", ""},
                {"products", {kA, kB}},
                {"productNames", {name("Warfarin"), name("Aspirin")}},
                {"ingredients", {name("warfarin")}},
                {"details", Json::array({{{"severity", "WATCH"}, {"kind", "OTHER"}, {"effectEn", "More"}}})},
                {"productIngredients", {Json::array({name("warfarin")}), Json::array({name("aspirin")})}}};
}

TEST(InteractionWarning, DecodesAndWritesBackTheSameWarning) {
    const InteractionWarning decoded = InteractionWarning::fromJson(warning());
    EXPECT_EQ(decoded.severity(), "AVOID");
    EXPECT_FALSE(decoded.mechanism());
    EXPECT_EQ(decoded.effectEn(), "");
    EXPECT_EQ(decoded.details()[0].kind(), "OTHER");
    ASSERT_TRUE(decoded.productIngredients());
    EXPECT_EQ((*decoded.productIngredients())[1][0].nameEn(), "aspirin");
    const Json written = decoded.toJson();
    // Compares the second writing with the first, not with the input, so keys that writing adds or
    // fills in do not matter as long as the form is then stable.
    EXPECT_EQ(WireJson::canonical(InteractionWarning::fromJson(written).toJson()), WireJson::canonical(written));
    // Without sides the key is left out altogether, not written as null.
    EXPECT_FALSE(decoded.withProductIngredients(std::nullopt).toJson().contains("productIngredients"));
}

// The shapes are one side, three sides, a side that is no list, a name that is no object, a nameEn
// that is no string, and a value that is no list. The rest of the warning still decodes.
TEST(InteractionWarning, MalformedSidesAreDroppedNotRefused) {
    for (const Json& sides : {Json::array({Json::array()}), Json::array({Json::array(), Json::array(), Json::array()}),
                              Json::array({Json::array(), 3}), Json::array({Json::array({1}), Json::array()}),
                              Json::array({Json::array({{{"nameEn", 1}}}), Json::array()}), Json("x")}) {
        Json value = warning();
        value["productIngredients"] = sides;
        EXPECT_FALSE(InteractionWarning::fromJson(value).productIngredients()) << sides.dump();
    }
    const InteractionWarning decoded = InteractionWarning::fromJson(warning());
    // A caller in code gets a refusal where decoding would drop the field: the sides must match
    // the two products in number.
    EXPECT_EQ(test::formatRefusal([&] { decoded.withProductIngredients(WarningSides{{}}); }),
              "Expected one side per product");
    EXPECT_EQ(test::formatRefusal([&] { decoded.withProductIngredients(WarningSides{{}, {}, {}}); }),
              "Expected one side per product");
}

// Null and blank differ: mechanism may be null but not spaces, and severity may not be blank,
// though effectEn may be empty. Three products, or one product name, break the rule that a warning
// names two.
TEST(InteractionWarning, Refusals) {
    expectRefusals(warning(), InteractionWarning::fromJson, {
        {[](Json& w) { w = 1; }, "Expected warning"},
        {[](Json& w) { w["severity"] = " "; }, "Expected severity"},
        {[](Json& w) { w["kind"] = 1; }, "Expected string kind"},
        {[](Json& w) { w["mechanism"] = "  "; }, "Expected mechanism"},
        {[](Json& w) { w["effectEn"] = nullptr; }, "Expected string effectEn"},
        {[](Json& w) { w["adviceAr"] = 1; }, "Expected nullable string adviceAr"},
        {[](Json& w) { w["products"] = Json::array({kA, ""}); }, "Expected product ids"},
        {[](Json& w) { w["products"].push_back(kA); }, "A warning names two products"},
        {[](Json& w) { w["productNames"].erase(1); }, "A warning names two products"},
        {[](Json& w) { w["productNames"][0] = "Warfarin"; }, "Expected name"},
        {[](Json& w) { w["ingredients"] = nullptr; }, "Expected list ingredients"},
        {[](Json& w) { w["details"][0] = 1; }, "Expected warning text"},
    });
    // A null list reads as no warnings, while another non-list value such as an object is refused.
    EXPECT_TRUE(interactionWarningsFromJson(Json(nullptr)).empty());
    EXPECT_EQ(test::formatRefusal([] { interactionWarningsFromJson(Json::object()); }), "Expected warnings");
    EXPECT_EQ(test::formatRefusal([] { interactionWarningsFromJson(Json::array({1})); }), "Expected warning");
}

TEST(InteractionWarning, InOrderOfFollowsTheOrdersProducts) {
    const InteractionWarning decoded = InteractionWarning::fromJson(warning());
    // Product B comes first in the order, in upper case, and the unknown "X" is passed over, so
    // the two products trade places.
    const InteractionWarning swapped = decoded.inOrderOf({"BBBBBBBB-0000-4000-8000-000000000002", "X", kA});
    // The warning keeps its own lower-case spelling of the id and does not take over the order's.
    EXPECT_EQ(swapped.products()[0], kB);
    EXPECT_EQ(swapped.productNames()[0].nameEn(), "Aspirin");
    EXPECT_EQ((*swapped.productIngredients())[0][0].nameEn(), "aspirin");
    // The ingredients belong to the pair and not to one side, so they stay as they were.
    EXPECT_EQ(swapped.ingredients()[0].nameEn(), "warfarin");
    EXPECT_EQ(decoded.inOrderOf({kA, kB}).products()[0], kA);
    EXPECT_EQ(decoded.inOrderOf({kB}).products()[0], kA);  // one product missing: unchanged
}

TEST(InteractionCheckAnswer, ChecksTheAnswerAgainstTheAskedProducts) {
    // The second id is in upper case while the valid answer names it in lower case, so acceptance
    // depends on ignoring case.
    const std::vector<std::string> asked{kA, "BBBBBBBB-0000-4000-8000-000000000002"};
    const Json valid{{"warnings", {warning()}}, {"skipped", Json::array()}, {"checkedAt", "2024-03-01T10:00:00+02:00"}};
    EXPECT_EQ(InteractionCheckAnswer::fromServer(valid, asked).warnings().size(), 1u);
    // The mere presence of advice or cautions refuses the answer, even when null or empty. Naming
    // product A twice in different case fails like naming a stranger, and so does a skipped id
    // repeated in another case. The compact time form is accepted.
    expectRefusals(valid, [&](const Json& v) { InteractionCheckAnswer::fromServer(v, asked); }, {
        {[](Json& v) { v = Json::array(); }, "Expected the interaction check"},
        {[](Json& v) { v["advice"] = nullptr; }, "An interaction check about the patient"},
        {[](Json& v) { v["cautions"] = Json::array(); }, "An interaction check about the patient"},
        {[](Json& v) { v["warnings"] = nullptr; }, "Expected list warnings"},
        {[](Json& v) { v["warnings"][0]["products"][1] = "AAAAAAAA-0000-4000-8000-000000000001"; },
         "A warning names products not asked"},
        {[](Json& v) { v["warnings"][0]["products"][1] = "cccccccc-0000-4000-8000-000000000003"; },
         "A warning names products not asked"},
        {[](Json& v) { v.erase("skipped"); }, "Expected list skipped"},
        {[](Json& v) { v["skipped"] = Json::array({1}); }, "Expected string id"},
        {[](Json& v) { v["skipped"] = Json::array({"x"}); }, "Expected UUID id"},
        {[](Json& v) { v["skipped"] = Json::array({kB, "BBBBBBBB-0000-4000-8000-000000000002"}); },
         "Skipped products not asked"},
        {[](Json& v) { v["skipped"] = Json::array({"cccccccc-0000-4000-8000-000000000003"}); },
         "Skipped products not asked"},
        {[](Json& v) { v["checkedAt"] = 5; }, "Expected string checkedAt"},
        {[](Json& v) { v["checkedAt"] = "now"; }, "Expected the time of the check"},
        {[](Json& v) { v["checkedAt"] = "20240301T1000Z"; }, "accepted"},
    });
    EXPECT_STREQ(InteractionWarningsOff().what(), "Interaction warnings are off for this pharmacy.");
}

}  // namespace
}  // namespace tovera
