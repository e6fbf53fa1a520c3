#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace tovera {

struct Payment;

// The voucher of one supplier payment: who was paid from where, the bills
// and credit notes, the withholding kept and the money paid. Its page is
// keyed "payment-voucher".
QWidget* paymentVoucher(const Payment& payment, bool arabic, const QString& currency,
                        const std::optional<QString>& withholdingBasis, double width);

// The integer text of a decimal's 1/10000 units, fraction digits beyond the
// fourth dropped: 12.34567 gives 123456; a text that is not a decimal gives 0.
QString voucherUnits(const QString& text);

}  // namespace tovera
