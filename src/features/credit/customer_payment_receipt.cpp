/*
 * Lays out one payment receipt as a column of rows on a SlipScaffold, used alike for the printed
 * slip and the preview on screen. A saved payment supplies the values when there is one; before
 * that the form's named values fill the same rows. The change and balance blocks are added when
 * their figures exist, so the slip's length varies.
 */
#include "features/credit/customer_payment_receipt.h"

#include "features/printing/slip_scaffold.h"
#include "main_runtime/credit/credit_math.h"
#include "protocol/core/exact_values.h"
#include "ui/display_formats.h"

namespace tovera {

QWidget* customerPaymentReceipt(const std::optional<CustomerPaymentRecord>& payment, bool arabic,
                                const QString& currency, const QString& pharmacyName, double width,
                                const CustomerPaymentNamed& named) {
    const bool wide = width >= 576;
    const double title = wide ? 26 : 20;
    const double text = wide ? 19 : 15;
    const int margin = wide ? 24 : 16;
    const SlipScaffold slip(arabic, width, title, text, 1.3);
    const auto money = [&](const BigInteger& units) {
        return displayMoney(currency, QString::fromStdString(moneyText(units)), arabic);
    };
    // Without a saved payment and without a valid typed amount the receipt still draws, with an
    // amount of 0.
    const BigInteger amount = payment ? payment->amount : named.amount.value_or(0);
    const QString customer = payment ? QString::fromStdString(payment->customerName) : named.customerName;
    const QString method = payment ? QString::fromStdString(payment->methodName) : named.methodName;
    // A saved payment without its own balance falls back to the named one; if that is empty too,
    // the balance block below is left out.
    const std::optional<BigInteger> before = payment && payment->balanceBefore ? payment->balanceBefore : named.balanceBefore;
    const Qt::LayoutDirection values = arabic ? Qt::RightToLeft : Qt::LeftToRight;
    std::vector<QWidget*> rows{
        slip.centered(pharmacyName, title, true),
        slip.centered(slip.t(QStringLiteral("Customer payment"), QStringLiteral("دفعة عميل")), text, true),
        slip.centered(payment ? QString::fromStdString(payment->number)
                              : slip.t(QStringLiteral("Number given at save"), QStringLiteral("يُعطى الرقم عند الحفظ")),
                      text),
        slip.rule(),
        slip.row(slip.t(QStringLiteral("Customer"), QStringLiteral("العميل")), customer, {.endDirection = values}),
        slip.row(slip.t(QStringLiteral("Paid by %1"), QStringLiteral("مدفوع %1")).arg(method), money(amount),
                 {.bold = true, .endDirection = values}),
    };
    // Strictly more than the amount: 200 received for 150 adds both rows with a change of 50,
    // while exactly 150 adds neither.
    if (payment && payment->received && *payment->received > amount) {
        rows.push_back(slip.row(slip.t(QStringLiteral("Cash received"), QStringLiteral("النقد المستلم")),
                                money(*payment->received), {.endDirection = values}));
        rows.push_back(slip.row(slip.t(QStringLiteral("Change"), QStringLiteral("الباقي")), money(*payment->received - amount),
                                {.endDirection = values}));
    }
    if (before) {
        rows.push_back(slip.rule());
        rows.push_back(slip.row(slip.t(QStringLiteral("Balance before"), QStringLiteral("الرصيد قبل")), money(*before),
                                {.endDirection = values}));
        // The label spells out the sum: with 500 before and 150 paid it names both figures and the
        // row's value is 350. Nothing is clamped, so paying more than the balance gives a negative
        // result.
        rows.push_back(slip.row(slip.t(QStringLiteral("Balance after = %1 − %2"), QStringLiteral("الرصيد بعد = %1 − %2"))
                                    .arg(QString::fromStdString(show(*before)), QString::fromStdString(show(amount))),
                                money(*before - amount), {.bold = true, .endDirection = values}));
    }
    return slip.page(rows, QMargins(margin, margin, margin, margin), QStringLiteral("customer-payment-receipt"));
}

}  // namespace tovera
