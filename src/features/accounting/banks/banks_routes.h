#pragma once

#include <vector>

#include "features/accounting/common/accounting_page_contract.h"
#include "router/route.h"

namespace tovera::banks {

// The pages of "/accounting/banks" in the banks and cash section and of
// "/accounting/sales" in the sales and money section, each under its crumbs.
std::vector<Route> banksRoutes(const AccountingPageBuilder& page);

}  // namespace tovera::banks
