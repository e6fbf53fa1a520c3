#include "features/loyalty/loyalty_words.h"

#include "ui/display_formats.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

constexpr QChar kMinus(0x2212);

// The grouped digits of the magnitude; the magnitude of the smallest int64 fits an unsigned one.
QString groupedMagnitude(std::int64_t points) {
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
    if (points == 1) return ToveraLanguage::tr(QStringLiteral("1 point"), QStringLiteral("نقطة واحدة"));
    const QString digits = (points < 0 ? QString(kMinus) : QString()) + groupedMagnitude(points);
    return ToveraLanguage::tr(digits + QStringLiteral(" points"), digits + QStringLiteral(" نقطة"));
}

QString pointsDate(const QString& day) { return formatBusinessDate(day, ToveraLanguage::isArabic()); }

}  // namespace tovera
