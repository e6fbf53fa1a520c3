#pragma once

#include <QString>
#include <QWidget>

#include "features/accounting/common/accounting_page_contract.h"
#include "features/accounting/common/accounting_scope.h"
#include "features/accounting/suppliers/suppliers_parts.h"

namespace tovera {

struct Payment;
struct PaymentPage;

// The list of one page of payments: "Record payment", the two figures over
// the payments not reversed, and the table (or its cards on a phone).
QWidget* paymentsTabBody(const AccountingScope& scope, const AccountingLinks& links, const PaymentPage& page, bool phone);

// "/accounting/suppliers/payments": the latest 100 payments to every
// supplier; each opens its payment.
class PaymentsTab : public QWidget {
    Q_OBJECT
public:
    PaymentsTab(const AccountingScope& scope, const AccountingLinks& links, QWidget* parent = nullptr);

    // What a payment paid: "Advance", or its bills with the credit notes it used.
    static QString what(const Payment& payment);
    // Its state in words with their tone; a reversal first.
    static accounting::BillStatusWords status(const Payment& payment);
};

}  // namespace tovera
