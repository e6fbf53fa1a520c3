/*
 * Works on the characters of the text without parsing a number, so no digit is lost to rounding;
 * the money form is built on the plain form.
 */
#include "features/main/count_numbers.h"

namespace tovera {

QString plainDecimal(const QString& text) {
    // Without this check the loop would eat the zeros of a whole number and turn "100" into "1".
    if (!text.contains(u'.')) return text;
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u'0') --end;
    if (end == text.size()) return text;
    if (end > 0 && text[end - 1] == u'.') --end;
    return text.left(end);
}

QString moneyDecimal(const QString& text) {
    if (text.isEmpty()) return text;
    QString plain = plainDecimal(text);
    const qsizetype point = plain.indexOf(u'.');
    if (point < 0) return plain + QStringLiteral(".00");
    // "12.5000" arrives here as "12.5", where 4 - 2 - 1 is 1, so one zero is added; "12.345" keeps
    // its three decimals.
    if (plain.size() - point - 1 == 1) plain += u'0';
    return plain;
}

}  // namespace tovera
