#pragma once

#include <QWidget>

#include "features/accounting/common/accounting_page_contract.h"
#include "features/accounting/common/accounting_scope.h"

class QVBoxLayout;

namespace tovera::settings {

// The expense categories pharmacists pick, each with the expense account it
// posts to: listed (archived ones on request), added, renamed, pointed at
// another account, archived and used again. The built-in owner withdrawal
// keeps its account and is never archived. Every change reads both lists again.
class CategoriesBody : public QWidget {
    Q_OBJECT
public:
    CategoriesBody(const AccountingScope& scope, QWidget* parent = nullptr);

    bool showArchived() const noexcept { return showArchived_; }

private:
    // A new loader reads the categories and the accounts again.
    void reload();

    AccountingScope scope_;
    bool showArchived_ = false;
    QVBoxLayout* layout_;
    QWidget* held_ = nullptr;
};

// "/accounting/settings/categories".
QWidget* categoriesTab(const AccountingScope& scope, const AccountingLinks& links);

}  // namespace tovera::settings
