/*
 * Writes loyalty points, amounts and history entries as text in the language in force at the
 * moment of the call, so texts must be asked for again after a language change. Point counts share
 * one helper that groups the digits of the magnitude, and the callers put the sign in front. The
 * percent that comes back is computed in whole-number units from the two typed amounts, and
 * percentBackWords() sets it in a sentence or asks for usable amounts.
 */
#include "features/loyalty/loyalty_words.h"

#include "protocol/core/exact_values.h"
#include "protocol/core/failures.h"

#include "ui/display_formats.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

constexpr QChar kMinus(0x2212);

// The grouped digits of the magnitude; the magnitude of the smallest int64 fits an unsigned one.
QString groupedMagnitude(std::int64_t points) {
    // The subtraction is unsigned, where wrapping is defined: -40 converts to 2^64 - 40, and 0
    // minus that is 40. Negating the smallest int64 as a signed value would overflow.
    const std::uint64_t magnitude = points < 0 ? 0 - static_cast<std::uint64_t>(points) : static_cast<std::uint64_t>(points);
    return groupDigits(QString::number(magnitude));
}

}  // namespace

QString pointsMoney(const QString& amount) {
    return displayMoney(QStringLiteral("EGP"), amount, ToveraLanguage::isArabic());
}

QString signedPoints(std::int64_t points) {
    if (points > 0) return QLatin1Char('+') + groupedMagnitude(points);
    if (points < 0) return kMinus + groupedMagnitude(points);
    return QStringLiteral("0");
}

QString pointsWords(std::int64_t points) {
    // Only exactly 1 takes the singular; 0 gives "0 points" and -1 gives "−1 points".
    if (points == 1) return ToveraLanguage::tr(QStringLiteral("1 point"), QStringLiteral("نقطة واحدة"));
    const QString digits = (points < 0 ? QString(kMinus) : QString()) + groupedMagnitude(points);
    return ToveraLanguage::tr(digits + QStringLiteral(" points"), digits + QStringLiteral(" نقطة"));
}

QString entryWords(const LoyaltyEntry& entry) {
    using L = ToveraLanguage;
    switch (entry.kind()) {
        case LoyaltyEntryKind::earn:
            return L::tr(QStringLiteral("Earned"), QStringLiteral("مكتسبة"));
        case LoyaltyEntryKind::spend:
            return L::tr(QStringLiteral("Spent"), QStringLiteral("مستخدمة"));
        case LoyaltyEntryKind::returnEarn:
            return L::tr(QStringLiteral("Taken back"), QStringLiteral("مسترجعة"));
        case LoyaltyEntryKind::returnSpend:
            return L::tr(QStringLiteral("Given back"), QStringLiteral("معادة"));
        case LoyaltyEntryKind::expire:
            return L::tr(QStringLiteral("Expired"), QStringLiteral("منتهية"));
        case LoyaltyEntryKind::revalue:
            return L::tr(QStringLiteral("Point value changed"), QStringLiteral("تغيّرت قيمة النقطة"));
        case LoyaltyEntryKind::on:
            return L::tr(QStringLiteral("Turned on"), QStringLiteral("تفعيل"));
        case LoyaltyEntryKind::off:
            break;
    }
    // The reason matters only for an entry that turned points off; the other kinds have returned
    // by now.
    if (entry.reason() == "DISCOUNT") return L::tr(QStringLiteral("Turned off: discount given"), QStringLiteral("إيقاف: مُنح خصمًا"));
    return L::tr(QStringLiteral("Turned off"), QStringLiteral("إيقاف"));
}

namespace {

// Units of a typed amount at the scale both amounts are read at, none when it is not a plain decimal.
std::optional<BigInteger> typedUnits(const QString& text) {
    // "2.5" becomes 2500000 units. As both amounts use the same scale, it cancels out in the
    // quotient of percentBack().
    constexpr int scale = 6;
    try {
        return ExactDecimal::parseUnits(trimmedText(text).toStdString(), scale, 30);
    } catch (const FormatException&) {
        // Covers only text that does not parse; other exceptions pass on to the caller.
        return std::nullopt;
    }
}

}  // namespace

// Worked out exactly, in hundredths of a percent rounded half up, so it never
// shows a binary fraction's error.
std::optional<QString> percentBack(const QString& earnAmount, const QString& pointValue) {
    const std::optional<BigInteger> earn = typedUnits(earnAmount);
    const std::optional<BigInteger> value = typedUnits(pointValue);
    // Also keeps a zero divisor out of the quotient below.
    if (!earn || !value || *earn <= 0 || *value <= 0) return std::nullopt;
    // Paying 32 for a point worth 1 gives 10000 / 32 = 312.5, rounded to 313 and shown as "3.13".
    const BigInteger hundredths = roundQuotient(*value * 10000, *earn, Rounding::halfUp);
    const BigInteger whole = hundredths / 100;
    // The fraction is padded to two digits below: 1005 hundredths split into 10 and 5, which must
    // read "10.05" and not "10.5".
    const BigInteger fraction = hundredths % 100;
    QString percent = QString::fromStdString(whole.str()) + QLatin1Char('.') +
                      QString::fromStdString(fraction.str()).rightJustified(2, QLatin1Char('0'));
    while (percent.endsWith(QLatin1Char('0'))) percent.chop(1);
    // Stripping zeros stops at the point, so "10.00" becomes "10." and then "10", keeping the zero
    // of the whole part. A share too small to round up to one hundredth ends as "0".
    if (percent.endsWith(QLatin1Char('.'))) percent.chop(1);
    return percent;
}

QString percentBackWords(const QString& earnAmount, const QString& pointValue) {
    const std::optional<QString> percent = percentBack(earnAmount, pointValue);
    if (!percent) {
        return ToveraLanguage::tr(QStringLiteral("Enter amounts above 0 to see how much comes back."),
                                  QStringLiteral("أدخل مبالغ أكبر من 0 لمعرفة ما يعود للعميل."));
    }
    const QString earn = pointsMoney(trimmedText(earnAmount));
    const QString value = pointsMoney(trimmedText(pointValue));
    // The three texts go into one arg() call, which fills the places in a single pass, so nothing
    // inside an inserted text can be taken for a place marker.
    return ToveraLanguage::tr(
        QStringLiteral("About %1% back: %2 paid earns 1 point, worth %3.").arg(*percent, earn, value),
        QStringLiteral("نحو %1% للعميل: دفع %2 يكسب نقطة واحدة قيمتها %3.").arg(*percent, earn, value));
}

QString pointsDate(const QString& day) { return formatBusinessDate(day, ToveraLanguage::isArabic()); }

}  // namespace tovera
