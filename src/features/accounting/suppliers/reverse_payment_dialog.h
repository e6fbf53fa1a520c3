#pragma once

#include <QCoro/QCoroTask>

#include <optional>

#include "features/accounting/common/accounting_scope.h"

class QWidget;

namespace tovera {

struct Payment;

// Asks for the reason of a payment's reversal and sends it. True when the
// payment must be read again: the reversal was saved, or its answer was lost
// (the confirm button then stays disarmed, so closing the dialog and reading
// the payment comes before any second try); false when cancelled; none when
// the dialog went without an answer.
QCoro::Task<std::optional<bool>> showReversePaymentDialog(QWidget* opener, AccountingScope scope, Payment payment);

}  // namespace tovera
