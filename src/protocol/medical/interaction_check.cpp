/*
 * Compares every two distinct products and returns at most one warning per pair, along with the
 * ids of products that have nothing to compare. The knowledge is first indexed by ingredient,
 * effect and tag, and each pair then gathers findings from that index and from what the two
 * products share. The findings are ranked: the first becomes the headline and those with other
 * texts become details. Warnings are ranked in turn by severity, kind and product ids. The index
 * points into the knowledge, which must stay unchanged while the check runs.
 */
#include "protocol/medical/interaction_check.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "protocol/core/text.h"

namespace tovera {
namespace {

// Position is rank: rankOf gives AVOID 0 and WATCH 2, and lower ranks sort first. Reordering this
// list or kKinds changes which finding becomes the headline.
constexpr std::array<std::string_view, 3> kSeverities{"AVOID", "CAUTION", "WATCH"};
constexpr std::array<std::string_view, 6> kKinds{"HARMFUL", "WEAKENS", "STRENGTHENS", "OTHER", "SAME_INGREDIENT",
                                                 "SAME_CLASS"};
constexpr std::array<std::string_view, 7> kMechanisms{"PK_METABOLISM", "PK_TRANSPORT", "PK_ABSORPTION", "PK_EXCRETION",
                                                      "PD_ADDITIVE",   "PD_OPPOSING",  "OTHER"};
// Membership here decides two things in addEnzymeFindings: the mechanism is PK_METABOLISM instead
// of PK_TRANSPORT, and the severity can reach AVOID.
constexpr std::array<std::string_view, 7> kMetabolicEnzymes{"CYP1A2", "CYP2B6", "CYP2C8", "CYP2C9",
                                                            "CYP2C19", "CYP2D6", "CYP3A"};
// The three role lists are tested with holdsAny, so their order has no effect. The strong and
// sensitive roles are looked up again by exact text when the severity is chosen, so a renamed role
// must change there too.
constexpr std::array<std::string_view, 3> kSubstrateRoles{"SUBSTRATE_SENSITIVE", "SUBSTRATE_MODERATE", "SUBSTRATE"};
constexpr std::array<std::string_view, 3> kInhibitorRoles{"INHIBITOR_STRONG", "INHIBITOR_MODERATE", "INHIBITOR"};
constexpr std::array<std::string_view, 3> kInducerRoles{"INDUCER_STRONG", "INDUCER_MODERATE", "INDUCER"};

// Where a finding came from, used to break ties between equal severity and kind. A rule stated for
// two ingredients (0) therefore comes before a finding derived from enzyme roles (2) or tags (3).
enum Rank { ingredientRule = 0, effectRule = 1, enzymeRole = 2, ingredientTags = 3, sameIngredient = 4, sameClass = 5 };

template <std::size_t N>
std::size_t rankOf(const std::array<std::string_view, N>& vocabulary, const std::optional<std::string>& value) {
    // An absent value ranks N, and so does an unknown one, because the search then stops at the
    // end. In kMechanisms an absent mechanism is 7 and sorts behind OTHER at 6.
    if (!value) return N;
    const auto found = std::find(vocabulary.begin(), vocabulary.end(), *value);
    return static_cast<std::size_t>(found - vocabulary.begin());
}

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& vocabulary, std::string_view value) {
    return std::find(vocabulary.begin(), vocabulary.end(), value) != vocabulary.end();
}

// Equal when both are absent; an absent text first; else code-unit order.
int compareOptional(const std::optional<std::string>& left, const std::optional<std::string>& right) {
    // Presence counts as 1 and absence as 0: absent against present gives 0 - 1 = -1, and two
    // absent texts give 0.
    if (!left || !right) return static_cast<int>(left.has_value()) - static_cast<int>(right.has_value());
    return compareUtf16(*left, *right);
}

// The line break keeps different pairs apart: "ab" with "c" and "a" with "bc" would both be "abc"
// without it. The order of the parts is kept, so this key has a direction.
std::string joined(std::string_view first, std::string_view second) {
    std::string key(first);
    key += '\n';
    key += second;
    return key;
}

// Puts the smaller text first, so "b" with "a" and "a" with "b" give the same key. Storing and
// looking up must both go through this function.
std::string pairKey(const std::string& left, const std::string& right) {
    return compareUtf16(left, right) <= 0 ? joined(left, right) : joined(right, left);
}

const std::string& arabicOr(const std::optional<std::string>& arabic, const std::string& english) {
    return arabic ? *arabic : english;
}

// One reason for a warning, before ranking. ingredientIds holds the ingredients to name in the
// warning and stays empty for a shared effect. texts() ties references to the four texts, leaving
// severity, kind and mechanism out, so two findings worded alike count as repeats even when their
// severities differ.
struct Finding {
    std::string severity;
    std::string kind;
    std::optional<std::string> mechanism;
    std::string effectEn;
    std::optional<std::string> effectAr;
    std::optional<std::string> adviceEn;
    std::optional<std::string> adviceAr;
    int rank = 0;
    std::vector<std::string> ingredientIds;

    WarningText text() const { return WarningText(severity, kind, mechanism, effectEn, effectAr, adviceEn, adviceAr); }
    auto texts() const { return std::tie(effectEn, effectAr, adviceEn, adviceAr); }
};

// Severity decides first, then kind, source and mechanism: an AVOID of kind OTHER precedes a
// CAUTION of kind HARMFUL. The texts come last, so findings equal in the four ranks still get an
// order that does not depend on how the rules were listed.
bool findingBefore(const Finding& left, const Finding& right) {
    const auto order = [](const Finding& finding) {
        return std::make_tuple(rankOf(kSeverities, finding.severity), rankOf(kKinds, finding.kind), finding.rank,
                               rankOf(kMechanisms, finding.mechanism));
    };
    if (order(left) != order(right)) return order(left) < order(right);
    if (const int c = compareUtf16(left.effectEn, right.effectEn)) return c < 0;
    if (const int c = compareOptional(left.effectAr, right.effectAr)) return c < 0;
    if (const int c = compareOptional(left.adviceEn, right.adviceEn)) return c < 0;
    return compareOptional(left.adviceAr, right.adviceAr) < 0;
}

// The first item of each identifier, by lowered English name, then identifier.
template <typename Item, typename Id, typename Name>
std::vector<Item> sortNamed(const std::vector<Item>& items, Id id, Name name) {
    std::vector<Item> kept;
    std::unordered_set<std::string> seen;
    for (const Item& item : items) {
        if (seen.insert(id(item)).second) kept.push_back(item);
    }
    // The identifiers are unique by now, so the tie-break on them leaves no two items equal and an
    // unstable sort gives one fixed result.
    std::sort(kept.begin(), kept.end(), [&](const Item& left, const Item& right) {
        if (const int c = compareUtf16(lowerAscii(name(left)), lowerAscii(name(right)))) return c < 0;
        return compareUtf16(id(left), id(right)) < 0;
    });
    return kept;
}

const auto ingredientIdOf = [](const CheckIngredient& item) { return item.ingredientId; };
const auto ingredientNameOf = [](const CheckIngredient& item) { return item.nameEn; };
const auto effectIdOf = [](const CheckClass& item) { return item.effectId; };
const auto effectNameOf = [](const CheckClass& item) { return item.nameEn; };

std::unordered_set<std::string> ingredientIds(const CheckProduct& product) {
    std::unordered_set<std::string> ids;
    for (const CheckIngredient& ingredient : product.ingredients) ids.insert(ingredient.ingredientId);
    return ids;
}

// "<shared names> (<A>, <B>)." in English and in Arabic.
template <typename Item>
std::pair<std::string, std::string> namesAndProducts(const std::vector<Item>& shared, const CheckProduct& a,
                                                     const CheckProduct& b) {
    std::string english;
    std::string arabic;
    for (const Item& item : shared) {
        if (!english.empty()) {
            english += ", ";
            arabic += "، ";
        }
        english += item.nameEn;
        // An item without an Arabic name appears under its English name in the Arabic text, so
        // both texts list the same items.
        arabic += arabicOr(item.nameAr, item.nameEn);
    }
    // With shared name X and products P and Q the text becomes "X (P, Q).", ready to follow the
    // introduction that checkPair puts before it.
    english += " (" + a.nameEn + ", " + b.nameEn + ").";
    arabic += " (" + arabicOr(a.nameAr, a.nameEn) + "، " + arabicOr(b.nameAr, b.nameEn) + ").";
    return {english, arabic};
}

using Roles = std::set<std::string>;
// Enzymes in the order the knowledge first names them.
using EnzymeRoles = std::vector<std::pair<std::string, Roles>>;

// Lookup tables built once per check and shared by all pairs. The rule tables hold pointers into
// the knowledge given to the constructor, so that knowledge must outlive the index and its rule
// vectors must not change meanwhile.
struct Index {
    std::unordered_map<std::string, std::vector<const InteractionRule*>> pairRules;
    std::unordered_map<std::string, std::vector<const InteractionRule*>> classRules;
    std::unordered_map<std::string, EnzymeRoles> enzymeRoles;
    std::unordered_map<std::string, std::vector<std::string>> tags;
    std::unordered_map<std::string, std::vector<const TagRule*>> tagRules;

    explicit Index(const InteractionKnowledge& knowledge) {
        for (const InteractionRule& rule : knowledge.interactions) {
            // The ingredient object is tested first, so a rule naming both an ingredient and an
            // effect is filed under the ingredient alone. A rule naming neither is not indexed and
            // produces no finding.
            if (rule.objectIngredientId) {
                pairRules[pairKey(rule.subjectIngredientId, *rule.objectIngredientId)].push_back(&rule);
            } else if (rule.objectEffectId) {
                // Subject first, effect second, with no sorting: the rule has a direction, and
                // addEffectRuleFindings builds its key in the same order.
                classRules[joined(rule.subjectIngredientId, *rule.objectEffectId)].push_back(&rule);
            }
        }
        for (const EnzymeRole& role : knowledge.enzymeRoles) {
            EnzymeRoles& enzymes = enzymeRoles[role.ingredientId];
            // A linear search over a vector keeps the enzymes in the order they were first named,
            // which a hash map would not. Further rows for the same enzyme add to its set of
            // roles.
            auto found = std::find_if(enzymes.begin(), enzymes.end(),
                                      [&](const auto& entry) { return entry.first == role.enzyme; });
            if (found == enzymes.end()) found = enzymes.insert(enzymes.end(), {role.enzyme, {}});
            found->second.insert(role.role);
        }
        for (const IngredientTag& tag : knowledge.effectTags) {
            std::vector<std::string>& codes = tags[tag.ingredientId];
            // Drops repeated tags, which would otherwise repeat every finding built from them.
            if (std::find(codes.begin(), codes.end(), tag.tagCode) == codes.end()) codes.push_back(tag.tagCode);
        }
        for (const TagRule& rule : knowledge.tagRules) tagRules[pairKey(rule.tagA, rule.tagB)].push_back(&rule);
    }
};

template <std::size_t N>
bool holdsAny(const Roles& roles, const std::array<std::string_view, N>& wanted) {
    return std::any_of(wanted.begin(), wanted.end(), [&](std::string_view role) { return roles.contains(std::string(role)); });
}

Finding ruleFinding(const InteractionRule& rule, int rank, std::vector<std::string> ingredients) {
    return Finding{rule.severity, rule.kind,     rule.mechanism, rule.effectEn,          rule.effectAr,
                   rule.adviceEn, rule.adviceAr, rank,           std::move(ingredients)};
}

// Works in one direction: a is the ingredient that affects the enzyme and b the one whose level
// changes. checkPair calls it a second time with the two swapped to cover the other direction.
void addEnzymeFindings(const Index& index, const CheckIngredient& a, const CheckIngredient& b,
                       std::vector<Finding>& findings) {
    const auto ofA = index.enzymeRoles.find(a.ingredientId);
    const auto ofB = index.enzymeRoles.find(b.ingredientId);
    if (ofA == index.enzymeRoles.end() || ofB == index.enzymeRoles.end()) return;
    const std::string& aEn = a.nameEn;
    const std::string& bEn = b.nameEn;
    const std::string& aAr = arabicOr(a.nameAr, a.nameEn);
    const std::string& bAr = arabicOr(b.nameAr, b.nameEn);
    for (const auto& [enzyme, aRoles] : ofA->second) {
        // Named again for the lambda: clang 14, which builds the fuzzers, captures no structured binding.
        const auto bEntry = std::find_if(ofB->second.begin(), ofB->second.end(),
                                         [&wanted = enzyme](const auto& entry) { return entry.first == wanted; });
        // Both ingredients must name the enzyme, and b must have a substrate role there. Two
        // inhibitors of one enzyme give no finding.
        if (bEntry == ofB->second.end() || !holdsAny(bEntry->second, kSubstrateRoles)) continue;
        const bool metabolic = listed(kMetabolicEnzymes, enzyme);
        const std::string mechanism = metabolic ? "PK_METABOLISM" : "PK_TRANSPORT";
        // For CYP3A, INHIBITOR_STRONG on a with SUBSTRATE_SENSITIVE on b gives AVOID, while
        // SUBSTRATE_MODERATE on b gives CAUTION. For an enzyme outside kMetabolicEnzymes,
        // sensitive is false and the result is CAUTION whatever the strength.
        const bool sensitive = metabolic && bEntry->second.contains("SUBSTRATE_SENSITIVE");
        if (holdsAny(aRoles, kInhibitorRoles)) {
            findings.push_back(Finding{
                sensitive && aRoles.contains("INHIBITOR_STRONG") ? "AVOID" : "CAUTION", "HARMFUL", mechanism,
                aEn + " raises the level of " + bEn + ".", aAr + " يرفع مستوى " + bAr + " في الدم.",
                "Ask the doctor whether the dose of " + bEn + " should change, and watch for its side effects.",
                "اسأل الطبيب إن كانت جرعة " + bAr + " تحتاج إلى تعديل، وانتبه لأعراضه الجانبية.", enzymeRole,
                {a.ingredientId, b.ingredientId}});
        }
        // Not an else branch: an ingredient with both inhibitor and inducer roles for one enzyme
        // yields two findings, one for a raised and one for a lowered level.
        if (holdsAny(aRoles, kInducerRoles)) {
            findings.push_back(Finding{
                sensitive && aRoles.contains("INDUCER_STRONG") ? "AVOID" : "CAUTION", "WEAKENS", mechanism,
                aEn + " lowers the level of " + bEn + ", so " + bEn + " may not work.",
                aAr + " يخفض مستوى " + bAr + " في الدم، فقد لا يعمل " + bAr + " كما يجب.",
                "Ask the doctor whether the dose of " + bEn + " should change.",
                "اسأل الطبيب إن كانت جرعة " + bAr + " تحتاج إلى تعديل.", enzymeRole, {a.ingredientId, b.ingredientId}});
        }
    }
}

void addTagFindings(const Index& index, const CheckIngredient& a, const CheckIngredient& b,
                    std::vector<Finding>& findings) {
    const auto ofA = index.tags.find(a.ingredientId);
    const auto ofB = index.tags.find(b.ingredientId);
    if (ofA == index.tags.end() || ofB == index.tags.end()) return;
    // Tries each tag of one ingredient with each tag of the other. The key ignores order, so one
    // call per ingredient pair is enough. If both ingredients carry the same two tags, a rule
    // joining those tags is found twice, and checkPair later drops the repeated text.
    for (const std::string& x : ofA->second) {
        for (const std::string& y : ofB->second) {
            const auto rules = index.tagRules.find(pairKey(x, y));
            if (rules == index.tagRules.end()) continue;
            for (const TagRule* rule : rules->second) {
                // Any kind other than ADDITIVE is handled as opposing, so a new kind of tag rule
                // would need a case of its own here.
                const bool additive = rule->kind == "ADDITIVE";
                findings.push_back(Finding{rule->severity, additive ? "HARMFUL" : "WEAKENS",
                                           additive ? "PD_ADDITIVE" : "PD_OPPOSING", rule->textEn, rule->textAr,
                                           rule->adviceEn, rule->adviceAr, ingredientTags,
                                           {a.ingredientId, b.ingredientId}});
            }
        }
    }
}

void addEffectRuleFindings(const Index& index, const CheckProduct& first, const CheckProduct& second,
                           std::vector<Finding>& findings) {
    const std::unordered_set<std::string> secondIds = ingredientIds(second);
    for (const CheckIngredient& ingredient : first.ingredients) {
        // An ingredient present in both products is left out, since the second product contains it
        // as well and the pair is already reported under SAME_INGREDIENT.
        if (secondIds.contains(ingredient.ingredientId)) continue;
        for (const CheckClass& effect : second.effects) {
            const auto rules = index.classRules.find(joined(ingredient.ingredientId, effect.effectId));
            if (rules == index.classRules.end()) continue;
            for (const InteractionRule* rule : rules->second) {
                // Names the subject ingredient alone, because the other side of the rule is an
                // effect of the whole product and points to no single ingredient.
                findings.push_back(ruleFinding(*rule, effectRule, {ingredient.ingredientId}));
            }
        }
    }
}

// Whether a shared effect counts on the product's side: the ingredients that
// carry it (or all of them when none does) are none, or not all shared.
bool effectCounts(const CheckProduct& product, const std::string& effectId,
                  const std::unordered_set<std::string>& otherIds) {
    // If a product has ingredients I1 and I2, just I1 lists the effect and the other product also
    // contains I1, the effect does not count: the shared ingredient explains it. If I2 lists the
    // effect too and is not shared, it counts.
    std::vector<const CheckIngredient*> carriers;
    for (const CheckIngredient& ingredient : product.ingredients) {
        if (std::find(ingredient.effectIds.begin(), ingredient.effectIds.end(), effectId) != ingredient.effectIds.end()) {
            carriers.push_back(&ingredient);
        }
    }
    // When no ingredient lists the effect there is no telling which one brings it, so all of them
    // are judged as carriers.
    if (carriers.empty()) {
        for (const CheckIngredient& ingredient : product.ingredients) carriers.push_back(&ingredient);
    }
    // Still empty here means a product without ingredients. Its effect counts, as no shared
    // ingredient can explain it.
    return carriers.empty() || std::any_of(carriers.begin(), carriers.end(), [&](const CheckIngredient* ingredient) {
               return !otherIds.contains(ingredient->ingredientId);
           });
}

// Gathers the findings for one pair and folds them into a single warning, or returns nothing when
// there are none. The order of a and b shows in the result, both in the product lists and in the
// texts for shared ingredients and effects, so the caller passes them sorted by id.
std::optional<InteractionWarning> checkPair(const Index& index, const CheckProduct& a, const CheckProduct& b) {
    const std::unordered_set<std::string> idsOfA = ingredientIds(a);
    const std::unordered_set<std::string> idsOfB = ingredientIds(b);
    // Both products must be systemic for the shared-effect, enzyme, tag and effect-rule findings.
    // Shared ingredients and rules between two ingredients are reported regardless.
    const bool systemic = a.systemic && b.systemic;
    std::vector<Finding> findings;

    std::vector<CheckIngredient> sharedIngredients;
    for (const CheckIngredient& ingredient : a.ingredients) {
        if (idsOfB.contains(ingredient.ingredientId)) sharedIngredients.push_back(ingredient);
    }
    sharedIngredients = sortNamed(sharedIngredients, ingredientIdOf, ingredientNameOf);
    if (!sharedIngredients.empty()) {
        // Counted after sortNamed has dropped repeats, so an ingredient listed twice in one
        // product still gets the singular wording.
        const bool one = sharedIngredients.size() == 1;
        auto [english, arabic] = namesAndProducts(sharedIngredients, a, b);
        std::vector<std::string> ids;
        for (const CheckIngredient& ingredient : sharedIngredients) ids.push_back(ingredient.ingredientId);
        findings.push_back(Finding{
            "CAUTION", "SAME_INGREDIENT", std::nullopt,
            std::string(one ? "Same active ingredient" : "Same active ingredients") + " in both medicines: " + english,
            std::string(one ? "نفس المادة الفعالة" : "نفس المواد الفعالة") + " في الدواءين: " + arabic,
            "Check the total dose.", "راجع الجرعة الإجمالية.", sameIngredient, std::move(ids)});
    }

    if (systemic) {
        std::unordered_set<std::string> effectsOfB;
        for (const CheckClass& effect : b.effects) effectsOfB.insert(effect.effectId);
        std::vector<CheckClass> sharedEffects;
        for (const CheckClass& effect : a.effects) {
            // The effect must count on both sides. If shared ingredients fully explain it in
            // either product, SAME_CLASS would repeat what SAME_INGREDIENT already says.
            if (effectsOfB.contains(effect.effectId) && effectCounts(a, effect.effectId, idsOfB) &&
                effectCounts(b, effect.effectId, idsOfA)) {
                sharedEffects.push_back(effect);
            }
        }
        sharedEffects = sortNamed(sharedEffects, effectIdOf, effectNameOf);
        if (!sharedEffects.empty()) {
            const bool one = sharedEffects.size() == 1;
            auto [english, arabic] = namesAndProducts(sharedEffects, a, b);
            findings.push_back(Finding{
                "CAUTION", "SAME_CLASS", std::nullopt,
                std::string(one ? "Same product effect" : "Same product effects") + " in both medicines: " + english,
                std::string(one ? "نفس تأثير المنتج" : "نفس تأثيرات المنتج") + " في الدواءين: " + arabic,
                "Check whether both are needed.", "تأكد من الحاجة إلى الاثنين معًا.", sameClass, {}});
        }
    }

    for (const CheckIngredient& ingredientA : a.ingredients) {
        for (const CheckIngredient& ingredientB : b.ingredients) {
            // The same ingredient on both sides was reported above, and skipping it also keeps an
            // ingredient from raising or lowering its own level.
            if (ingredientA.ingredientId == ingredientB.ingredientId) continue;
            const auto rules = index.pairRules.find(pairKey(ingredientA.ingredientId, ingredientB.ingredientId));
            if (rules != index.pairRules.end()) {
                for (const InteractionRule* rule : rules->second) {
                    findings.push_back(ruleFinding(*rule, ingredientRule,
                                                   {ingredientA.ingredientId, ingredientB.ingredientId}));
                }
            }
            if (systemic) {
                // Enzyme findings have a direction and need both calls; tag findings have none and
                // need one.
                addEnzymeFindings(index, ingredientA, ingredientB, findings);
                addEnzymeFindings(index, ingredientB, ingredientA, findings);
                addTagFindings(index, ingredientA, ingredientB, findings);
            }
        }
    }
    if (systemic) {
        addEffectRuleFindings(index, a, b, findings);
        addEffectRuleFindings(index, b, a, findings);
    }
    if (findings.empty()) return std::nullopt;

    // Sorting comes before the removal of repeats, so of several findings with the same texts the
    // highest-ranked one is kept.
    std::stable_sort(findings.begin(), findings.end(), findingBefore);
    // These pointers refer to elements of findings, which must not grow or be reordered from here
    // on. The first finding has nothing to repeat, so the headline is the first in sorted order.
    std::vector<const Finding*> distinct;
    for (const Finding& finding : findings) {
        const bool repeated = std::any_of(distinct.begin(), distinct.end(),
                                          [&](const Finding* kept) { return kept->texts() == finding.texts(); });
        if (!repeated) distinct.push_back(&finding);
    }
    const Finding& headline = *distinct.front();

    std::map<std::string, const CheckIngredient*> byId;
    for (const CheckIngredient& ingredient : a.ingredients) byId[ingredient.ingredientId] = &ingredient;
    // Runs after the loop over a, so an ingredient in both products takes the names given by b.
    for (const CheckIngredient& ingredient : b.ingredients) byId[ingredient.ingredientId] = &ingredient;
    std::vector<CheckIngredient> involved;
    // Goes through all findings, not just the distinct ones, so ingredients whose finding was
    // dropped as a repeat are still named in the warning.
    for (const Finding& finding : findings) {
        for (const std::string& id : finding.ingredientIds) {
            if (const auto found = byId.find(id); found != byId.end()) involved.push_back(*found->second);
        }
    }
    std::vector<WarningName> ingredientNames;
    for (const CheckIngredient& ingredient : sortNamed(involved, ingredientIdOf, ingredientNameOf)) {
        ingredientNames.emplace_back(ingredient.nameEn, ingredient.nameAr);
    }

    // The headline's own mechanism is used when it has one, as it is the first finding. Otherwise
    // the next finding of the same kind lends its mechanism, so a WEAKENS headline without one can
    // take PK_METABOLISM from a lower-ranked WEAKENS finding.
    std::optional<std::string> mechanism;
    for (const Finding& finding : findings) {
        if (finding.kind == headline.kind && finding.mechanism) {
            mechanism = finding.mechanism;
            break;
        }
    }
    std::vector<WarningText> details;
    // Starts after the headline. Unlike the headline, each detail keeps its own mechanism, even
    // when it is absent.
    for (auto it = distinct.begin() + 1; it != distinct.end(); ++it) details.push_back((*it)->text());
    return InteractionWarning(WarningText(headline.severity, headline.kind, mechanism, headline.effectEn,
                                          headline.effectAr, headline.adviceEn, headline.adviceAr),
                              {a.productId, b.productId}, {WarningName(a.nameEn, a.nameAr), WarningName(b.nameEn, b.nameAr)},
                              std::move(ingredientNames), std::move(details));
}

}  // namespace

InteractionCheckResult checkInteractions(const std::vector<CheckProduct>& products,
                                         const InteractionKnowledge& knowledge) {
    InteractionCheckResult result;
    std::vector<const CheckProduct*> examined;
    std::unordered_set<std::string> seen;
    for (const CheckProduct& product : products) {
        // The first product with a given id is used and later ones are ignored, so a product is
        // not checked against itself.
        if (!seen.insert(product.productId).second) continue;
        // With neither ingredients nor effects there is nothing to compare, and reporting the id
        // tells the caller that a lack of warnings does not cover this product. Skipped ids stay
        // in input order.
        if (product.ingredients.empty() && product.effects.empty()) {
            result.skipped.push_back(product.productId);
        } else {
            examined.push_back(&product);
        }
    }
    // Fixes which product of a pair comes first, so swapping two products in the input does not
    // change the names' order in the texts.
    std::stable_sort(examined.begin(), examined.end(), [](const CheckProduct* left, const CheckProduct* right) {
        return compareUtf16(left->productId, right->productId) < 0;
    });
    const Index index(knowledge);
    for (std::size_t first = 0; first < examined.size(); ++first) {
        // Starting after first visits each pair once: three products give the pairs 0-1, 0-2 and
        // 1-2.
        for (std::size_t second = first + 1; second < examined.size(); ++second) {
            if (auto warning = checkPair(index, *examined[first], *examined[second])) {
                result.warnings.push_back(std::move(*warning));
            }
        }
    }
    // The most severe warnings come first, then kind decides by its place in kKinds. The product
    // ids settle the remaining ties; each pair yields at most one warning, so no two warnings
    // share both ids.
    std::stable_sort(result.warnings.begin(), result.warnings.end(),
                     [](const InteractionWarning& left, const InteractionWarning& right) {
                         const auto ranks = [](const InteractionWarning& warning) {
                             return std::make_pair(rankOf(kSeverities, warning.severity()),
                                                   rankOf(kKinds, warning.kind()));
                         };
                         if (ranks(left) != ranks(right)) return ranks(left) < ranks(right);
                         if (const int c = compareUtf16(left.products()[0], right.products()[0])) return c < 0;
                         return compareUtf16(left.products()[1], right.products()[1]) < 0;
                     });
    return result;
}

}  // namespace tovera
