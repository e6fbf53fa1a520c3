#include "features/accounting/common/money_text.h"

#include <QRegularExpression>

#include "ui/display_formats.h"

namespace tovera {

QString accountingAmount(const QString& text) {
    static const QRegularExpression decimal(QRegularExpression::anchoredPattern(QStringLiteral("(-?)(\\d+)(?:\\.(\\d+))?")));
    const QRegularExpressionMatch match = decimal.match(text.trimmed());
    if (!match.hasMatch()) return text;
    const QString fraction = match.captured(3).leftJustified(3, u'0');
    // Hundredths as digits, one added when the third decimal is 5 or more.
    QString hundredths = match.captured(2) + fraction.left(2);
    if (fraction.at(2) >= u'5') {
        int at = static_cast<int>(hundredths.size()) - 1;
        while (at >= 0 && hundredths.at(at) == u'9') hundredths[at--] = u'0';
        if (at < 0) hundredths.prepend(u'1');
        else hundredths[at] = QChar(hundredths.at(at).unicode() + 1);
    }
    while (hundredths.size() > 3 && hundredths.startsWith(u'0')) hundredths.remove(0, 1);
    hundredths = hundredths.rightJustified(3, u'0');
    const bool zero = !hundredths.contains(QRegularExpression(QStringLiteral("[1-9]")));
    const QString shown = groupDigits(hundredths.left(hundredths.size() - 2)) + u'.' + hundredths.right(2);
    return (match.captured(1).isEmpty() || zero ? QString() : QStringLiteral("-")) + shown;
}

QString accountingMoney(const QString& currency, const QString& amount, bool arabic) {
    const QString shown = accountingAmount(amount);
    if (!arabic) return currency + u' ' + shown;
    return shown + u' ' + (currency == u"EGP" ? QStringLiteral("ج.م") : currency);
}

}  // namespace tovera
