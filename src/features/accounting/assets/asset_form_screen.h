#pragma once

#include <QWidget>

#include <optional>
#include <string>

#include "features/accounting/common/accounting_page_contract.h"
#include "features/accounting/common/accounting_scope.h"

namespace tovera {

// "/accounting/fixed-assets/new" and "/accounting/fixed-assets/<id>/edit":
// one asset's own fields, how it came into the books, its depreciation and
// its three accounts, beside what saving will do as the service works it out.
// An asset with posted charges changes only what its charges allow.
class AssetFormScreen : public QWidget {
    Q_OBJECT
public:
    AssetFormScreen(const AccountingScope& scope, const AccountingLinks& links, std::optional<std::string> assetId,
                    QWidget* parent = nullptr);
};

}  // namespace tovera
