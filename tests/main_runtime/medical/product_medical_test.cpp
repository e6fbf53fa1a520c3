/*
 * Checks the medical card of one product, which is put together from the sale catalogue and the
 * downloaded medical tables. The catalogue decides whether the product exists for this pharmacy
 * and supplies its names first; the medical rows add usage type, ingredients and effects, and fill
 * some gaps. Tests change either source and then ask for the card. They tell apart three outcomes:
 * a full card, a card with names but little else, and an exception for a product that is not
 * known.
 */
#include "main_runtime/medical/product_medical.h"

#include <gtest/gtest.h>

#include "main_runtime/medical/medical_advice_fixture.h"

namespace tovera {
namespace {

class ProductMedicalTest : public test::MedicalAdviceTest {
protected:
    ProductMedical card(const std::string& id) {
        // Taken at call time, so catalogue changes have to be made before card() is called.
        const SaleCatalogueSnapshot snapshot = catalogue_.snapshot();
        return findProductMedical(transaction_, snapshot, id);
    }
    // Replaces the whole list of product names with one row that ties the adoption to its central
    // product.
    void names(const std::string& english, const std::string& arabic) {
        catalogue_.kinds["catalog.product_names"] = {{{"pharmacy_product_id", test::kAdoption},
                                                      {"central_product_id", test::kCentralProduct},
                                                      {"name_en", english},
                                                      {"name_ar", arabic}}};
    }
};

TEST_F(ProductMedicalTest, FullCardFromTheDownloadedKnowledge) {
    names("Calmol Plus", "كالمول");
    catalogue_.record("catalog.central_products", test::kCentralProduct)["description"] = "  For pain  ";
    // The rows mix usable and unusable input: an ingredient with a blank name, one without a row,
    // one listed twice, and an effect listed twice.
    medical_.parts()
        .usageType("ORAL", "  Oral ", 1, "1", " ")
        .ingredient("i-1", " Paracetamol ", "باراسيتامول", {}, "Nausea", " ")
        .ingredient("i-blank", "  ")
        .effect("e-a", "analgesic")
        .effect("e-b", "Bitter")
        .effect("e-c", "Bitter", "مر")
        .product(test::kCentralProduct, "ORAL", {"e-a", "e-c", "e-b", "e-a"},
                 {{"i-1", "500 mg"}, {"i-blank", "1 mg"}, {"i-missing"}, {"i-1", "   "}}, "غير مستخدم", "Medical text",
                 " وصف ");

    // Asked for in upper case; the card carries the id as the catalogue spells it.
    const ProductMedical medical = card(test::upperAscii(test::kCentralProduct));
    EXPECT_EQ(medical.productId(), test::kCentralProduct);
    EXPECT_EQ(medical.nameEn(), "Calmol Plus");
    // The catalogue's Arabic name wins over the one on the medical row.
    EXPECT_EQ(medical.nameAr(), "كالمول");
    // The English text comes from the central product, ahead of "Medical text", and the Arabic one
    // from the medical row. Both are trimmed.
    EXPECT_EQ(medical.descriptionEn(), "For pain");
    EXPECT_EQ(medical.descriptionAr(), "وصف");
    EXPECT_FALSE(medical.reason());
    ASSERT_TRUE(medical.usageType());
    EXPECT_EQ(medical.usageType()->nameEn(), "Oral");
    EXPECT_FALSE(medical.usageType()->nameAr());
    // Of the four entries the blank and the missing one drop out. The two for i-1 both stay, the
    // second without a strength because its text is only spaces.
    ASSERT_EQ(medical.ingredients().size(), 2u);
    EXPECT_EQ(medical.ingredients()[0].nameEn(), "Paracetamol");
    EXPECT_EQ(medical.ingredients()[0].strengthText(), "500 mg");
    EXPECT_EQ(medical.ingredients()[0].sideEffectsEn(), "Nausea");
    EXPECT_FALSE(medical.ingredients()[0].sideEffectsAr());
    EXPECT_FALSE(medical.ingredients()[1].strengthText());
    std::vector<std::string> effects;
    for (const AlternativeEffect& effect : medical.effects()) effects.push_back(effect.nameEn() + "/" + effect.nameAr().value_or("-"));
    // Sorted by name with capitals first, so "Bitter" precedes "analgesic". The two named Bitter
    // come out as e-b then e-c, although the product lists e-c first, and the repeated e-a appears
    // once.
    EXPECT_EQ(effects, (std::vector<std::string>{"Bitter/-", "Bitter/مر", "analgesic/-"}));
}

TEST_F(ProductMedicalTest, NotDownloadedUntilTheFourBasePartsAreHeld) {
    names("Calmol", "كالمول");
    // Six parts are recorded, but USAGE_TYPES is not among them, so the card still counts as not
    // downloaded.
    medical_.parts({"PRODUCTS", "INGREDIENTS", "EFFECTS", "INTERACTIONS", "ENZYME_ROLES", "EFFECT_TAGS"});
    const ProductMedical medical = card(test::kCentralProduct);
    EXPECT_EQ(medical.reason(), "NOT_DOWNLOADED");
    // While the data is incomplete the Arabic name is held back, even though the catalogue has
    // one; the English name is still given.
    EXPECT_FALSE(medical.nameAr());
    EXPECT_EQ(medical.nameEn(), "Calmol");
}

TEST_F(ProductMedicalTest, HeldPartsWithoutTheProductGiveNamesOnly) {
    // There is a medical row for another product only. That is no download problem, so no reason
    // is set and the card simply stays short.
    medical_.parts().product("other", "ORAL", {}, {}).usageType("ORAL", "Oral", 1);
    const ProductMedical medical = card(test::kCentralProduct);
    EXPECT_FALSE(medical.reason());
    EXPECT_EQ(medical.nameEn(), "Calmol");
    EXPECT_FALSE(medical.usageType());
    EXPECT_TRUE(medical.ingredients().empty());
}

TEST_F(ProductMedicalTest, UsageTypeNeedsAMatchWithAnEnglishName) {
    // The code matches, but a usage type without an English name is dropped as a whole. No
    // catalogue name was set here, so the Arabic name comes from the medical row, trimmed.
    medical_.parts().usageType("ORAL", " ", 1).product(test::kCentralProduct, "ORAL", {}, {}, " مسكن ");
    const ProductMedical medical = card(test::kCentralProduct);
    EXPECT_FALSE(medical.usageType());
    EXPECT_EQ(medical.nameAr(), "مسكن");
}

TEST_F(ProductMedicalTest, OwnProductsAndUnknownProducts) {
    // The pharmacy's own product takes its description from local_description, since it has no
    // central product to supply one.
    catalogue_.record("catalog.pharmacy_products", test::kOwnProduct)["local_description"] = " Jar of cream ";
    const ProductMedical own = card(test::upperAscii(test::kOwnProduct));
    EXPECT_EQ(own.productId(), test::kOwnProduct);
    EXPECT_EQ(own.nameEn(), "Own cream");
    EXPECT_EQ(own.descriptionEn(), "Jar of cream");
    EXPECT_TRUE(own.ingredients().empty());

    // Each change alone must make the product unknown: its pharmacy, its scope, a link to a
    // central product, or a name that is blank.
    const std::vector<std::pair<const char*, std::function<void(test::SaleCatalogueRecords&)>>> refused{
        {"another pharmacy", [](auto& c) { c.record("catalog.pharmacy_products", test::kOwnProduct)["pharmacy_id"] = test::countedId(9, 9); }},
        {"central scope", [](auto& c) { c.record("catalog.pharmacy_products", test::kOwnProduct)["catalog_scope"] = "CENTRAL"; }},
        {"a copy", [](auto& c) { c.record("catalog.pharmacy_products", test::kOwnProduct)["product_id"] = test::kCentralProduct; }},
        {"blank name", [](auto& c) { c.record("catalog.pharmacy_products", test::kOwnProduct)["local_name"] = "  "; }},
    };
    for (const auto& [name, change] : refused) {
        // Works on a copy, so the changes do not add up from one case to the next.
        test::SaleCatalogueRecords changed = catalogue_;
        change(changed);
        const SaleCatalogueSnapshot snapshot = changed.snapshot();
        EXPECT_THROW(findProductMedical(transaction_, snapshot, test::kOwnProduct), UnknownMedicalProduct) << name;
    }
    // A central product with no usable name is refused in the same way as an own product.
    catalogue_.record("catalog.central_products", test::kCentralProduct)["canonical_name"] = " ";
    EXPECT_THROW(card(test::kCentralProduct), UnknownMedicalProduct);
}

}  // namespace
}  // namespace tovera
