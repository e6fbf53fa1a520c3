#pragma once

#include <QString>

#include <optional>

#include "main_runtime/credit/customer_payments.h"

class QWidget;

namespace tovera {

// The values of the form while nothing is saved yet.
struct CustomerPaymentNamed {
    std::optional<BigInteger> amount;
    std::optional<BigInteger> balanceBefore;
    QString customerName;
    QString methodName;
};

// The printed receipt ("customer-payment-receipt") `width` dots wide: the
// saved payment's values, else the named ones. From 576 dots a title of 26,
// text of 19 and margins of 24; below it 20, 15 and 16.
QWidget* customerPaymentReceipt(const std::optional<CustomerPaymentRecord>& payment, bool arabic,
                                const QString& currency, const QString& pharmacyName, double width,
                                const CustomerPaymentNamed& named = {});

}  // namespace tovera
