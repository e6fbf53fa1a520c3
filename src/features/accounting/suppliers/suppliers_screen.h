#pragma once

#include <QString>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include "features/accounting/common/accounting_page_contract.h"
#include "features/accounting/common/accounting_scope.h"
#include "protocol/accounting/bills.h"
#include "protocol/accounting/payments.h"

namespace tovera {

namespace accounting {
class LoadedBody;
}

// What the suppliers page reads each time it loads: the aged payables of the
// chosen branch, the bills due over the next 30 days of every branch, and the
// supplier list with their terms (none when the user's account is refused it).
struct SuppliersLoad {
    AgedPayables aged;
    BillsDue due;
    std::optional<std::vector<SupplierTerms>> terms;
};

// "/accounting/suppliers": what the pharmacy owes each supplier, with the
// four figures of the whole report, a search over the names and the branch of
// the ageing. Each row opens the supplier's statement.
class SuppliersScreen : public QWidget {
    Q_OBJECT
public:
    SuppliersScreen(const AccountingScope& scope, const AccountingLinks& links, QWidget* parent = nullptr);

private:
    QWidget* body(const SuppliersLoad& data);

    AccountingScope scope_;
    AccountingLinks links_;
    QString search_;
    std::optional<std::string> branch_;
    int key_ = 0;
    accounting::LoadedBody* loader_;
};

}  // namespace tovera
