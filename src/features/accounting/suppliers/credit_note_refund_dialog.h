#pragma once

#include <QCoro/QCoroTask>

#include "features/accounting/common/accounting_scope.h"
#include "protocol/accounting/payments.h"

class QWidget;

namespace tovera::accounting {

// "Record refund received" for a credit note: the money account the refund
// arrived in and the amount, at most what is left, dated today. Completes
// with whether the list must be read again: after a refund recorded, or one
// whose answer was lost (then the dialog sends nothing more).
QCoro::Task<bool> askRefund(QWidget* opener, AccountingScope scope, CreditNote note);

}  // namespace tovera::accounting
