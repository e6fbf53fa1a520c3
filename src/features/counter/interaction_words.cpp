/*
 * Turns the interaction findings of an order into ranked lists and into the lines of text shown
 * for them. Ranking looks only at the severity and kind of a finding, so a warning is first
 * rearranged by duplicateFirst and then sorted by its new headline. The text functions share one
 * path: the wording is picked by language, its ingredient names are put in their Egyptian form and
 * isolated, and a severity word goes in front where the finding needs one. Nothing here keeps
 * state, and the lists passed in are left as they were.
 */
#include "features/counter/interaction_words.h"

#include <QStringList>

#include <algorithm>

#include "features/counter/ingredient_names.h"
#include "ui/counted_words.h"
#include "ui/display_formats.h"

namespace tovera {

namespace {

// Findings of these two kinds are shown by their effect text alone, so findingLine and
// interactionLine add neither a severity word nor the products to them.
bool namesItself(const WarningText& finding) {
    return finding.kind() == "SAME_INGREDIENT" || finding.kind() == "SAME_CLASS";
}

// A lower rank is shown earlier. The kind counts only within CAUTION and WATCH: a SAME_INGREDIENT
// finding of another severity ranks 3, and an AVOID one ranks 0 like every other AVOID.
int rankOf(const WarningText& finding) {
    if (finding.severity() == "AVOID") return 0;
    if (finding.severity() == "CAUTION" || finding.severity() == "WATCH") return finding.kind() == "SAME_INGREDIENT" ? 1 : 2;
    return 3;
}

// Takes the list by value, so the caller's own order is untouched.
template <class T>
std::vector<T> byRank(std::vector<T> list) {
    // The sort has to be stable: findings of equal rank keep the order they arrived in.
    std::stable_sort(list.begin(), list.end(), [](const T& left, const T& right) { return rankOf(left) < rankOf(right); });
    return list;
}

// A text of a record as shown: the Egyptian names, isolated.
QString shownText(const std::string& text) {
    return firstStrongIsolate(egyptianIngredientNames(QString::fromStdString(text)));
}

// Arabic falls back to the English text when the record has none, so a line can mix both
// languages; shownText isolates each text to keep its direction from disturbing its neighbours.
QString picked(const std::string& english, const std::optional<std::string>& arabic, bool isArabic) {
    return shownText(isArabic && arabic ? *arabic : english);
}

QString nameOf(const WarningName& name, bool isArabic) { return picked(name.nameEn(), name.nameAr(), isArabic); }

// A severity without a word leaves the text without any prefix.
QString prefixed(const WarningText& finding, const QString& text, bool isArabic) {
    const std::optional<QString> word = severityWord(finding.severity(), isArabic);
    return word ? *word + QStringLiteral(": ") + text : text;
}

QString joined(const std::vector<WarningName>& names, bool isArabic) {
    QStringList shown;
    for (const WarningName& name : names) shown << nameOf(name, isArabic);
    return shown.join(isArabic ? QStringLiteral("، ") : QStringLiteral(", "));
}

}  // namespace

// Example: a CAUTION warning of another kind with the details [a, SAME_INGREDIENT, b] comes back
// with the SAME_INGREDIENT finding as headline and the details [old headline, a, b]. Products and
// ingredients stay with the warning, since they describe the pair and not one finding.
InteractionWarning duplicateFirst(const InteractionWarning& warning) {
    const std::string& severity = warning.severity();
    if (warning.kind() == "SAME_INGREDIENT" || severity == "AVOID" || (severity != "CAUTION" && severity != "WATCH"))
        return warning;
    const auto& details = warning.details();
    const auto first = std::find_if(details.begin(), details.end(),
                                    [](const WarningText& detail) { return detail.kind() == "SAME_INGREDIENT"; });
    if (first == details.end()) return warning;
    // The old headline becomes the first detail, so the swap loses no finding.
    std::vector<WarningText> rest{WarningText(warning.severity(), warning.kind(), warning.mechanism(), warning.effectEn(),
                                              warning.effectAr(), warning.adviceEn(), warning.adviceAr())};
    // Compares positions, not contents: only the promoted detail is left out, and a second
    // SAME_INGREDIENT detail stays in the list.
    for (auto each = details.begin(); each != details.end(); ++each)
        if (each != first) rest.push_back(*each);
    return InteractionWarning(*first, warning.products(), warning.productNames(), warning.ingredients(), std::move(rest),
                              warning.productIngredients());
}

// The swap must come before the sort, because the rank is read from the headline: a CAUTION
// warning at rank 2 moves up to rank 1 once its CAUTION same-ingredient detail leads.
std::vector<InteractionWarning> rankedWarnings(const std::vector<InteractionWarning>& list) {
    std::vector<InteractionWarning> rearranged;
    rearranged.reserve(list.size());
    for (const InteractionWarning& warning : list) rearranged.push_back(duplicateFirst(warning));
    return byRank(std::move(rearranged));
}

std::vector<WarningText> rankedWarnings(const std::vector<WarningText>& list) { return byRank(list); }

std::optional<QString> severityWord(const std::string& severity, bool isArabic) {
    if (severity == "AVOID") return isArabic ? QStringLiteral("تجنّب الجمع بينهما") : QStringLiteral("Avoid together");
    if (severity == "CAUTION") return isArabic ? QStringLiteral("استخدم بحذر") : QStringLiteral("Use with caution");
    if (severity == "WATCH") return isArabic ? QStringLiteral("انتبه إلى") : QStringLiteral("Watch for");
    return std::nullopt;
}

QString findingLine(const WarningText& finding, bool isArabic) {
    const QString effect = picked(finding.effectEn(), finding.effectAr(), isArabic);
    return namesItself(finding) ? effect : prefixed(finding, effect, isArabic);
}

// Builds "severity: subject: effect". The subject is the most precise one the record allows:
// ingredients per product, else the ingredients of the pair as a whole, else just the two product
// names.
QString interactionLine(const InteractionWarning& warning, bool isArabic) {
    const QString effect = picked(warning.effectEn(), warning.effectAr(), isArabic);
    if (namesItself(warning)) return effect;
    const QString productA = nameOf(warning.productNames()[0], isArabic);
    const QString productB = nameOf(warning.productNames()[1], isArabic);
    const QString separator = isArabic ? QStringLiteral("، ") : QStringLiteral(", ");
    // The Arabic "and" is written attached to the word after it, hence no space behind the letter.
    const QString joining = isArabic ? QStringLiteral(" و") : QStringLiteral(" and ");
    QString subject;
    // A product without ingredients of its own stands by its name. With x for product P and
    // nothing for Q, the subject reads "x (P) and Q".
    if (const auto& sides = warning.productIngredients()) {
        const auto side = [&](const std::vector<WarningName>& names, const QString& product) {
            return names.empty() ? product : joined(names, isArabic) + QStringLiteral(" (") + product + u')';
        };
        subject = side((*sides)[0], productA) + joining + side((*sides)[1], productB);
    } else if (!warning.ingredients().empty()) {
        subject = joined(warning.ingredients(), isArabic) + QStringLiteral(" (") + productA + separator + productB + u')';
    } else {
        subject = productA + joining + productB;
    }
    return prefixed(warning, subject + QStringLiteral(": ") + effect, isArabic);
}

// None when there is no advice or only blank text, so the caller shows no empty "Advice:" line.
std::optional<QString> adviceLine(const WarningText& finding, bool isArabic) {
    const std::optional<std::string>& advice = isArabic && finding.adviceAr() ? finding.adviceAr() : finding.adviceEn();
    if (!advice || isBlankText(QString::fromStdString(*advice))) return std::nullopt;
    return (isArabic ? QStringLiteral("نصيحة") : QStringLiteral("Advice")) + QStringLiteral(": ") + shownText(*advice);
}

// The Arabic forms for one and two say the number in the word itself and carry no %1; the larger
// counts do.
QString moreFindings(int count, bool isArabic) {
    if (!isArabic) return countedEnglish(count, {QStringLiteral("1 more finding"), QStringLiteral("%1 more findings")});
    return countedArabic(count, {QStringLiteral("نتيجة أخرى"), QStringLiteral("نتيجتان أخريان"), QStringLiteral("%1 نتائج أخرى"),
                                 QStringLiteral("%1 نتيجة أخرى"), QStringLiteral("%1 نتيجة أخرى")});
}

}  // namespace tovera
