#pragma once

#include <QWidget>

#include "features/accounting/common/accounting_page_contract.h"
#include "features/accounting/common/accounting_scope.h"

namespace tovera {

// "/accounting/suppliers/bills-due", among the reports: the bills late or
// falling due up to the service's horizon, each with what is left to pay and
// a way straight to paying it. Bills waiting for approval are only named.
class BillsDueScreen : public QWidget {
    Q_OBJECT
public:
    BillsDueScreen(const AccountingScope& scope, const AccountingLinks& links, QWidget* parent = nullptr);
};

}  // namespace tovera
