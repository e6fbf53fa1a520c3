#pragma once

#include <QWidget>

#include "features/accounting/common/accounting_page_contract.h"
#include "features/accounting/common/accounting_scope.h"
#include "features/accounting/suppliers/record_payment_state.h"

namespace tovera {

// "/accounting/suppliers/pay": one payment to one supplier from one money
// account, spread over ticked bills with credit notes, or an advance when no
// bill is ticked. The figures follow every key stroke; saving sends one
// request and opens the payment recorded.
class RecordPaymentScreen : public QWidget {
    Q_OBJECT
public:
    RecordPaymentScreen(const AccountingScope& scope, const AccountingLinks& links, accounting::PaymentQuery query,
                        QWidget* parent = nullptr);
};

}  // namespace tovera
