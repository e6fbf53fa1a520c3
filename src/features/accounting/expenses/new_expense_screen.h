#pragma once

#include <QWidget>

#include "features/accounting/common/accounting_page_contract.h"
#include "features/accounting/common/accounting_scope.h"

namespace tovera {

// "/accounting/expenses/new": one expense with its category, amounts, branch,
// where it was paid from and an optional photo or PDF. Saving asks the
// service to send it; the service posts it or holds it for approval.
class NewExpenseScreen : public QWidget {
    Q_OBJECT
public:
    NewExpenseScreen(const AccountingScope& scope, const AccountingLinks& links, QWidget* parent = nullptr);
};

}  // namespace tovera
