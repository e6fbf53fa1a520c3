#pragma once

#include <QWidget>

#include <string>

#include "features/accounting/common/accounting_page_contract.h"
#include "features/accounting/common/accounting_scope.h"

namespace tovera {

// Takes one fixed asset out of the books (sold, traded in, donated or
// scrapped) in two steps on one page: the form, then the service's review of
// what it will post, from which the disposal is sent.
class DisposeScreen : public QWidget {
    Q_OBJECT
public:
    DisposeScreen(const AccountingScope& scope, const AccountingLinks& links, std::string assetId, QWidget* parent = nullptr);
};

}  // namespace tovera
