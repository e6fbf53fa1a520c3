/*
 * Picks the word form that agrees with a count in the current language, then puts the grouped
 * number into it.
 */
#include "ui/counted_words.h"

#include "ui/display_formats.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

QString withNumber(const QString& form, std::int64_t count) {
    // A form without "%1", such as "1 order", passes through unchanged.
    return QString(form).replace(QStringLiteral("%1"), groupDigits(QString::number(count)));
}

}  // namespace

QString countedEnglish(std::int64_t count, const EnglishCount& forms) {
    return withNumber(count == 1 ? forms.one : forms.other, count);
}

// One and two match the whole count, the other classes its last two digits: 103 gives 3 and takes
// few, 111 gives 11 and takes many, while 101 gives 1 and falls to other, as does 0. The sign is
// dropped for the digits only, so -5 takes few but -1 takes other.
QString countedArabic(std::int64_t count, const ArabicCount& forms) {
    const std::int64_t lastTwo = (count < 0 ? -count : count) % 100;
    const QString& form = count == 1 ? forms.one
                          : count == 2 ? forms.two
                          : lastTwo >= 3 && lastTwo <= 10 ? forms.few
                          : lastTwo >= 11 ? forms.many
                                          : forms.other;
    return withNumber(form, count);
}

QString counted(std::int64_t count, const EnglishCount& english, const ArabicCount& arabic) {
    return ToveraLanguage::isArabic() ? countedArabic(count, arabic) : countedEnglish(count, english);
}

QString ordersCount(std::int64_t count) {
    return counted(count, {QStringLiteral("1 order"), QStringLiteral("%1 orders")},
                   {QStringLiteral("طلب واحد"), QStringLiteral("طلبان"), QStringLiteral("%1 طلبات"),
                    QStringLiteral("%1 طلبًا"), QStringLiteral("%1 طلب")});
}

QString linesCount(std::int64_t count) {
    return counted(count, {QStringLiteral("1 line"), QStringLiteral("%1 lines")},
                   {QStringLiteral("سطر واحد"), QStringLiteral("سطران"), QStringLiteral("%1 أسطر"),
                    QStringLiteral("%1 سطرًا"), QStringLiteral("%1 سطر")});
}

}  // namespace tovera
