/*
 * Runs checkInteractions on small hand-built products and knowledge and compares the warnings that
 * come back. Builders at the top fill the long aggregates, so a case spells out only what matters
 * to it. The table test flattens a warning to one string and compares the whole list, which makes
 * the order of warnings part of the expectation. The later tests look at what that string leaves
 * out: details, skipped products, merged ingredient names and the Arabic texts.
 */
#include "protocol/medical/interaction_check.h"

#include <gtest/gtest.h>

#include <functional>

namespace tovera {
namespace {

// Leaves the Arabic name empty, so Arabic sentences show the English name unless a test sets
// nameAr afterwards. The effects are ids, matched against the id of a product's CheckClass.
CheckIngredient ingredient(std::string id, std::string name, std::vector<std::string> effects = {}) {
    return CheckIngredient{std::move(id), std::move(name), std::nullopt, std::move(effects)};
}

// Derives the English name from the id, so product "a" appears in messages as "Med a". The id is
// not moved into the first field because the next initializer still reads it, and braces evaluate
// left to right.
CheckProduct product(std::string id, std::vector<CheckIngredient> ingredients, std::vector<CheckClass> effects = {},
                     bool systemic = true) {
    return CheckProduct{id, "Med " + id, std::nullopt, systemic, std::move(ingredients), std::move(effects)};
}

// Builds a rule between two ingredients, with no object effect and no mechanism. The parameters
// take severity before kind while the aggregate holds kind before severity; all are strings, so a
// swapped call would still compile.
InteractionRule pairRule(std::string subject, std::string object, std::string severity, std::string kind,
                         std::string effect) {
    return InteractionRule{std::move(subject), std::move(object), std::nullopt, std::move(kind), std::move(severity),
                           std::nullopt,      std::move(effect), std::nullopt, std::nullopt,    std::nullopt};
}

// The id is what ties this class to ingredients: one built with the effect "e-pain" counts as a
// carrier of it.
const CheckClass kPainRelief{"e-pain", "Pain relief", "مسكن"};

// A set of products and knowledge, and the headlines expected as
// "<first>|<second>|<severity>|<kind>|<mechanism or ->|<effectEn>".
struct CheckCase {
    // Printed when the comparison fails, since the cases share one loop.
    const char* name;
    std::vector<CheckProduct> products;
    InteractionKnowledge knowledge;
    // Compared in order and in full; an empty list means that no warning may appear.
    std::vector<std::string> expected;
};

// Prints "-" for a missing mechanism, so that it differs from one that is present. Only the
// headline is covered: the number and content of the details do not show here, and tests that care
// about them read the warning directly.
std::string headline(const InteractionWarning& warning) {
    return warning.products()[0] + "|" + warning.products()[1] + "|" + warning.severity() + "|" + warning.kind() + "|" +
           warning.mechanism().value_or("-") + "|" + warning.effectEn();
}

// Gives a case only the knowledge it is about, so a finding can come from no other list. Several
// cases repeat an earlier one with a single change, such as one product not being systemic, to
// show which condition decides.
TEST(InteractionCheck, FindsEachSourceUnderItsRules) {
    const CheckIngredient x = ingredient("x", "Xamol");
    const CheckIngredient y = ingredient("y", "Yarin");
    const CheckIngredient pain = ingredient("i-pain", "Painex", {"e-pain"});
    // Here x acts on y: the inhibitor raises the level of the substrate. Strong together with
    // sensitive gives AVOID on this enzyme, while a later test with plain INHIBITOR and SUBSTRATE
    // expects a CAUTION headline.
    const std::vector<EnzymeRole> strongOnCyp3a{{"x", "CYP3A", "INHIBITOR_STRONG"}, {"y", "CYP3A", "SUBSTRATE_SENSITIVE"}};
    // Differs from the list above only in the enzyme, so the drop from AVOID to CAUTION and the
    // change to PK_TRANSPORT come from that alone.
    const std::vector<EnzymeRole> strongOnPgp{{"x", "PGP", "INHIBITOR_STRONG"}, {"y", "PGP", "SUBSTRATE_SENSITIVE"}};
    // The sorting case passes p3, p1, p2 and expects p1|p2 first because it is AVOID, then p1|p3
    // before p2|p3, which are both CAUTION and so fall back to product ids. In the last case the
    // unlisted severity SEVERE ranks below WATCH, so the WATCH rule becomes the headline.
    const std::vector<CheckCase> cases{
        {"same ingredient, even when one product is not systemic",
         {product("a", {x}), product("b", {x}, {}, false)},
         {},
         {"a|b|CAUTION|SAME_INGREDIENT|-|Same active ingredient in both medicines: Xamol (Med a, Med b)."}},
        {"rule stored as (y, x) found for (x, y)",
         {product("a", {x}), product("b", {y})},
         {.interactions = {pairRule("y", "x", "WATCH", "OTHER", "Mild")}},
         {"a|b|WATCH|OTHER|-|Mild"}},
        {"strong inhibitor on a sensitive CYP3A substrate",
         {product("a", {x}), product("b", {y})},
         {.enzymeRoles = strongOnCyp3a},
         {"a|b|AVOID|HARMFUL|PK_METABOLISM|Xamol raises the level of Yarin."}},
        {"the same roles on a transporter",
         {product("a", {x}), product("b", {y})},
         {.enzymeRoles = strongOnPgp},
         {"a|b|CAUTION|HARMFUL|PK_TRANSPORT|Xamol raises the level of Yarin."}},
        {"enzyme roles need both products systemic",
         {product("a", {x}), product("b", {y}, {}, false)},
         {.enzymeRoles = strongOnCyp3a},
         {}},
        {"inducer",
         {product("a", {x}), product("b", {y})},
         {.enzymeRoles = {{"x", "CYP2D6", "INDUCER"}, {"y", "CYP2D6", "SUBSTRATE"}}},
         {"a|b|CAUTION|WEAKENS|PK_METABOLISM|Xamol lowers the level of Yarin, so Yarin may not work."}},
        {"additive tags, the same tag on both sides",
         {product("a", {x}), product("b", {y})},
         {.effectTags = {{"x", "SEDATING"}, {"y", "SEDATING"}},
          .tagRules = {{"SEDATING", "SEDATING", "ADDITIVE", "CAUTION", "More sleepy", std::nullopt, std::nullopt,
                        std::nullopt}}},
         {"a|b|CAUTION|HARMFUL|PD_ADDITIVE|More sleepy"}},
        {"opposing tags",
         {product("a", {x}), product("b", {y})},
         {.effectTags = {{"x", "UP"}, {"y", "DOWN"}},
          .tagRules = {{"DOWN", "UP", "OPPOSING", "WATCH", "Cancel out", std::nullopt, std::nullopt, std::nullopt}}},
         {"a|b|WATCH|WEAKENS|PD_OPPOSING|Cancel out"}},
        {"ingredient-to-effect rule",
         {product("a", {x}), product("b", {y}, {kPainRelief})},
         {.interactions = {{"x", std::nullopt, "e-pain", "STRENGTHENS", "WATCH", "PD_ADDITIVE", "Stronger",
                            std::nullopt, std::nullopt, std::nullopt}}},
         {"a|b|WATCH|STRENGTHENS|PD_ADDITIVE|Stronger"}},
        {"ingredient-to-effect rule needs both systemic",
         {product("a", {x}, {}, false), product("b", {y}, {kPainRelief})},
         {.interactions = {{"x", std::nullopt, "e-pain", "STRENGTHENS", "WATCH", std::nullopt, "Stronger",
                            std::nullopt, std::nullopt, std::nullopt}}},
         {}},
        {"a rule naming no object is ignored",
         {product("a", {x}), product("b", {y})},
         {.interactions = {{"x", std::nullopt, std::nullopt, "HARMFUL", "AVOID", std::nullopt, "Lost", std::nullopt,
                            std::nullopt, std::nullopt}}},
         {}},
        {"an effect shared only through a shared ingredient does not count",
         {product("a", {pain}, {kPainRelief}), product("b", {pain}, {kPainRelief})},
         {},
         {"a|b|CAUTION|SAME_INGREDIENT|-|Same active ingredient in both medicines: Painex (Med a, Med b)."}},
        {"effects without ingredients are examined and share a class",
         {product("a", {}, {kPainRelief}), product("b", {}, {kPainRelief})},
         {},
         {"a|b|CAUTION|SAME_CLASS|-|Same product effect in both medicines: Pain relief (Med a, Med b)."}},
        {"warnings by severity, then by product identifiers",
         {product("p3", {y}), product("p1", {x}), product("p2", {ingredient("z", "Zed")})},
         {.interactions = {pairRule("x", "y", "CAUTION", "HARMFUL", "Careful"),
                           pairRule("x", "z", "AVOID", "HARMFUL", "Never"),
                           pairRule("y", "z", "CAUTION", "HARMFUL", "Careful too")}},
         {"p1|p2|AVOID|HARMFUL|-|Never", "p1|p3|CAUTION|HARMFUL|-|Careful", "p2|p3|CAUTION|HARMFUL|-|Careful too"}},
        {"a rule outside the vocabulary comes after the listed ones",
         {product("a", {x}), product("b", {y})},
         {.interactions = {pairRule("x", "y", "SEVERE", "HARMFUL", "Odd"), pairRule("x", "y", "WATCH", "OTHER", "Known")}},
         {"a|b|WATCH|OTHER|-|Known"}},
    };
    for (const CheckCase& c : cases) {
        const InteractionCheckResult result = checkInteractions(c.products, c.knowledge);
        std::vector<std::string> got;
        for (const InteractionWarning& warning : result.warnings) got.push_back(headline(warning));
        // Comparing whole lists catches missing, extra and misplaced warnings at once. EXPECT lets
        // the remaining cases run after a failure.
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

// Both products contain Painex, which alone would not count as a shared class. Third in a and
// Dolor in b carry the same effect and are not shared, so the class finding stands next to the
// shared ingredient. It lands in the details because the SAME_INGREDIENT finding takes the
// headline.
TEST(InteractionCheck, SameClassCountsWhenEachSideHasACarrierTheOtherLacks) {
    const CheckIngredient pain = ingredient("i-pain", "Painex", {"e-pain"});
    const InteractionCheckResult result =
        checkInteractions({product("a", {pain, ingredient("i-3", "Third", {"e-pain"})}, {kPainRelief}),
                           product("b", {pain, ingredient("i-4", "Dolor", {"e-pain"})}, {kPainRelief})},
                          {});
    ASSERT_EQ(result.warnings.size(), 1u);
    // Has to stop the test on failure, because the lines below index the first detail.
    ASSERT_EQ(result.warnings[0].details().size(), 1u);
    EXPECT_EQ(result.warnings[0].details()[0].kind(), "SAME_CLASS");
    // The class has an Arabic name and the products have none, so the sentence mixes the Arabic
    // class name with the English product names.
    EXPECT_EQ(*result.warnings[0].details()[0].effectAr(), "نفس تأثير المنتج في الدواءين: مسكن (Med a، Med b).");
}

// The first product with a given id wins. If the second "a" replaced it, Yarin would stand in for
// Xamol, nothing would be shared with b and the warning would vanish.
TEST(InteractionCheck, RepeatedAndEmptyProductsTakeNoPart) {
    const CheckIngredient x = ingredient("x", "Xamol");
    const InteractionCheckResult result = checkInteractions(
        {product("a", {x}), product("a", {ingredient("y", "Yarin")}), product("empty", {}), product("b", {x})}, {});
    // Only the product with neither ingredients nor effects is reported as skipped; the repeated
    // one is left out silently.
    EXPECT_EQ(result.skipped, std::vector<std::string>{"empty"});
    ASSERT_EQ(result.warnings.size(), 1u);
    EXPECT_EQ(result.warnings[0].products(), (std::vector<std::string>{"a", "b"}));
}

// Five findings arise between the two products: four from rules and one from the enzyme roles. The
// two "Worse" rules say the same thing in opposite directions and merge, which leaves one headline
// and three details.
TEST(InteractionCheck, HeadlineIsTheMostSeriousDistinctFindingWithSortedIngredients) {
    const CheckIngredient x = ingredient("x", "beta");
    const CheckIngredient y = ingredient("y", "Alpha");
    const CheckIngredient w = ingredient("w", "Gamma");
    InteractionKnowledge knowledge{
        .interactions = {pairRule("x", "y", "CAUTION", "WEAKENS", "Weaker"),
                         pairRule("x", "y", "CAUTION", "HARMFUL", "Worse"),
                         pairRule("y", "x", "CAUTION", "HARMFUL", "Worse"),
                         pairRule("w", "x", "WATCH", "OTHER", "Minor")},
        .enzymeRoles = {{"x", "CYP3A", "INHIBITOR"}, {"y", "CYP3A", "SUBSTRATE"}},
    };
    // Passed with b first, to show that the warning orders its products by id and not by input.
    const InteractionCheckResult result = checkInteractions({product("b", {y, w}), product("a", {x})}, knowledge);
    ASSERT_EQ(result.warnings.size(), 1u);
    const InteractionWarning& warning = result.warnings[0];
    EXPECT_EQ(warning.products(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(warning.kind(), "HARMFUL");
    // The enzyme finding ranks after the rule of the same severity and kind.
    EXPECT_EQ(warning.effectEn(), "Worse");
    // The headline rule has no mechanism of its own, so this value is taken from the enzyme
    // finding behind it.
    EXPECT_EQ(warning.mechanism(), "PK_METABOLISM");
    std::vector<std::string> details;
    for (const WarningText& detail : warning.details()) details.push_back(detail.effectEn());
    // Severity decides first, then kind: the HARMFUL enzyme sentence precedes the WEAKENS rule at
    // the same CAUTION level, and the WATCH rule comes last.
    EXPECT_EQ(details, (std::vector<std::string>{"beta raises the level of Alpha.", "Weaker", "Minor"}));
    std::vector<std::string> names;
    for (const WarningName& name : warning.ingredients()) names.push_back(name.nameEn());
    // The order ignores case; a plain byte comparison would put "beta" after "Gamma".
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "Gamma"}));
    EXPECT_FALSE(warning.productIngredients().has_value());
}

// Two shared ingredients give one warning with a plural sentence, not two warnings. The products
// list them in opposite orders, yet the names come out once and sorted.
TEST(InteractionCheck, SharedIngredientsListBothLanguages) {
    CheckIngredient x = ingredient("x", "Xamol");
    x.nameAr = "زامول";
    const CheckIngredient y = ingredient("y", "Yarin");
    CheckProduct a = product("a", {x, y});
    a.nameAr = "دواء أ";
    const InteractionCheckResult result = checkInteractions({a, product("b", {y, x})}, {});
    ASSERT_EQ(result.warnings.size(), 1u);
    EXPECT_EQ(result.warnings[0].effectEn(), "Same active ingredients in both medicines: Xamol, Yarin (Med a, Med b).");
    // The fallback to English works name by name: Xamol and product a have Arabic names, Yarin and
    // product b do not.
    EXPECT_EQ(*result.warnings[0].effectAr(), "نفس المواد الفعالة في الدواءين: زامول، Yarin (دواء أ، Med b).");
    EXPECT_EQ(*result.warnings[0].adviceAr(), "راجع الجرعة الإجمالية.");
}

}  // namespace
}  // namespace tovera
