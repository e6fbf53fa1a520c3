/*
 * Replaces ingredient names in two passes over the text. The first finds English names with one
 * pattern built from the table and copies the text across piece by piece, fitting each replacement
 * to the case of the word found. The second works on that result and replaces Arabic names
 * wherever they stand.
 */
#include "features/counter/ingredient_names.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <array>
#include <utility>

namespace tovera {

namespace {

using Names = std::array<std::pair<QStringView, QStringView>, 7>;

constexpr Names englishNames{{
    {u"glyburide", u"glibenclamide"},
    {u"acetaminophen", u"paracetamol"},
    {u"albuterol", u"salbutamol"},
    {u"epinephrine", u"adrenaline"},
    {u"norepinephrine", u"noradrenaline"},
    {u"meperidine", u"pethidine"},
    {u"isoproterenol", u"isoprenaline"},
}};

constexpr Names arabicNames{{
    {u"جليبوريد", u"جليبنكلاميد"},
    {u"أسيتامينوفين", u"باراسيتامول"},
    {u"اسيتامينوفين", u"باراسيتامول"},
    {u"ألبوتيرول", u"سالبوتامول"},
    {u"إبينفرين", u"أدرينالين"},
    {u"نورإبينفرين", u"نورأدرينالين"},
    {u"ميبيريدين", u"بيثيدين"},
}};

// Without the Unicode-properties option \b is an ASCII word boundary.
const QRegularExpression& englishWords() {
    // Built from the table on the first call and kept for later ones.
    static const QRegularExpression words = [] {
        QStringList keys;
        for (const auto& [key, replacement] : englishNames) keys << key.toString();
        return QRegularExpression(QStringLiteral("\\b(") + keys.join(u'|') + QStringLiteral(")\\b"),
                                  QRegularExpression::CaseInsensitiveOption);
    }();
    return words;
}

// "ALBUTEROL" gives "SALBUTAMOL" and "Albuterol" gives "Salbutamol"; other mixtures starting with
// a small letter give the table's lower case.
QString inCaseOf(const QString& match, QString replacement) {
    if (match.size() > 1 && match == match.toUpper()) return replacement.toUpper();
    if (match.front().isUpper()) replacement[0] = replacement[0].toUpper();
    return replacement;
}

QString replacementOf(const QString& match) {
    // The pattern ignores case but the table is in lower case, so the lookup needs the lowered
    // word.
    const QString key = match.toLower();
    for (const auto& [name, replacement] : englishNames)
        if (name == key) return inCaseOf(match, replacement.toString());
    return match;
}

}  // namespace

QString egyptianIngredientNames(const QString& text) {
    QString result;
    qsizetype from = 0;
    for (auto matches = englishWords().globalMatch(text); matches.hasNext();) {
        const QRegularExpressionMatch match = matches.next();
        // Copies what lies between the previous match and this one, unchanged.
        result += QStringView(text).mid(from, match.capturedStart() - from);
        result += replacementOf(match.captured());
        from = match.capturedEnd();
    }
    result += QStringView(text).mid(from);

    Names longestFirst = arabicNames;
    // A short name can lie inside a longer one, as إبينفرين does in نورإبينفرين, so the longer is
    // replaced whole first.
    std::stable_sort(longestFirst.begin(), longestFirst.end(),
                     [](const auto& left, const auto& right) { return left.first.size() > right.first.size(); });
    for (const auto& [key, replacement] : longestFirst) result.replace(key.toString(), replacement.toString());
    return result;
}

}  // namespace tovera
