#pragma once

#include <vector>

#include "features/accounting/shell/accounting_frame.h"
#include "router/route.h"

namespace tovera::banks {

// The banks-and-cash and sales-and-money pages under "/accounting": a
// statement's reconciliation, its report and the card-sales match of one of
// its lines, and sales and money.
std::vector<Route> banksRoutes(const AccountingPageBuilder& page);

}  // namespace tovera::banks
