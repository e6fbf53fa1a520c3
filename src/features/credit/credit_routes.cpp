/*
 * Makes the route table of the credit area, where each entry pairs a path and the shared redirect
 * with a function that builds its page. Building runs in two steps: the route's function reads
 * what it needs from the router, then gives `page` a maker that creates the widget once a scope is
 * at hand. The tabs need the scope alone, while the claim, statement and company payment pages
 * also carry a value taken from the location.
 */
#include "features/credit/credit_routes.h"

#include "features/credit/claim_screen.h"
#include "features/credit/claims_tab.h"
#include "features/credit/company_payment_screen.h"
#include "features/credit/customer_accounts_tab.h"
#include "features/credit/customer_statement_screen.h"
#include "features/credit/insurance_companies_tab.h"
#include "features/credit/payments_received_tab.h"
#include "router/router.h"

namespace tovera {

std::vector<Route> creditRoutes(std::function<QWidget*(Router&, CreditHost::Page)> page, RouteRedirect redirect) {
    // The two patterns are kept in variables because each is used twice, as the route's path and
    // again to read the id; the two uses must agree.
    const QString claim = QStringLiteral("/human/credit/claims/:id");
    const QString statement = QStringLiteral("/human/credit/customers/:id");
    return {
        {.path = QStringLiteral("/human/credit"),
         .redirect = redirect,
         .page = [page](Router& router) {
             return page(router, [](const CreditScope& scope) { return new CustomerAccountsTab(scope); });
         }},
        {.path = QStringLiteral("/human/credit/companies"),
         .redirect = redirect,
         .page = [page](Router& router) {
             return page(router, [](const CreditScope& scope) { return new InsuranceCompaniesTab(scope); });
         }},
        {.path = QStringLiteral("/human/credit/claims"),
         .redirect = redirect,
         .page = [page](Router& router) {
             return page(router, [](const CreditScope& scope) { return new ClaimsTab(scope); });
         }},
        {.path = QStringLiteral("/human/credit/payments"),
         .redirect = redirect,
         .page = [page](Router& router) {
             return page(router, [](const CreditScope& scope) { return new PaymentsReceivedTab(scope); });
         }},
        {.path = claim,
         .redirect = redirect,
         .page = [page, claim](Router& router) {
             // A location without an id gives an empty one, and the screen is still made.
             const QString id = routeParameter(claim, router.location(), QStringLiteral("id")).value_or(QString());
             return page(router, [id](const CreditScope& scope) -> QWidget* {
                 auto* screen = new ClaimScreen(scope, id);
                 // The name holds the id, so claim 42 is "claim-42" and can be told from another
                 // claim's screen.
                 screen->setObjectName(QStringLiteral("claim-") + id);
                 return screen;
             });
         }},
        {.path = statement,
         .redirect = redirect,
         .page = [page, statement](Router& router) {
             const QString id = routeParameter(statement, router.location(), QStringLiteral("id")).value_or(QString());
             return page(router, [id](const CreditScope& scope) -> QWidget* {
                 auto* screen = new credit::CustomerStatementScreen(scope, id);
                 screen->setObjectName(QStringLiteral("statement-") + id);
                 return screen;
             });
         }},
        {.path = QStringLiteral("/human/credit/company-payment"), .redirect = redirect, .page = [page](Router& router) {
             // The location is copied into the maker here, so a later change in the router does
             // not alter the page being made.
             return page(router, [location = router.location()](const CreditScope& scope) { return companyPaymentScreen(scope, location); });
         }},
    };
}

}  // namespace tovera
