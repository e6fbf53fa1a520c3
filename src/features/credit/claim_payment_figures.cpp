/*
 * Does the exact sums for one insurance payment against one claim. Amounts arrive as text, are
 * checked by typedAmountOk and are turned into whole units by creditUnits, so adding and
 * subtracting never rounds.
 */
#include "features/credit/claim_payment_figures.h"

#include <QRegularExpression>

#include "features/accounting/common/accounting_words.h"
#include "features/credit/credit_words.h"
#include "ui/display_formats.h"

namespace tovera {

BigInteger creditUnits(const QString& text) { return accounting::units(text); }

BigInteger creditUnits(const Json& object, const char* key) { return creditUnits(creditText(object, key)); }

bool typedAmountOk(const QString& text) {
    // The whole text must match: "12" and "12.50" pass, while "12.", ".5", "1,000" and "-3" fail.
    static const QRegularExpression typed(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+(\\.[0-9]{1,2})?")));
    const QString trimmed = trimmedText(text);
    return trimmed.isEmpty() || typed.match(trimmed).hasMatch();
}

QString typedOrZero(const QString& text) {
    const QString trimmed = trimmedText(text);
    return trimmed.isEmpty() ? QStringLiteral("0") : trimmed;
}

// With 100 claimed, 30 rejected earlier and 15 and 5 picked now, 50 is left.
BigInteger rejectRoom(const QString& claimed, const QString& rejected, const std::vector<QString>& taken) {
    BigInteger room = creditUnits(claimed) - creditUnits(rejected);
    for (const QString& amount : taken) room -= creditUnits(amount);
    return room;
}

ClaimPaymentFigures::ClaimPaymentFigures(const QString& open, QString received, const std::vector<QString>& rejected,
                                         QString withheld)
    : received(std::move(received)), withheld(std::move(withheld)), openBefore(creditUnits(open)), rejectedTotal(0) {
    for (const QString& amount : rejected) rejectedTotal += creditUnits(amount);
}

// Received 300, withheld 20 and rejected 50 settle 370; with 500 open before, openAfter() gives
// 130.
BigInteger ClaimPaymentFigures::thisPayment() const {
    return creditUnits(received) + creditUnits(withheld) + rejectedTotal;
}

BigInteger ClaimPaymentFigures::openAfter() const { return openBefore - thisPayment(); }

bool ClaimPaymentFigures::typedOk() const { return typedAmountOk(received) && typedAmountOk(withheld); }

}  // namespace tovera
