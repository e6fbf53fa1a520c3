/*
 * Works out in exact integers the fee a card settlement implies and whether it lies near the
 * expected one. FeeCheck does its sums once, in the constructor: trimPercent tidies the setting,
 * applyPercent turns it into an amount, and the getters hand out the results. percentOf goes the
 * other way, from two amounts to a percentage for display.
 */
#include "features/accounting/banks/card_fee_check.h"

#include <QRegularExpression>

#include "features/accounting/common/accounting_words.h"
#include "protocol/core/few_digits.h"
#include "ui/display_formats.h"
#include "ui/tovera_language.h"

namespace tovera::banks {
namespace {

BigInteger magnitude(const BigInteger& value) { return value < 0 ? BigInteger(-value) : value; }

}  // namespace

QString percentOf(const BigInteger& part, const BigInteger& whole) {
    if (whole == 0) return QStringLiteral("0.00");
    // Scaling by 10,000 counts in hundredths of a percent: 25 of 1,000 gives 250, shown as "2.50".
    // A negative whole hands its sign to the numerator, so the divisor stays positive.
    const BigInteger numerator = whole < 0 ? BigInteger(-part * 10000) : BigInteger(part * 10000);
    const BigInteger hundredths = roundQuotient(numerator, magnitude(whole), Rounding::halfAwayFromZero);
    const BigInteger shown = magnitude(hundredths);
    const QString fraction = QString::fromStdString(BigInteger(shown % 100).str()).rightJustified(2, u'0');
    // The sign is written apart because shown / 100 is 0 for -0.30% and would lose it.
    return (hundredths < 0 ? QStringLiteral("-") : QString()) + QString::fromStdString(BigInteger(shown / 100).str()) +
           u'.' + fraction;
}

BigInteger applyPercent(const BigInteger& amount, const QString& percent) {
    static const QRegularExpression plain(QRegularExpression::anchoredPattern(QStringLiteral("(\\d+)(?:\\.(\\d+))?")));
    const QRegularExpressionMatch match = plain.match(trimmedText(percent));
    if (!match.hasMatch()) return 0;
    const QString digits = match.captured(1) + match.captured(2);
    if (static_cast<std::size_t>(digits.size()) > kMaxDecimalDigits) return 0;
    const QString fraction = match.captured(2);
    const BigInteger rate = integerFromFewDigits(digits.toStdString());
    // The 100 undoes the percent and each decimal adds a factor of ten: "2.5" gives rate 25 and
    // scale 1,000, so 1,000,000 becomes 25,000.
    BigInteger scale = 100;
    for (qsizetype digit = 0; digit < fraction.size(); ++digit) scale *= 10;
    return roundQuotient(amount * rate, scale, Rounding::halfAwayFromZero);
}

QString trimPercent(const std::optional<QString>& percent) {
    if (!percent || percent->isEmpty()) return QStringLiteral("0");
    QString text = *percent;
    // Without a point the zeros belong to the whole number: "100" would shrink to "1".
    if (!text.contains(u'.')) return text;
    while (text.endsWith(u'0')) text.chop(1);
    if (text.endsWith(u'.')) text.chop(1);
    return text;
}

// Members are set in their declaration order, which must keep percent_ and fixedFee_ before
// expected_, and within_ last. For sales of 10,000,000, 9,750,000 received and "2.5", fee_ and
// expected_ are 250,000 and allowed_ is 50,000; a fee of exactly 300,000 would still be within.
FeeCheck::FeeCheck(const BigInteger& received, const std::optional<QString>& fixedFee,
                   const std::optional<QString>& percent, const BigInteger& sales)
    : sales_(sales), received_(received), fixedFee_(fixedFee ? accounting::units(*fixedFee) : BigInteger(0)),
      percent_(trimPercent(percent)), fee_(sales - received), expected_(applyPercent(sales, percent_) + fixedFee_),
      allowed_(applyPercent(magnitude(sales), QStringLiteral("0.5"))),
      within_(magnitude(BigInteger(fee_ - expected_)) <= allowed_) {}

QString FeeCheck::settingText(const AccountingScope& scope) const {
    if (fixedFee_ == 0) return percent_ + u'%';
    const QString fixed = accounting::money(scope, QString::fromStdString(moneyText(fixedFee_)));
    return ToveraLanguage::tr(QStringLiteral("%1% + %2 fixed").arg(percent_, fixed),
                              QStringLiteral("%1% + %2 ثابتة").arg(percent_, fixed));
}

}  // namespace tovera::banks
