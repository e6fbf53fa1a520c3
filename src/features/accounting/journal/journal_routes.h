#pragma once

#include <vector>

#include "features/accounting/common/accounting_page_contract.h"
#include "router/route.h"

namespace tovera {

// "/accounting/journal", "/accounting/journal/new" and "/accounting/journal/:entry",
// all in the journal section; "new" comes before the entry it would otherwise fit.
std::vector<Route> journalRoutes(const AccountingPageBuilder& page);

}  // namespace tovera
