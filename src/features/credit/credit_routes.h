#pragma once

#include <functional>
#include <vector>

#include "features/credit/credit_host.h"
#include "router/route.h"

namespace tovera {

class Router;

// The routes of the credit area's pages: "/human/credit" (customer
// accounts), "/human/credit/payments" and "/human/credit/customers/:id" (a
// statement, built afresh for each customer). `page` shows a page's maker
// in the frame the app chooses; `redirect` guards every route.
std::vector<Route> creditRoutes(std::function<QWidget*(Router&, CreditHost::Page)> page, RouteRedirect redirect);

}  // namespace tovera
