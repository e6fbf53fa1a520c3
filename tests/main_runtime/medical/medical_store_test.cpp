/*
 * Checks how the store reads downloaded medical rows back from the local SQL tables: their order,
 * the rows it leaves out and how it narrows a query. The fixture writes rows through the same
 * database connection the store reads from, all inside one transaction that is rolled back after
 * each test. A typical test adds rows with the chained fixture calls, reads them through the
 * store, and compares the keys in the order they came back. Other cases overwrite a column with
 * raw SQL to see how the store takes a value it cannot parse.
 */
#include "main_runtime/medical/medical_store.h"

#include <gtest/gtest.h>

#include "main_runtime/medical/medical_fixture.h"
#include "main_runtime/migrated_database.h"
#include "main_runtime/storage/main_storage.h"

namespace tovera {
namespace {

// The members are constructed before SetUp runs, so the StorageTransaction exists before BEGIN is
// sent. It is handed the connection, and the test itself issues the SQL that starts and ends the
// transaction.
class MedicalStoreTest : public test::MigratedDatabaseTest {
protected:
    void SetUp() override {
        MigratedDatabaseTest::SetUp();
        db_.exec("BEGIN");
    }
    void TearDown() override {
        // The rollback comes first, while the connection is still there; then the transaction
        // object is expired, and last the base class takes the database down.
        db_.exec("ROLLBACK");
        transaction_.expire();
        MigratedDatabaseTest::TearDown();
    }

    test::MedicalFixture fixture_{db_};
    StorageTransaction transaction_{db_};
    // Declared after transaction_ because members are initialised in declaration order and the
    // store is built from it.
    MedicalStore store_{transaction_};
};

// Keeps the order of the rows, so a comparison with its result checks order as well as content.
template <typename Row>
std::vector<std::string> keysOf(const MedicalRowsById<Row>& rows) {
    std::vector<std::string> keys;
    for (const auto& [key, row] : rows) keys.push_back(key);
    return keys;
}

TEST_F(MedicalStoreTest, ReadsByIdInAskedOrderLeavingOutMissingAndBrokenRows) {
    fixture_.effect("e-1", "One").effect("e-2", "Two").ingredient("i-1", "Ibu", "ايبو", {"e-1"});
    fixture_.product("p-1", "ORAL", {"e-1"}, {{"i-1", "200 mg", "200MG"}}, "بروفين");
    fixture_.product("p-broken", "ORAL", {}, {});
    // The fixture writes well-formed JSON, so the broken value has to be put in afterwards with
    // SQL. The row is then expected to be skipped, both by id and by usage type, without failing
    // the whole read.
    db_.exec("UPDATE local_medical_products SET effect_ids='not json' WHERE product_id='p-broken'");

    // The repeated e-2 comes back once, at its first place, and e-missing leaves no gap.
    EXPECT_EQ(keysOf(store_.effects({"e-2", "e-missing", "e-1", "e-2"})), (std::vector<std::string>{"e-2", "e-1"}));
    EXPECT_TRUE(store_.effects({}).empty());
    // Ids are compared with case at this level: E-1 does not find e-1.
    EXPECT_TRUE(store_.effects({"E-1"}).empty());
    EXPECT_EQ(keysOf(store_.products({"p-broken", "p-1"})), std::vector<std::string>{"p-1"});
    const std::optional<MedicalProduct> product = store_.product("p-1");
    ASSERT_TRUE(product);
    EXPECT_EQ(product->nameAr(), "بروفين");
    ASSERT_EQ(product->ingredients().size(), 1u);
    EXPECT_EQ(product->ingredients()[0].concentrationKey(), "200MG");
    EXPECT_EQ(store_.ingredients({"i-1"}).at(0).second.effectIds(), std::vector<std::string>{"e-1"});
    EXPECT_EQ(keysOf(store_.productsOfUsageType("ORAL")), std::vector<std::string>{"p-1"});
}

TEST_F(MedicalStoreTest, ProductsSharingAnIngredientOrAnEffectStayInTheirUsageType) {
    fixture_.product("p-1", "ORAL", {}, {{"i-1"}})
        .product("p-2", "TOPICAL", {"e-1"}, {{"i-1"}})
        .product("p-3", "ORAL", {"e-1"}, {{"i-2"}})
        .product("p-4", "ORAL", {"e-2"}, {{"i-2"}})
        .product("p-5", "ORAL", {"e-1"}, {{"i-1"}, {"i-3"}});
    // p-1 matches by i-1, p-3 by e-1, and p-5 by both ingredients and the effect yet appears once.
    // p-4 shares nothing, and p-2 matches but is TOPICAL.
    EXPECT_EQ(keysOf(store_.productsSharing("ORAL", {"i-1", "i-3"}, {"e-1"})),
              (std::vector<std::string>{"p-1", "p-3", "p-5"}));
    EXPECT_EQ(keysOf(store_.productsSharing("TOPICAL", {"i-2"}, {"e-1"})), std::vector<std::string>{"p-2"});
    EXPECT_TRUE(store_.productsSharing("ORAL", {"i-9"}, {}).empty());
}

TEST_F(MedicalStoreTest, ReadsMoreIdsThanOneStatementTakes) {
    std::vector<std::string> ids;
    for (int at = 0; at < 1203; ++at) {
        ids.push_back("e-" + std::to_string(at));
        fixture_.effect(ids.back(), "Effect");
    }
    // Reversed so that the asked order differs from the order of insertion; a read split into
    // several statements must still join its pieces in the asked order.
    std::reverse(ids.begin(), ids.end());
    EXPECT_EQ(keysOf(store_.effects(ids)), ids);
}

TEST_F(MedicalStoreTest, UsageTypesInPositionOrderWithSystemicDefault) {
    // EYE and TOPICAL share position 2, and EYE is expected first although it was added last. Only
    // the explicit "0" makes a type non-systemic; a null or omitted value counts as systemic.
    fixture_.usageType("TOPICAL", "Topical", 2, "0").usageType("ORAL", "Oral", 1, std::nullopt).usageType("EYE", "Eye", 2);
    std::vector<std::string> codes;
    std::vector<bool> systemic;
    for (const MedicalUsageType& type : store_.usageTypes()) {
        codes.push_back(type.code());
        systemic.push_back(type.systemic());
    }
    EXPECT_EQ(codes, (std::vector<std::string>{"ORAL", "EYE", "TOPICAL"}));
    EXPECT_EQ(systemic, (std::vector<bool>{true, true, false}));
}

TEST_F(MedicalStoreTest, HoldsAndStatusFollowTheRecordedParts) {
    EXPECT_FALSE(store_.holds());
    EXPECT_FALSE(store_.status());
    fixture_.parts({"PRODUCTS", "INGREDIENTS", "EFFECTS", "INTERACTIONS"}, "2024-03-01T10:00:00.000000Z");
    // Four parts are recorded but USAGE_TYPES is absent, so holds() stays false while status()
    // already has an answer.
    EXPECT_FALSE(store_.holds());
    ASSERT_TRUE(store_.status());
    EXPECT_EQ(store_.status()->products, 0);
    // The second call adds to the recorded parts, which makes five, and status() then reports the
    // later of the two times.
    fixture_.parts({"USAGE_TYPES"}, "2024-03-02T08:00:00.000000Z").product("p-1", std::nullopt, {}, {});
    EXPECT_TRUE(store_.holds());
    EXPECT_EQ(store_.status()->downloadedAt, "2024-03-02T08:00:00.000000Z");
    EXPECT_EQ(store_.status()->products, 1);
    EXPECT_EQ(store_.partVersions().size(), 5u);
    // A download time that cannot be parsed makes the whole status empty.
    db_.exec("UPDATE local_medical_parts SET downloaded_at='yesterday'");
    EXPECT_FALSE(store_.status());
}

TEST_F(MedicalStoreTest, KnowledgeNarrowsRulesToTheIngredientsAndEffects) {
    // With i-1, i-2 and e-1 asked for, r-1 and r-2 fit. r-3 and r-4 each need i-9, one as the
    // other ingredient and one as the subject, so both drop out.
    fixture_.interaction("r-1", "i-1", "i-2", std::nullopt, "AVOID", "HARMFUL", "pair")
        .interaction("r-2", "i-1", std::nullopt, "e-1", "CAUTION", "OTHER", "to effect")
        .interaction("r-3", "i-1", "i-9", std::nullopt, "WATCH", "OTHER", "other ingredient")
        .interaction("r-4", "i-9", "i-1", std::nullopt, "WATCH", "OTHER", "other subject")
        .enzymeRole("i-2", "CYP3A", "SUBSTRATE")
        .enzymeRole("i-9", "CYP3A", "INHIBITOR")
        .tagRule("A", "B", "ADDITIVE", "CAUTION", "tags");

    const auto effectsOf = [](const InteractionKnowledge& knowledge) {
        std::vector<std::string> texts;
        for (const InteractionRule& rule : knowledge.interactions) texts.push_back(rule.effectEn);
        return texts;
    };
    // i-1 is passed twice to show that a repeated id does not repeat its rules.
    const InteractionKnowledge both = store_.knowledge({"e-1"}, {"i-1", "i-2", "i-1"});
    EXPECT_EQ(effectsOf(both), (std::vector<std::string>{"pair", "to effect"}));
    ASSERT_EQ(both.enzymeRoles.size(), 1u);
    EXPECT_EQ(both.enzymeRoles[0].ingredientId, "i-2");
    EXPECT_TRUE(both.tagRules.empty()) << "no ingredient has a tag";

    // Without e-1 the rule r-2 has no target left, so just the pair remains.
    EXPECT_EQ(effectsOf(store_.knowledge({}, {"i-1", "i-2"})), std::vector<std::string>{"pair"});
    // An effect alone brings nothing back: the ingredients are what the rules start from.
    const InteractionKnowledge none = store_.knowledge({"e-1"}, {});
    EXPECT_TRUE(none.interactions.empty() && none.enzymeRoles.empty() && none.effectTags.empty() &&
                none.tagRules.empty());

    // One tagged ingredient is enough to bring in the A/B rule, even though nothing here carries
    // B.
    fixture_.tag("i-2", "A");
    const InteractionKnowledge tagged = store_.knowledge({}, {"i-2"});
    ASSERT_EQ(tagged.effectTags.size(), 1u);
    ASSERT_EQ(tagged.tagRules.size(), 1u);
    EXPECT_EQ(tagged.tagRules[0].textEn, "tags");
}

}  // namespace
}  // namespace tovera
