/*
 * Formats text for the receivables reports: isolates left-to-right runs, builds the customer
 * statement path and rewrites the dates and amounts inside server sentences before isolating them
 * on an Arabic page.
 */
#include "features/accounting/reports/receivables_parts.h"

#include <QRegularExpression>

#include "features/accounting/common/money_text.h"
#include "transport/url_encoding.h"
#include "ui/display_formats.h"
#include "ui/tovera_language.h"

namespace tovera::accounting {

namespace {

// Copies the text between matches unchanged and passes each match through `with`; text without a
// match comes back as it was.
QString replaced(const QString& text, const QRegularExpression& pattern, const std::function<QString(const QString&)>& with) {
    QString result;
    qsizetype at = 0;
    for (const QRegularExpressionMatch& match : pattern.globalMatch(text)) {
        result += text.mid(at, match.capturedStart() - at) + with(match.captured(0));
        at = match.capturedEnd();
    }
    return result + text.mid(at);
}

}  // namespace

QString ltr(const QString& text) { return ltrIsolate(text); }

QString statementPath(const std::string& contactId) {
    return QStringLiteral("/accounting/reports/customer-statement?contact=") + QString::fromStdString(encodeQueryValue(contactId));
}

QString serverText(const QString& text) { return ToveraLanguage::isArabic() ? firstStrongIsolate(text) : text; }

QString serverLine(const std::string& text) {
    static const QRegularExpression days(QStringLiteral("\\b\\d{4}-\\d{2}-\\d{2}\\b"));
    // Takes exactly four decimals: "-12.5000" matches, while "1.23456" does not, nor does a number
    // that directly follows another digit or a dot.
    static const QRegularExpression amounts(QStringLiteral("(?<![\\d.])-?\\d+\\.\\d{4}\\b"));
    QString line = replaced(QString::fromStdString(text), days, [](const QString& day) { return formatBusinessDate(day, false); });
    line = replaced(line, amounts, [](const QString& amount) { return accountingAmount(amount); });
    return serverText(line);
}

}  // namespace tovera::accounting
