/*
 * Composes the printed voucher of a supplier payment as a list of slip parts, gathered in printing
 * order and handed to the page at the end. The heading and parties come first, then either a
 * single advance row or the bills and credit notes with their difference, then the withholding and
 * the net paid. Amounts arrive as decimal text and are shown through one formatter; the only
 * arithmetic here runs on whole 1/10000 units, so no floating-point rounding enters.
 */
#include "features/printing/payment_voucher.h"

#include <QRegularExpression>

#include "features/accounting/common/money_text.h"
#include "features/printing/slip_scaffold.h"
#include "protocol/accounting/payments.h"
#include "protocol/core/exact_values.h"
#include "ui/display_formats.h"

namespace tovera {
namespace {

// The typographic minus is for display only; voucherUnits reads the plain hyphen.
const QString kMinus = QStringLiteral("\u2212");

QString text(const std::string& value) { return QString::fromStdString(value); }

}  // namespace

namespace {

// The 1/10000 units of a decimal text, for exact subtraction.
BigInteger unitsOf(const std::string& value) {
    // The sign is split off first, so that integerFromDigits receives digits alone, and is put
    // back on the result.
    const QString units = voucherUnits(QString::fromStdString(value));
    const bool negative = units.startsWith(u'-');
    const BigInteger magnitude = integerFromDigits(units.mid(negative ? 1 : 0).toStdString());
    return negative ? BigInteger(-magnitude) : magnitude;
}

}  // namespace

// Joins the whole part to exactly four decimals: "12.5" gives "125000" and "-.25" gives "-02500".
// Further decimals are cut, not rounded, so "1.23456" gives "12345". Text that isn't a plain
// decimal, such as "+5", gives "0".
QString voucherUnits(const QString& value) {
    static const QRegularExpression decimal(QRegularExpression::anchoredPattern(QStringLiteral("(-?)(\\d*)(?:\\.(\\d*))?")));
    const QRegularExpressionMatch match = decimal.match(value.trimmed());
    if (!match.hasMatch()) return QStringLiteral("0");
    const QString whole = match.captured(2).isEmpty() ? QStringLiteral("0") : match.captured(2);
    return match.captured(1) + whole + match.captured(3).leftJustified(4, u'0', true);
}

QWidget* paymentVoucher(const Payment& payment, bool arabic, const QString& currency,
                        const std::optional<QString>& withholdingBasis, double width) {
    // From 576 dots the slip takes the sizes 28 and 20 and margins of 24; below that, 22 and 16
    // with margins of 16.
    const bool wide = width >= 576;
    const SlipScaffold slip(arabic, width, wide ? 28 : 22, wide ? 20 : 16, 1.3);
    const double t = slip.titleSize();
    const double b = slip.bodySize();
    const auto money = [&](const std::string& amount) { return accountingMoney(currency, text(amount), arabic); };
    // An amount taken off reads with its minus, unless nothing was taken off.
    const auto takenOff = [&](const std::string& amount) {
        const QString shown = money(amount);
        // Compares the formatted texts, so an amount that displays the same as "0" gets no minus,
        // however its zero is spelled.
        return shown == money("0") ? shown : kMinus + shown;
    };
    // The base options of the rows; the withholding and net rows start from copies, so they keep
    // the same end direction.
    SlipScaffold::Row plain;
    plain.endDirection = arabic ? Qt::RightToLeft : Qt::LeftToRight;
    const auto row = [&](const QString& label, const QString& value) { return slip.row(label, value, plain); };

    std::vector<QWidget*> parts;
    // The legal name is preferred, with the everyday name standing in when it is empty; the
    // supplier row below does the same.
    parts.push_back(slip.centered(text(payment.pharmacyLegalName.empty() ? payment.pharmacyName : payment.pharmacyLegalName), t, true));
    parts.push_back(slip.centered(slip.t(QStringLiteral("Payment voucher"), QStringLiteral("سند صرف")), b, true));
    // Isolated, so an Arabic date keeps its order beside the Latin number.
    parts.push_back(slip.centered(firstStrongIsolate(text(payment.number)) + QStringLiteral(" · ") +
                                      firstStrongIsolate(formatBusinessDate(text(payment.date), arabic)),
                                  b));
    if (payment.reversed()) parts.push_back(slip.centered(slip.t(QStringLiteral("REVERSED"), QStringLiteral("معكوس")), t, true));
    parts.push_back(slip.rule());
    parts.push_back(row(slip.t(QStringLiteral("Paid to"), QStringLiteral("مدفوع إلى")),
                        text(payment.supplierLegalName.empty() ? payment.supplierName : payment.supplierLegalName)));
    // The row is left out entirely when there is no tax number.
    if (payment.supplierTaxNumber) {
        parts.push_back(row(slip.t(QStringLiteral("Tax number"), QStringLiteral("الرقم الضريبي")), text(*payment.supplierTaxNumber)));
    }
    // A payment without a money account was settled by credit notes alone according to this row,
    // and the net row changes its label on the same condition.
    parts.push_back(row(slip.t(QStringLiteral("Paid from"), QStringLiteral("الدفع من")),
                        payment.moneyAccountName ? text(*payment.moneyAccountName)
                                                 : slip.t(QStringLiteral("Credit notes only"), QStringLiteral("إشعارات دائن فقط"))));
    parts.push_back(slip.rule());
    // An advance has no bill or credit rows to list, so its gross amount stands alone and the
    // subtraction is skipped.
    if (payment.advance()) {
        parts.push_back(row(slip.t(QStringLiteral("Advance payment"), QStringLiteral("دفعة مقدمة")), money(payment.gross)));
    } else {
        for (const PaymentBill& bill : payment.bills) {
            // Shows the invoice number if there is one, else the bill's own number.
            parts.push_back(row(slip.t(QStringLiteral("Invoice "), QStringLiteral("فاتورة ")) + text(bill.invoiceNumber.value_or(bill.number)),
                                money(bill.amount)));
        }
        for (const PaymentCreditNote& note : payment.creditNotes) {
            parts.push_back(row(slip.t(QStringLiteral("Credit note "), QStringLiteral("إشعار دائن ")) + text(note.number),
                                takenOff(note.amount)));
        }
        parts.push_back(slip.rule());
        // Uses the payment's totals instead of adding up the printed rows. Gross "150.00" and
        // credit "20.5" give 1500000 - 205000 = 1295000 units, which is 129.5.
        const BigInteger less = unitsOf(payment.gross) - unitsOf(payment.creditUsed);
        parts.push_back(row(slip.t(QStringLiteral("Bills less credit"), QStringLiteral("الفواتير ناقص الدائن")),
                            money(moneyText(less))));
    }
    SlipScaffold::Row withheld = plain;
    // Without a basis this stays empty, and the row still prints its amount.
    withheld.sub = withholdingBasis;
    parts.push_back(slip.row(slip.t(QStringLiteral("Withholding kept for the tax authority"),
                                    QStringLiteral("الخصم تحت حساب الضريبة المحجوز لمصلحة الضرائب")),
                             takenOff(payment.withholding), withheld));
    parts.push_back(slip.rule());
    SlipScaffold::Row bold = plain;
    bold.bold = true;
    // The net amount is the one row set bold, and it names the account the money left, if there is
    // one.
    parts.push_back(slip.row(payment.moneyAccountName
                                 ? slip.t(QStringLiteral("Paid from "), QStringLiteral("المدفوع من ")) + text(*payment.moneyAccountName)
                                 : slip.t(QStringLiteral("Paid in money"), QStringLiteral("المدفوع نقدًا")),
                             money(payment.netPaid), bold));
    // The space belongs to the closing line, so both disappear when no name was recorded.
    if (payment.createdByName) {
        parts.push_back(SlipScaffold::space(12));
        parts.push_back(slip.line(slip.t(QStringLiteral("Saved by "), QStringLiteral("حفظه ")) + text(*payment.createdByName), b * 0.85));
    }
    const int margin = wide ? 24 : 16;
    return slip.page(parts, QMargins(margin, margin, margin, margin), QStringLiteral("payment-voucher"));
}

}  // namespace tovera
