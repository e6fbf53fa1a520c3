#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace tovera {

// Business days of credit and insurance documents, "YYYY-MM-DD", in Egypt's
// time as the time-zone database gives it.
QString cairoDay(const QDateTime& instant);
// An instant's day; a text shorter than 11 characters stays as it is (a bare
// day); an unreadable longer one gives its first 10 characters.
QString cairoDayOf(const QString& text);
QString cairoToday();
QDate cairoTodayDate();

// "5 Mar 2025" of a day or instant text, "—" for a text shorter than 10.
QString creditDay(const QString& value);
// The same without the year.
QString creditShortDay(const QString& value);

}  // namespace tovera
