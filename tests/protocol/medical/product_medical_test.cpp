/*
 * Checks how medical product cards are read, written and refused. Most tests start from the one
 * valid card() and change a copy of it, so a refusal comes from that change and not from the
 * fixture. Two readers are covered: fromJson takes the name from the card and allows a reason,
 * while fromServer takes the name from its second argument, requires a state and refuses a reason
 * key. A card with a reason must carry no medical data, whether it is built directly or read from
 * JSON.
 */
#include "protocol/medical/product_medical.h"

#include <gtest/gtest.h>

#include "protocol/mutation_table.h"
#include "protocol/core/wire_json.h"

namespace tovera {
namespace {

using test::expectRefusals;
using test::formatRefusal;

Json card() {
    return Json::parse(R"({"productId": "AAAAAAAA-0000-4000-8000-000000000001", "nameEn": "Panadol",
        "nameAr": null, "usageType": {"nameEn": "Oral", "nameAr": null},
        "ingredients": [{"nameEn": "Paracetamol", "strengthText": "500 mg", "sideEffectsEn": "Rash"}],
        "effects": [{"nameEn": "Analgesic"}], "descriptionEn": "Pain relief", "descriptionAr": null})");
}

TEST(ProductMedical, DecodesAndWritesBackTheSameCard) {
    const ProductMedical decoded = ProductMedical::fromJson(card());
    EXPECT_EQ(decoded.productId(), "AAAAAAAA-0000-4000-8000-000000000001");  // kept as it came
    EXPECT_EQ(decoded.ingredients()[0].sideEffectsEn(), "Rash");
    EXPECT_EQ(decoded.effects()[0].nameEn(), "Analgesic");
    const Json written = decoded.toJson();
    // A card without a reason leaves the key out instead of writing null.
    EXPECT_FALSE(written.contains("reason"));
    // Reading the written form once more must change nothing; both sides are compared as canonical
    // text.
    EXPECT_EQ(WireJson::canonical(ProductMedical::fromJson(written).toJson()), WireJson::canonical(written));
}

TEST(ProductMedical, CardsWithAReasonCarryNoMedicalData) {
    const ProductMedical notDownloaded("p", "Panadol", "From the catalogue", {.reason = "NOT_DOWNLOADED"});
    EXPECT_EQ(notDownloaded.toJson()["reason"], "NOT_DOWNLOADED");
    EXPECT_TRUE(ProductMedical("p", "Panadol", std::nullopt).effects().empty());
    // One effect beside a reason is enough for the refusal.
    EXPECT_EQ(formatRefusal([] {
                  ProductMedical("p", "Panadol", "x",
                                 {.effects = {AlternativeEffect("Analgesic", std::nullopt)}, .reason = "NOT_DOWNLOADED"});
              }),
              "Product details with a reason have no medical data");
    // A name of spaces counts as missing, in the constructor as well as in fromJson.
    EXPECT_EQ(formatRefusal([] { ProductMedical("p", "   ", std::nullopt); }), "Expected nameEn");
}

TEST(ProductMedical, RefusalsOfTheLanForm) {
    // "LATER" is refused as unknown although the card also holds medical data, so the reason's
    // value is checked before that conflict.
    expectRefusals(card(), ProductMedical::fromJson, {
        {[](Json& c) { c = Json::array(); }, "Expected product details"},
        {[](Json& c) { c["productId"] = "p"; }, "Expected UUID productId"},
        {[](Json& c) { c["nameEn"] = "  "; }, "Expected nameEn"},
        {[](Json& c) { c["usageType"] = 1; }, "Expected usage type"},
        {[](Json& c) { c["ingredients"][0] = 1; }, "Expected ingredient"},
        {[](Json& c) { c["ingredients"][0]["sideEffectsAr"] = 1; }, "Expected nullable string sideEffectsAr"},
        {[](Json& c) { c.erase("effects"); }, "Expected list effects"},
        {[](Json& c) { c["reason"] = "LATER"; }, "Unknown product details reason"},
        {[](Json& c) { c["reason"] = "NOT_DOWNLOADED"; }, "Product details with a reason have no medical data"},
    });
}

TEST(ProductMedical, ServerCardsTakeTheCatalogueName) {
    Json server = card();
    server["state"] = "READY";
    // Differs from the catalogue name, so the next check shows which of the two wins.
    server["nameEn"] = "Server name";
    server["usageType"]["code"] = "ORAL";
    server["ingredients"][0]["printedName"] = "PARACETAMOL";
    EXPECT_EQ(ProductMedical::fromServer(server, "Catalogue name").nameEn(), "Catalogue name");
    expectRefusals(server, [](const Json& s) { ProductMedical::fromServer(s, "Catalogue name"); }, {
        {[](Json& s) { s["reason"] = nullptr; }, "The server sends no details reason"},
        {[](Json& s) { s.erase("state"); }, "Expected string state"},
        {[](Json& s) { s["usageType"]["code"] = 1; }, "Expected nullable string code"},
        {[](Json& s) { s["ingredients"][0]["printedName"] = 1; }, "Expected nullable string printedName"},
    });
    // A blank catalogue name is refused; the server's own name does not step in for it.
    EXPECT_EQ(formatRefusal([&] { ProductMedical::fromServer(server, " "); }), "Expected nameEn");
    EXPECT_STREQ(UnknownMedicalProduct().what(), "This product is not in the catalogue on Main.");
    EXPECT_STREQ(MainNotSelling().what(), "Main is not ready to sell yet.");
}

}  // namespace
}  // namespace tovera
