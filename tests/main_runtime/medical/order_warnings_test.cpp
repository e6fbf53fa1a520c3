/*
 * Checks the step that turns the stock ids on an order into interaction warnings. Each test edits
 * an in-memory sale catalogue and the medical tables, then asks for warnings, which resolves
 * stocks to medicines and compares the medicines with each other. The answer has two parts, the
 * warnings and a flag saying that medical data is still needed, and the tests read them separately
 * because an empty list can mean either "nothing found" or "not known yet".
 */
#include "main_runtime/medical/order_warnings.h"

#include <gtest/gtest.h>

#include "main_runtime/medical/medical_advice_fixture.h"

namespace tovera {
namespace {

const std::string kAspirin = test::countedId(0xc, 21);
const std::string kWarfarin = test::countedId(0xc, 22);
const std::string kBrufen = test::countedId(0xc, 23);
const std::string kAspirinStock = test::countedId(0xa, 21);
const std::string kWarfarinStock = test::countedId(0xa, 22);
const std::string kBrufenStock = test::countedId(0xa, 23);
// A second stock for the aspirin above, used to show that warnings compare medicines and not stock
// rows.
const std::string kAspirinStock2 = test::countedId(0xa, 24);

class OrderWarningsTest : public test::MedicalAdviceTest {
protected:
    void SetUp() override {
        MedicalAdviceTest::SetUp();
        addMedicine(kAspirin, "Aspirin", kAspirinStock);
        addMedicine(kWarfarin, "Warfarin", kWarfarinStock);
        addMedicine(kBrufen, "Brufen", kBrufenStock);
        // This stock points at the batch named after the first aspirin stock, so both stock ids
        // lead to the same medicine.
        catalogue_.kinds["inventory.branch_batch_stocks"].push_back(
            test::SaleCatalogueRecords::stock(kAspirinStock2, "batch-" + kAspirinStock, "12.0000"));
        // Brufen holds both ibu and asa. The rule between warf and asa therefore reaches Warfarin
        // with Aspirin and Warfarin with Brufen, while Aspirin and Brufen share asa.
        medical_.usageType("ORAL", "Oral", 1)
            .ingredient("asa", "Acetylsalicylic acid", "أسبرين")
            .ingredient("warf", "Warfarin sodium")
            .ingredient("ibu", "Ibuprofen")
            .product(kAspirin, "ORAL", {}, {{"asa"}})
            .product(kWarfarin, "ORAL", {}, {{"warf"}})
            .product(kBrufen, "ORAL", {}, {{"ibu"}, {"asa"}})
            .interaction("r-1", "warf", "asa", std::nullopt, "AVOID", "HARMFUL", "Bleeding");
    }

    // The snapshot is taken anew on each call, so changes a test makes to catalogue_ beforehand
    // are seen.
    OrderWarnings warnings(const std::vector<std::string>& stocks, bool enabled = true) {
        const SaleCatalogueSnapshot snapshot = catalogue_.snapshot();
        return orderWarnings(transaction_, snapshot, enabled, stocks);
    }
};

std::vector<std::string> namesOf(const std::vector<WarningName>& names) {
    std::vector<std::string> texts;
    for (const WarningName& name : names) texts.push_back(name.nameEn());
    return texts;
}

TEST_F(OrderWarningsTest, EmptyAnswers) {
    medical_.parts({"PRODUCTS"});
    // record() gives a reference into the catalogue, so this edit moves the Brufen stock itself to
    // another branch.
    Json& otherBranch = catalogue_.record("inventory.branch_batch_stocks", kBrufenStock);
    otherBranch["branch_id"] = test::countedId(9, 1);
    // The flag is raised just in the last case, where warnings are on and a medicine of this
    // branch is on the order. One medicine is enough to raise it, although a pair is needed for a
    // warning.
    const std::vector<std::tuple<const char*, std::vector<std::string>, bool, bool>> cases{
        {"switched off", {kAspirinStock, kWarfarinStock}, false, false},
        {"no medicine", {test::kOwnStock}, true, false},
        {"a stock of another branch", {kBrufenStock}, true, false},
        {"one medicine, knowledge incomplete", {kAspirinStock, test::kOwnStock}, true, true},
    };
    for (const auto& [name, stocks, enabled, needed] : cases) {
        const OrderWarnings answer = warnings(stocks, enabled);
        EXPECT_TRUE(answer.warnings.empty()) << name;
        EXPECT_EQ(answer.needMedicalData, needed) << name;
    }
    // Called without arguments, parts() records enough for the knowledge to count as complete, so
    // the same order no longer raises the flag.
    medical_.parts();
    EXPECT_FALSE(warnings({kAspirinStock, test::kOwnStock}).needMedicalData);
    EXPECT_TRUE(warnings({kAspirinStock, kAspirinStock2}).warnings.empty()) << "two stocks of one medicine";
}

TEST_F(OrderWarningsTest, WarningsFollowTheOrderWithIngredientSides) {
    medical_.parts();
    // The first id is given in upper case and must still find its stock.
    const OrderWarnings answer = warnings({test::upperAscii(kWarfarinStock), kAspirinStock, kBrufenStock});
    EXPECT_FALSE(answer.needMedicalData);
    ASSERT_EQ(answer.warnings.size(), 3u);

    // Warfarin stands first on the order, though its id sorts after aspirin's.
    const InteractionWarning& bleeding = answer.warnings[0];
    EXPECT_EQ(bleeding.effectEn(), "Bleeding");
    EXPECT_EQ(bleeding.products(), (std::vector<std::string>{kWarfarin, kAspirin}));
    EXPECT_EQ(namesOf(bleeding.productNames()), (std::vector<std::string>{"Warfarin", "Aspirin"}));
    // The sides run parallel to products(): index 0 belongs to Warfarin and index 1 to Aspirin.
    ASSERT_TRUE(bleeding.productIngredients());
    EXPECT_EQ(namesOf((*bleeding.productIngredients())[0]), std::vector<std::string>{"Warfarin sodium"});
    EXPECT_EQ(namesOf((*bleeding.productIngredients())[1]), std::vector<std::string>{"Acetylsalicylic acid"});

    const InteractionWarning& same = answer.warnings[2];
    EXPECT_EQ(same.kind(), "SAME_INGREDIENT");
    EXPECT_EQ(same.products(), (std::vector<std::string>{kAspirin, kBrufen}));
    // Both sides name the shared ingredient; Brufen's ibuprofen is left out because Aspirin does
    // not contain it.
    for (const std::vector<WarningName>& side : *same.productIngredients()) {
        ASSERT_EQ(side.size(), 1u);
        EXPECT_EQ(side[0].toJson(), WarningName("Acetylsalicylic acid", "أسبرين").toJson());
    }
}

TEST_F(OrderWarningsTest, AMedicineWithoutMedicalRowTakesNoPart) {
    medical_.parts();
    // The stock, the catalogue entry and the rule all stay; only the row linking Warfarin to its
    // ingredient goes, and with it the warning.
    db_.exec("DELETE FROM local_medical_products WHERE product_id='" + kWarfarin + "'");
    EXPECT_TRUE(warnings({kWarfarinStock, kAspirinStock}).warnings.empty());
}

}  // namespace
}  // namespace tovera
