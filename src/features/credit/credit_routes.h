#pragma once

#include <functional>
#include <vector>

#include "features/credit/credit_host.h"
#include "router/route.h"

namespace tovera {

class Router;

// The seven routes of the credit area: the four tabs ("/human/credit",
// "/human/credit/companies", "/human/credit/claims", "/human/credit/payments"),
// a claim ("/human/credit/claims/:id"), a customer's statement
// ("/human/credit/customers/:id") and a company payment
// ("/human/credit/company-payment"), the last three built afresh for each
// claim, customer or query. `page` shows a page's maker in the frame the app
// chooses; `redirect` guards every route.
std::vector<Route> creditRoutes(std::function<QWidget*(Router&, CreditHost::Page)> page, RouteRedirect redirect);

}  // namespace tovera
