#pragma once

#include <QString>
#include <QWidget>

#include "features/accounting/common/accounting_page_contract.h"
#include "features/accounting/common/accounting_scope.h"

namespace tovera {
struct FoundInStatement;
}

namespace tovera::banks {

// The sales days a found line paid: "—" without any, else the range of the first and the last.
QString foundDays(const FoundInStatement& found);
// The bank account and the statement's days, and the line's reference when it has one.
QString foundStatementLine(const FoundInStatement& found);

// "/accounting/sales/found": the card, InstaPay and wallet money matched on
// imported bank statements, read only, with its export.
class FoundInStatementsScreen : public QWidget {
    Q_OBJECT
public:
    FoundInStatementsScreen(const AccountingScope& scope, QWidget* parent = nullptr);
};

}  // namespace tovera::banks
