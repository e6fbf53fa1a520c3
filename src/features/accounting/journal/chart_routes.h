#pragma once

#include <vector>

#include "features/accounting/common/accounting_page_contract.h"
#include "router/route.h"

namespace tovera {

// "/accounting/chart" and "/accounting/chart/:account/ledger", in the journal section.
std::vector<Route> chartRoutes(const AccountingPageBuilder& page);

}  // namespace tovera
