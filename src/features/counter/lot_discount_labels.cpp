/*
 * Writes the small notes that explain a price: the price before a lot discount, the discounts of
 * an order line and the tax added on top of it. Amounts are read leniently through OrderMoney,
 * then rounded and formatted for display, with the sign added last. Notes for an order line are
 * none when there is nothing to explain, so the caller can leave the row out.
 */
#include "features/counter/lot_discount_labels.h"

#include <QStringList>

#include "features/counter/order_money.h"
#include "ui/display_formats.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

QString shownAmount(const BigInteger& units) { return displayDecimal(roundedMoney(QString::fromStdString(moneyText(units)))); }

// Signed as every discount the counter, the orders and the receipt show.
QString discountAmount(const BigInteger& units) { return negatedDecimal(shownAmount(units)); }

// The sign stays in front of the amount on an Arabic line.
QString arabicAmount(const QString& amount) { return ltrIsolate(amount); }

}  // namespace

// Both values go into a single arg call, which fills the places in one pass. A choice without a
// lot percent leaves that place empty.
QString lotWasLabel(const CounterChoice& choice) {
    const QString price = displayDecimal(roundedMoney(QString::fromStdString(choice.price)));
    const QString percent = QString::fromStdString(choice.lotPercent.value_or(""));
    return ToveraLanguage::tr(QStringLiteral("was %1 · %2% off").arg(price, percent),
                              QStringLiteral("كان %1 · خصم %2%").arg(price, percent));
}

std::optional<QString> lineDiscountLabel(const std::optional<Json>& snapshot) {
    if (!snapshot) return std::nullopt;
    // A missing or malformed amount counts as zero here, and zero drops its piece from the label
    // rather than failing the whole line.
    const BigInteger lot = OrderMoney::units(snapshotText(snapshot, "lot_quoted_amount"));
    const BigInteger customer = OrderMoney::units(snapshotText(snapshot, "customer_amount"));
    QStringList pieces;
    if (lot > 0) {
        const QString percent = QString::fromStdString(snapshotText(snapshot, "lot_percent").value_or(""));
        // The percent and its amount never break apart on an Arabic line.
        pieces << ToveraLanguage::tr(QStringLiteral("Lot discount %1% %2").arg(percent, discountAmount(lot)),
                                     QStringLiteral("خصم التشغيلة %1%\u00A0%2").arg(percent, arabicAmount(discountAmount(lot))));
    }
    if (customer > 0) {
        const QString amount = discountAmount(customer);
        // The customer's part has its full wording when it stands alone and a shorter one behind a
        // lot discount: "Lot discount … · customer …".
        pieces << (pieces.isEmpty()
                       ? ToveraLanguage::tr(QStringLiteral("Customer discount %1").arg(amount),
                                            QStringLiteral("خصم العميل %1").arg(arabicAmount(amount)))
                       : ToveraLanguage::tr(QStringLiteral("customer %1").arg(amount),
                                            QStringLiteral("العميل %1").arg(arabicAmount(amount))));
    }
    if (pieces.isEmpty()) return std::nullopt;
    return pieces.join(QStringLiteral(" · "));
}

// Only taxes outside the price count, as OrderMoney::taxOnTop sums them. The plus sign is part of
// the isolated amount, so it stays in front in Arabic too.
std::optional<QString> lineTaxOnTopLabel(const CounterOrderLine& line) {
    const BigInteger added = OrderMoney::taxOnTop(line);
    if (added <= 0) return std::nullopt;
    const QString amount = u'+' + shownAmount(added);
    return ToveraLanguage::tr(QStringLiteral("Tax on top %1").arg(amount), QStringLiteral("ضريبة مضافة %1").arg(arabicAmount(amount)));
}

}  // namespace tovera
