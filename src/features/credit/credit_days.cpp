/*
 * Turns instants into calendar days in Cairo's time and formats day texts for display. Both forms
 * of today go through cairoDay(), so they follow the same day boundary as converted instants.
 */
#include "features/credit/credit_days.h"

#include <QStringList>
#include <QTimeZone>

#include "ui/display_formats.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

const QTimeZone& cairo() {
    static const QTimeZone zone("Africa/Cairo");
    return zone;
}

}  // namespace

QString cairoDay(const QDateTime& instant) {
    // The zone is applied before the date is taken: 2025-03-05T22:30Z is already 2025-03-06 in
    // Cairo, two hours ahead in winter.
    return instant.toTimeZone(cairo()).date().toString(Qt::ISODate);
}

QString cairoDayOf(const QString& text) {
    if (text.size() < 11) return text;
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    return parsed.isValid() ? cairoDay(parsed) : text.left(10);
}

QString cairoToday() { return cairoDay(QDateTime::currentDateTimeUtc()); }

QDate cairoTodayDate() { return QDate::fromString(cairoToday(), Qt::ISODate); }

QString creditDay(const QString& value) {
    if (value.size() < 10) return QStringLiteral("—");
    return formatBusinessDate(value.left(10), ToveraLanguage::isArabic());
}

QString creditShortDay(const QString& value) {
    const QString day = creditDay(value);
    const QStringList words = day.split(u' ');
    // Only a day of exactly three words is cut, so "—" stays whole.
    return words.size() == 3 ? words[0] + u' ' + words[1] : day;
}

}  // namespace tovera
