/*
 * Turns decimals, money, dates, times and day counts into English or Arabic display text. The
 * money functions form a chain: shownMoney() rounds, then displayMoney() adds the currency in the
 * order of the language. Protocol instants are converted to local time first and then take the
 * same path as other date-times. The functions that check their input themselves hand back text
 * they cannot read unchanged, so the reader still sees the value.
 */
#include "ui/display_formats.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <array>

#include "protocol/core/decimal_text.h"
#include "protocol/core/exact_values.h"
#include "protocol/core/failures.h"
#include "protocol/core/text.h"
#include "ui/counted_words.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

// Narrower than QChar::isDigit(), which also takes Arabic-Indic digits; digitsValue() would get
// those wrong.
bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

bool allDigits(QStringView text) {
    // An empty part is no number, which makes negatedDecimal() refuse ".5" and "5.".
    if (text.isEmpty()) return false;
    for (QChar c : text) {
        if (!isAsciiDigit(c)) return false;
    }
    return true;
}

// Expects ASCII digits only, few enough for an int; the callers check the form first and pass two
// or four.
int digitsValue(QStringView digits) {
    int value = 0;
    for (QChar c : digits) value = value * 10 + (c.unicode() - u'0');
    return value;
}

// "DDDD-DD-DD" at the start of the text.
bool startsWithIsoDay(QStringView text) {
    // The length is tested first, so the indexing stays in range. Only the form is checked:
    // "2024-13-99" passes, and so does longer text such as a timestamp.
    return text.size() >= 10 && allDigits(text.mid(0, 4)) && text[4] == u'-' && allDigits(text.mid(5, 2)) &&
           text[7] == u'-' && allDigits(text.mid(8, 2));
}

// 2000 is a leap year, 1900 is not.
bool leapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
    static constexpr std::array<int, 12> days = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // `month` must be 1 to 12, as it indexes the table; formatBusinessDate() checks it before
    // calling.
    return month == 2 && leapYear(year) ? 29 : days[month - 1];
}

QString twoDigits(int value) { return QString::number(value).rightJustified(2, u'0'); }

// Tests ranges alone, so digits and punctuation inside them would count too;
// firstStrongDirection() asks only about letters.
bool rightToLeftCodePoint(char32_t c) {
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) ||
           (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF);
}

bool isLetter(char32_t c) {
    switch (QChar::category(c)) {
        case QChar::Letter_Uppercase:
        case QChar::Letter_Lowercase:
        case QChar::Letter_Titlecase:
        case QChar::Letter_Modifier:
        case QChar::Letter_Other:
            return true;
        default:
            return false;
    }
}

}  // namespace

QString groupDigits(const QString& text) { return QString::fromStdString(groupDigitText(text.toStdString())); }

QString displayDecimal(const QString& text, int fraction) {
    return QString::fromStdString(readableDecimalText(text.toStdString(), fraction));
}

// Changes the sign in the text itself, so no digit is lost or rounded: "12.50" gives "-12.50" and
// "-3" gives "3".
QString negatedDecimal(const QString& text) {
    const QString plain = trimmedText(text);
    const bool minus = plain.startsWith(u'-');
    const QStringView digits = QStringView(plain).mid(minus ? 1 : 0);
    const qsizetype point = digits.indexOf(u'.');
    const QStringView whole = point < 0 ? digits : digits.left(point);
    const QStringView fraction = point < 0 ? QStringView() : digits.mid(point + 1);
    // Anything but digits with an optional fraction, such as "1,000" or "+5", comes back as given,
    // untrimmed.
    if (!allDigits(whole) || (point >= 0 && !allDigits(fraction))) return text;
    const bool zero = std::all_of(digits.begin(), digits.end(), [](QChar c) { return c == u'0' || c == u'.'; });
    // Zero never gets a minus sign: "-0.00" gives "0.00".
    if (zero) return digits.toString();
    return minus ? digits.toString() : u'-' + digits.toString();
}

QString roundedMoney(const QString& amount) {
    constexpr int kShownScale = 2;
    try {
        const BigInteger units = ExactDecimal::parseUnits(trimmedText(amount).toStdString(), Money::kScale, Money::kDigits);
        // Works on whole units, free of floating-point error. Halves go away from zero, so 2.345
        // counts as 2.35 and -2.345 as -2.35.
        const BigInteger shown = roundUnits(units, Money::kScale, kShownScale, Rounding::halfAwayFromZero);
        // The second call only brings the rounded value back to the scale of Money, which
        // moneyText() is given.
        return QString::fromStdString(moneyText(roundUnits(shown, kShownScale, Money::kScale, Rounding::halfAwayFromZero)));
    } catch (const FormatException&) {
        return amount;
    }
}

QString displayMoney(const QString& currency, const QString& amount, bool arabic) {
    const QString shown = displayDecimal(amount, 2);
    // English puts the currency before the amount, Arabic after it; only EGP has an Arabic form
    // here, other codes stay as they are.
    if (!arabic) return currency + u' ' + shown;
    const QString written = currency == QLatin1String("EGP") ? QStringLiteral("ج.م") : currency;
    return shown + u' ' + written;
}

QString displayMoney(const QString& currency, const Money& amount, bool arabic) {
    return displayMoney(currency, QString::fromStdString(amount.toWire()), arabic);
}

QString shownMoney(const QString& currency, const QString& amount, bool arabic) {
    // Rounded before formatting, so displayMoney() gets an amount already at two places.
    return displayMoney(currency, roundedMoney(amount), arabic);
}

QString shownMoney(const QString& currency, const Money& amount, bool arabic) {
    return shownMoney(currency, QString::fromStdString(amount.toWire()), arabic);
}

std::optional<int> daysUntil(const QString& day, const QDate& today) {
    if (!startsWithIsoDay(day)) return std::nullopt;
    const QStringView text(day);
    // Counting on from 1 January lets a day that does not exist roll over: "2024-02-30" becomes 1
    // March 2024. formatBusinessDate() refuses such a day instead.
    const QDate target = QDate(digitsValue(text.mid(0, 4)), 1, 1)
                             .addMonths(digitsValue(text.mid(5, 2)) - 1)
                             .addDays(digitsValue(text.mid(8, 2)) - 1);
    // Negative for a day already past, which daysLeft() words as expired.
    return static_cast<int>(today.daysTo(target));
}

QString monthName(int month, bool arabic) {
    static const std::array<QString, 12> english = {
        QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"), QStringLiteral("Apr"),
        QStringLiteral("May"), QStringLiteral("Jun"), QStringLiteral("Jul"), QStringLiteral("Aug"),
        QStringLiteral("Sep"), QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};
    static const std::array<QString, 12> arabicNames = {
        QStringLiteral("يناير"), QStringLiteral("فبراير"), QStringLiteral("مارس"), QStringLiteral("أبريل"),
        QStringLiteral("مايو"),  QStringLiteral("يونيو"),  QStringLiteral("يوليو"), QStringLiteral("أغسطس"),
        QStringLiteral("سبتمبر"), QStringLiteral("أكتوبر"), QStringLiteral("نوفمبر"), QStringLiteral("ديسمبر")};
    // Keeps the index in range; a month outside 1 to 12 has an empty name.
    if (month < 1 || month > 12) return {};
    return arabic ? arabicNames[month - 1] : english[month - 1];
}

// Days run from 1 for Monday to 7 for Sunday, as in QDate::dayOfWeek().
QString weekdayName(int day, bool arabic) {
    static const std::array<QString, 7> english = {QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral("Wed"),
                                                   QStringLiteral("Thu"), QStringLiteral("Fri"), QStringLiteral("Sat"),
                                                   QStringLiteral("Sun")};
    static const std::array<QString, 7> arabicNames = {QStringLiteral("إثنين"), QStringLiteral("ثلاثاء"),
                                                       QStringLiteral("أربعاء"), QStringLiteral("خميس"),
                                                       QStringLiteral("جمعة"),  QStringLiteral("سبت"),
                                                       QStringLiteral("أحد")};
    if (day < 1 || day > 7) return {};
    return arabic ? arabicNames[day - 1] : english[day - 1];
}

QString formatBusinessDate(const QString& day, bool arabic) {
    // Exactly ten characters, so a day followed by a time comes back unchanged; formatMonthYear()
    // accepts that longer text.
    if (day.size() != 10 || !startsWithIsoDay(day)) return day;
    const QStringView text(day);
    const int year = digitsValue(text.mid(0, 4));
    const int month = digitsValue(text.mid(5, 2));
    const int date = digitsValue(text.mid(8, 2));
    // A day the calendar would move to another one is no business date.
    if (month < 1 || month > 12 || date < 1 || date > daysInMonth(year, month)) return day;
    // The day loses its leading zero: "2024-03-05" gives "5 Mar 2024".
    return QString::number(date) + u' ' + monthName(month, arabic) + u' ' + QString::number(year);
}

QString formatMonthYear(const QString& text, bool arabic) {
    // The day's digits must be there but their value is ignored: "2024-03-99" gives "Mar 2024".
    if (!startsWithIsoDay(text)) return text;
    const int month = digitsValue(QStringView(text).mid(5, 2));
    if (month < 1 || month > 12) return text;
    return monthName(month, arabic) + u' ' + text.left(4);
}

QString formatClockTime(const QDateTime& at) {
    const QTime time = at.time();
    return twoDigits(time.hour()) + u':' + twoDigits(time.minute());
}

QString formatDate(const QDateTime& at, bool arabic) {
    // Goes through the ISO text to share one layout with business dates; an invalid date gives
    // empty text.
    return formatBusinessDate(at.date().toString(QStringLiteral("yyyy-MM-dd")), arabic);
}

QString formatDateAndTime(const QDateTime& at, bool arabic) { return formatDate(at, arabic) + u' ' + formatClockTime(at); }

QString formatDayTime(const QDateTime& at, const QDate& today, bool arabic) {
    const QDate date = at.date();
    QString text = QString::number(date.day()) + u' ' + monthName(date.month(), arabic);
    // The year is shown only when it is not the year of `today`.
    if (date.year() != today.year()) text += u' ' + QString::number(date.year());
    return text + u' ' + formatClockTime(at);
}

QDateTime localDateTime(const ProtocolInstant& instant) {
    const std::int64_t micros = instant.microseconds();
    // Division truncates towards zero, so times before 1970 need one less to round down: -1500
    // microseconds give -1 - 1 = -2 milliseconds, while 1500 give 1.
    const std::int64_t millis = micros / 1000 - (micros % 1000 < 0 ? 1 : 0);
    return QDateTime::fromMSecsSinceEpoch(millis, Qt::LocalTime);
}

QString formatLocalTime(const ProtocolInstant& instant) { return formatClockTime(localDateTime(instant)); }

QString formatLocalDate(const ProtocolInstant& instant, bool arabic) { return formatDate(localDateTime(instant), arabic); }

QString formatLocalDayTime(const ProtocolInstant& instant, bool arabic) {
    return formatDayTime(localDateTime(instant), QDate::currentDate(), arabic);
}

QString daysLeft(int days) {
    if (days < 0) return ToveraLanguage::tr(QStringLiteral("Expired"), QStringLiteral("منتهي الصلاحية"));
    if (days == 0) return ToveraLanguage::tr(QStringLiteral("Today"), QStringLiteral("اليوم"));
    // Only counts from 1 up arrive here. Arabic needs five forms: one, two, 3 to 10, 11 to 99, and
    // the rest.
    return counted(days, {QStringLiteral("1 day"), QStringLiteral("%1 days")},
                   {QStringLiteral("يوم واحد"), QStringLiteral("يومان"), QStringLiteral("%1 أيام"),
                    QStringLiteral("%1 يومًا"), QStringLiteral("%1 يوم")});
}

// Wraps the text in U+2068 and U+2069, so it takes its direction from its own first strong
// character and does not reorder the text around it.
QString firstStrongIsolate(const QString& text) { return QChar(0x2068) + text + QChar(0x2069); }

// U+2066 forces left to right whatever the text holds, which keeps its parts in order inside an
// Arabic line.
QString ltrIsolate(const QString& text) { return QChar(0x2066) + text + QChar(0x2069); }

// Passes through UTF-8 to use the same trimming rule as the protocol code.
QString trimmedText(const QString& text) {
    const std::string utf8 = text.toStdString();
    return QString::fromStdString(std::string(trimWhiteSpace(utf8)));
}

bool isBlankText(const QString& text) { return isBlank(text.toStdString()); }

std::optional<Qt::LayoutDirection> firstStrongDirection(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        // Characters beyond U+FFFF take two units; they are joined before the test, and the second
        // unit is skipped.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        // Digits, spaces and signs are passed over, so "12 كتاب" is right to left and "123" has no
        // direction.
        if (isLetter(c)) return rightToLeftCodePoint(c) ? Qt::RightToLeft : Qt::LeftToRight;
    }
    return std::nullopt;
}

}  // namespace tovera
