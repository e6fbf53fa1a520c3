#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include "main_runtime/sales/order_payments.h"

class QWidget;

namespace tovera {

class TvFormDialog;

// The shown name of a payment method: the system methods' own words, else its name.
QString paymentMethodWord(const PaymentMethodRef& method);

// The last question before an order is paid: the shares, the order total and,
// when cash is handed over, the cash received and the change to give back.
TvFormDialog* paymentSummary(const PaymentSplit& split, const QString& currency, QWidget* parent);

// True only when "Confirm and close order" closed it; Back, dismissal or the
// context going away count as no.
QCoro::Task<bool> showPaymentSummary(QWidget* context, PaymentSplit split, QString currency);

}  // namespace tovera
