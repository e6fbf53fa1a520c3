#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "features/accounting/common/accounting_page_contract.h"
#include "features/accounting/common/accounting_scope.h"

namespace tovera {

struct BillPage;

namespace accounting {
class LoadedBody;
}

// The two filters of the bills list and what a change of one does; without them the pickers are read-only.
struct BillsFilters {
    std::optional<std::string> state;
    std::optional<std::string> supplier;
    std::function<void(std::optional<std::string>)> setState;
    std::function<void(std::optional<std::string>)> setSupplier;
};

// The list of one page of bills read with the filters: the pickers, "New
// bill", the approval note, and the table (or its cards on a phone).
QWidget* billsTabBody(const AccountingScope& scope, const AccountingLinks& links, const BillPage& page, BillsFilters filters,
                      bool phone);

// "/accounting/suppliers/bills": the latest 100 supplier bills of a state and
// a supplier; each opens its bill.
class BillsTab : public QWidget {
    Q_OBJECT
public:
    BillsTab(const AccountingScope& scope, const AccountingLinks& links, QWidget* parent = nullptr);

private:
    void reload();

    AccountingScope scope_;
    AccountingLinks links_;
    std::optional<std::string> state_;
    std::optional<std::string> supplier_;
    int key_ = 0;
    accounting::LoadedBody* loader_;
};

}  // namespace tovera
