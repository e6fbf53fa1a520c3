/*
 * Turns amounts, dates and day counts into the text that accounting screens show, and reads typed
 * amounts as exact units. The language is looked up at the time of the call, so a text already
 * made does not follow a later switch. minusMoney ends in money, shortDay starts from day and
 * validAmount relies on units, so a change to one of those reaches its callers.
 */
#include "features/accounting/common/accounting_words.h"

#include <QRegularExpression>
#include <QStringList>

#include "features/accounting/common/accounting_scope.h"
#include "features/accounting/common/money_text.h"
#include "protocol/accounting/withholding.h"
#include "ui/display_formats.h"
#include "ui/tovera_language.h"

namespace tovera::accounting {

namespace {

// What shows for an amount the service left out: a dash, never a currency alone.
const QString kNoAmount = QStringLiteral("—");

}  // namespace

QString money(const AccountingScope& scope, const QString& amount) {
    if (trimmedText(amount).isEmpty()) return kNoAmount;
    return accountingMoney(scope.workspace().currency(), amount, ToveraLanguage::isArabic());
}

QString minusMoney(const AccountingScope& scope, const QString& amount) {
    // Blank is tested before the sign is turned, so negatedDecimal is not handed an empty text.
    if (trimmedText(amount).isEmpty()) return kNoAmount;
    return money(scope, negatedDecimal(amount));
}

QString dotted(const QStringList& parts) {
    QStringList shown;
    for (const QString& part : parts) {
        // Trimming only decides whether a part counts; it is joined as given. The parts "A", " "
        // and "B" give "A · B".
        if (!trimmedText(part).isEmpty()) shown << part;
    }
    return shown.join(QStringLiteral(" · "));
}

QString day(const QString& date) { return formatBusinessDate(date, ToveraLanguage::isArabic()); }

QString readableIsoDates(const QString& text) {
    static const QRegularExpression isoDay(QStringLiteral("\\d{4}-\\d{2}-\\d{2}"));
    static const QRegularExpression arabicLetter(QStringLiteral("[\\x{0600}-\\x{06FF}]"));
    static const QRegularExpression latinLetter(QStringLiteral("[A-Za-z]"));
    // A text the service wrote in English keeps English dates, so no line reads half in one language.
    const bool english = !text.contains(arabicLetter) && text.contains(latinLetter);
    // A text without any letters, such as a bare "2024-03-05", is not English and so follows the
    // screen's language.
    const bool arabic = ToveraLanguage::isArabic() && !english;
    QString written;
    qsizetype at = 0;
    // Copies the text between matches as it stands and swaps only the dates. In "Due 2024-03-05 or
    // later" the match runs from 4 to 14: "Due " and the written day are added, and the tail from
    // 14 follows after the loop.
    for (QRegularExpressionMatchIterator found = isoDay.globalMatch(text); found.hasNext();) {
        const QRegularExpressionMatch match = found.next();
        written += text.mid(at, match.capturedStart() - at) + formatBusinessDate(match.captured(), arabic);
        at = match.capturedEnd();
    }
    written += text.mid(at);
    // On an Arabic screen the service's English wording stands apart whole, in its own direction.
    if (ToveraLanguage::isArabic() && english) return QChar(0x2068) + written + QChar(0x2069);
    return written;
}

QString shortDay(const QString& date) {
    const QString shown = day(date);
    const QStringList words = shown.split(u' ');
    // "5 Mar 2024" splits into three words and gives "5 Mar". With any other number of words the
    // text stays whole, so an unreadable date is not cut.
    return words.size() == 3 ? words[0] + u' ' + words[1] : shown;
}

QString lateWords(std::optional<int> daysLate, std::optional<int> dueIn) {
    // Lateness wins over the due day: 3 late gives "3 days late" whatever dueIn holds. With 0 late
    // and 5 to go it is "in 5 days", and with neither given "due today".
    const int late = daysLate.value_or(0);
    if (late > 0) {
        return ToveraLanguage::tr(QStringLiteral("%1 days late").arg(late), QStringLiteral("متأخرة %1 يومًا").arg(late));
    }
    const int due = dueIn.value_or(0);
    if (due == 0) return ToveraLanguage::tr(QStringLiteral("due today"), QStringLiteral("تستحق اليوم"));
    return ToveraLanguage::tr(QStringLiteral("in %1 days").arg(due), QStringLiteral("بعد %1 يومًا").arg(due));
}

BigInteger units(const QString& text) { return amountUnits(text.toStdString()); }

bool validAmount(const QString& text) {
    static const QRegularExpression amount(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+(\\.[0-9]{1,2})?")));
    // The pattern sets the form and units the size: "12.50" passes, "12.505" fails the pattern,
    // and "0.00" fits it but is not above zero.
    return amount.match(trimmedText(text)).hasMatch() && units(text) > 0;
}

}  // namespace tovera::accounting
