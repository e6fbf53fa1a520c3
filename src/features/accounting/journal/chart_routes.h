#pragma once

#include <QString>

#include <utility>
#include <vector>

#include "features/accounting/shell/accounting_frame.h"

namespace tovera {

// "/accounting/chart" and "/accounting/chart/:account/ledger", in the journal's section.
std::vector<std::pair<QString, AccountingPageSpec>> chartPages();

}  // namespace tovera
