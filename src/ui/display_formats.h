#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace tovera {

class Money;
class ProtocolInstant;

// Display texts of amounts, digits, dates and directions. Digits are always the
// ASCII digits grouped by ","; nothing here uses the locale's number formats,
// and none of these fails: a text they cannot read comes back unchanged.

// A plain decimal ("-"?, digits, ("." digits)?) with trailing fraction zeros
// dropped down to `fraction` digits, padded to at least that many, and the
// integer digits grouped: 1234.5000 -> 1,234.50. Nothing is rounded.
QString displayDecimal(const QString& text, int fraction = 2);

// The plain decimal with its sign turned over, so that an amount taken off
// shows as the money formatters show any negative amount: 12.50 -> -12.50,
// -3 -> 3. Zero keeps no sign; a text that is not a plain decimal comes back
// unchanged.
QString negatedDecimal(const QString& text);

// "," between groups of three of an all-ASCII-digit text: 1234 -> 1,234.
QString groupDigits(const QString& text);

// Money at the two places an order shows, halves away from zero, as money
// text: "8.7719" -> "8.7700". A text that is not money comes back unchanged.
QString roundedMoney(const QString& amount);

// English: the currency code, a space, the amount. Arabic: the amount, a space,
// the currency, "EGP" written "ج.م". An absent amount (the empty text) shows
// as empty.
QString displayMoney(const QString& currency, const QString& amount, bool arabic);
QString displayMoney(const QString& currency, const Money& amount, bool arabic);
// Money as an amount reads: rounded to the two places shown (roundedMoney), with
// its currency (displayMoney): "EGP 2.33" for 2.3250.
QString shownMoney(const QString& currency, const QString& amount, bool arabic);
QString shownMoney(const QString& currency, const Money& amount, bool arabic);

// "Jan" .. "Dec" or "يناير" .. "ديسمبر"; `month` runs from 1 to 12.
QString monthName(int month, bool arabic);
// The short names over a calendar's columns: "Mon" .. "Sun" or "إثنين" ..
// "أحد"; `day` runs from 1 (Monday) to 7.
QString weekdayName(int day, bool arabic);

// A real "YYYY-MM-DD" day as "7 Mar 2025" / "7 مارس 2025".
QString formatBusinessDate(const QString& day, bool arabic);
// A text that begins "YYYY-MM-DD" (month 01 to 12) as "Mar 2024" / "مارس 2024".
QString formatMonthYear(const QString& text, bool arabic);
// The wall-clock time a date-time reads, in whatever zone it carries: "14:07".
QString formatClockTime(const QDateTime& at);
// Its day as a business date: "5 Mar 2025".
QString formatDate(const QDateTime& at, bool arabic);
// Both: "5 Mar 2025 14:07".
QString formatDateAndTime(const QDateTime& at, bool arabic);
// "5 Mar 14:07", with the year when it is not the year of `today`, a day on
// the same clock as the date-time.
QString formatDayTime(const QDateTime& at, const QDate& today, bool arabic);

// The instant in the computer's local time, to the millisecond.
QDateTime localDateTime(const ProtocolInstant& instant);
// In the computer's local time: "14:07".
QString formatLocalTime(const ProtocolInstant& instant);
// The computer's local day of the instant as a business date: "5 Mar 2025".
QString formatLocalDate(const ProtocolInstant& instant, bool arabic);
// In the computer's local time: "5 Mar 14:07", with the year when it is not this year.
QString formatLocalDayTime(const ProtocolInstant& instant, bool arabic);

// "Expired", "Today", "1 day", "n days" in the language in force, with the
// Arabic singular, dual and plural forms.
QString daysLeft(int days);
// Whole days from `today` to the day the text starts with ("YYYY-MM-DD", day
// and month numbers out of range rolling over as a calendar adding them
// would); none when it starts with no day.
std::optional<int> daysUntil(const QString& day, const QDate& today);

// The text between FIRST STRONG ISOLATE and POP DIRECTIONAL ISOLATE: a name
// placed inside a sentence keeps its own direction.
QString firstStrongIsolate(const QString& text);
// The text between LEFT-TO-RIGHT ISOLATE and POP DIRECTIONAL ISOLATE: codes and
// numbers keep their order inside Arabic sentences.
QString ltrIsolate(const QString& text);

// The text without white space (Unicode White_Space and U+FEFF) at either end.
QString trimmedText(const QString& text);
// Nothing but that white space.
bool isBlankText(const QString& text);

// The direction of the text's first letter (right to left for the Hebrew and
// Arabic blocks), nothing when it has no letter.
std::optional<Qt::LayoutDirection> firstStrongDirection(const QString& text);

}  // namespace tovera
