#pragma once

#include "features/accounting/common/accounting_page_contract.h"

class QWidget;

namespace tovera {
class AccountingScope;
}

namespace tovera::settings {

// "/accounting/settings/periods": the accounting months newest first with
// their lock state, the Lock button of the next month that may be locked,
// and the close panel of the fiscal year. It keeps nothing: a lock or a close
// ends in reading everything again.
QWidget* periodsTab(const AccountingScope& scope, const AccountingLinks& links);

}  // namespace tovera::settings
