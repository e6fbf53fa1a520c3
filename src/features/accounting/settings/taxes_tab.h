#pragma once

#include <QWidget>

#include <functional>

#include "features/accounting/common/accounting_page_contract.h"
#include "features/accounting/common/accounting_scope.h"
#include "protocol/accounting/settings.h"

class QVBoxLayout;

namespace tovera::settings {

struct TaxLists {
    TaxList taxes;
    RecommendedTaxes recommended;
};

// The pharmacy's own taxes, whether they are calculated, the recommended
// taxes to copy from and how taxes work; every change reads both again.
class TaxesBody : public QWidget {
    Q_OBJECT
public:
    TaxesBody(const AccountingScope& scope, const AccountingLinks& links, std::function<void()> reload,
              QWidget* parent = nullptr);

    void show(const TaxLists& lists);

private:
    AccountingScope scope_;
    AccountingLinks links_;
    std::function<void()> reload_;
    QVBoxLayout* layout_;
    QWidget* held_ = nullptr;
};

// "/accounting/settings/taxes".
QWidget* taxesTab(const AccountingScope& scope, const AccountingLinks& links);

}  // namespace tovera::settings
