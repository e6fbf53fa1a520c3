#pragma once

#include <functional>
#include <vector>

#include "features/credit/credit_host.h"
#include "router/route.h"

namespace tovera {

class Router;

// The routes of the credit area's pages: "/human/credit" (customer
// accounts), "/human/credit/claims", "/human/credit/payments",
// "/human/credit/claims/:id" (a claim) and "/human/credit/customers/:id" (a
// statement), the last two built afresh for each claim or customer. `page` shows a page's maker
// in the frame the app chooses; `redirect` guards every route.
std::vector<Route> creditRoutes(std::function<QWidget*(Router&, CreditHost::Page)> page, RouteRedirect redirect);

}  // namespace tovera
