#pragma once

#include <vector>

#include "features/accounting/common/accounting_page_contract.h"
#include "router/route.h"

namespace tovera {

// "/accounting/suppliers" and the supplier pages under it, each needing accounting started.
std::vector<Route> suppliersRoutes(const AccountingPageBuilder& page);

}  // namespace tovera
