#pragma once

#include <QWidget>

#include "features/accounting/common/accounting_page_contract.h"
#include "features/accounting/common/accounting_scope.h"

namespace tovera {

// "/accounting/suppliers/bills/new": a supplier bill for what is not stock
// (services, rent, maintenance, fixed assets), typed line by line with its
// VAT, and the totals, withholding, due date and approval it will get worked
// out as the user types. Saving is one request; the new bill then opens.
class NewBillScreen : public QWidget {
    Q_OBJECT
public:
    NewBillScreen(const AccountingScope& scope, const AccountingLinks& links, QWidget* parent = nullptr);
};

}  // namespace tovera
