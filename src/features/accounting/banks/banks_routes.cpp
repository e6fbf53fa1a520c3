/*
 * Builds the routes of the banks, statement and sales pages, each of which pairs a path with
 * crumbs, a section and a function that makes the screen. Two helpers cover most of them: `leaf`
 * for paths without parameters, and `statementPage` for paths that name a statement and perhaps
 * one of its lines. Nothing is created when the list is built. On opening, a route reads its ids
 * from the router's location and passes the page builder a specification, and the builder's scope
 * and links then reach the screen through the content function.
 */
#include "features/accounting/banks/banks_routes.h"

#include "features/accounting/banks/banks_screen.h"
#include "features/accounting/banks/found_screen.h"
#include "features/accounting/banks/import_statement_screen.h"
#include "features/accounting/banks/match_card_sales_screen.h"
#include "features/accounting/banks/move_form.h"
#include "features/accounting/banks/reconcile_screen.h"
#include "features/accounting/banks/reconciliation_report_screen.h"
#include "features/accounting/banks/sales_screen.h"
#include "features/accounting/common/accounting_section.h"
#include "router/router.h"

namespace tovera::banks {
namespace {

using Content = AccountingPageSpec::Content;

Crumb accountingCrumb() { return fixedCrumb({QStringLiteral("Accounting"), QStringLiteral("المحاسبة")}, QStringLiteral("/accounting")); }
Words banksWords() { return {QStringLiteral("Banks and cash"), QStringLiteral("البنوك والنقدية")}; }
// The linked form, for pages below the banks page. The banks page itself uses the same words
// without a path, as its own last crumb.
Crumb banksCrumb() { return fixedCrumb(banksWords(), QStringLiteral("/accounting/banks")); }

// The statement a located route names.
std::string statementOf(const QString& path, const Router& router) {
    // `path` must be the pattern the route is registered under, since it shows where the id sits.
    // A location that does not fit gives an empty id.
    return routeParameter(path, router.location(), QStringLiteral("statement")).value_or(QString()).toStdString();
}

// A page of a fixed path: its crumbs, its section and its content.
Route leaf(QString path, std::vector<Crumb> crumbs, AccountingSection section, Content content, const AccountingPageBuilder& page) {
    // The crumbs and content are moved into the page function and copied from there at each
    // opening, so the route can be opened again and again with the same result.
    return {.path = std::move(path), .page = [page, crumbs = std::move(crumbs), section, content = std::move(content)](Router& router) {
                return page(router, {.section = section, .crumbs = crumbs, .content = content});
            }};
}

// This pattern is the base of the report and card routes, which add their own endings. It is set
// up at program start, so banksRoutes must not be called from another file's static initialiser.
const QString statementRoute = QStringLiteral("/accounting/banks/statements/:statement");
const Words reconcileWords{QStringLiteral("Reconcile"), QStringLiteral("المطابقة")};

// A page of a statement, or of one of its lines, in the banks and cash section.
Route statementPage(QString path, std::function<std::vector<Crumb>(const std::string& statement)> crumbs,
                    std::function<QWidget*(const AccountingScope&, const AccountingLinks&, std::string statement, std::string line)> content,
                    const AccountingPageBuilder& page) {
    // Both ids are read at opening and not when the route is built, because one route serves every
    // statement. The crumbs are a function for the same reason: they may need the id for a link.
    return {.path = path, .page = [page, path, crumbs = std::move(crumbs), content = std::move(content)](Router& router) {
                const std::string statement = statementOf(path, router);
                // Only a path with `:line` gives a value here; for the others it is empty and
                // their content functions ignore it.
                const std::string line = routeParameter(path, router.location(), QStringLiteral("line")).value_or(QString()).toStdString();
                return page(router, {.section = AccountingSection::banksAndCash,
                                     .crumbs = crumbs(statement),
                                     .content = [content, statement, line](const AccountingScope& scope, const AccountingLinks& links) {
                                         // The ids are captured by value, so the screen keeps the
                                         // statement it was opened for even if the router has
                                         // moved on before the content is made.
                                         return content(scope, links, statement, line);
                                     }});
            }};
}

}  // namespace

std::vector<Route> banksRoutes(const AccountingPageBuilder& page) {
    std::vector<Route> routes;
    // The route functions keep their own copy of `page`, so the caller's builder need not outlive
    // this call.
    routes.push_back(leaf(QStringLiteral("/accounting/banks"), {accountingCrumb(), fixedCrumb(banksWords())}, AccountingSection::banksAndCash,
                          [](const AccountingScope& scope, const AccountingLinks& links) -> QWidget* { return new BanksScreen(scope, links); },
                          page));
    routes.push_back(leaf(QStringLiteral("/accounting/banks/move"),
                          {accountingCrumb(), banksCrumb(), fixedCrumb({QStringLiteral("Move money"), QStringLiteral("نقل أموال")})},
                          AccountingSection::banksAndCash,
                          [](const AccountingScope& scope, const AccountingLinks& links) -> QWidget* { return new MoveMoneyScreen(scope, links); },
                          page));
    const QString importPath = QStringLiteral("/accounting/banks/statements/:statement/import");
    // Written out in place: it needs the statement for its screen, but its crumbs are fixed and it
    // has no line. The pattern is captured as well, because statementOf needs it at opening.
    routes.push_back({.path = importPath, .page = [page, importPath](Router& router) {
                          const std::string statement = statementOf(importPath, router);
                          return page(router, {.section = AccountingSection::banksAndCash,
                                               .crumbs = {accountingCrumb(), banksCrumb(),
                                                          fixedCrumb({QStringLiteral("Import statement"), QStringLiteral("استيراد كشف")})},
                                               .content = [statement](const AccountingScope& scope, const AccountingLinks& links) -> QWidget* {
                                                   return new ImportStatementScreen(scope, links, statement);
                                               }});
                      }});
    routes.push_back(statementPage(
        statementRoute, [](const std::string&) { return std::vector<Crumb>{accountingCrumb(), banksCrumb(), fixedCrumb(reconcileWords)}; },
        [](const AccountingScope& scope, const AccountingLinks& links, std::string statement, std::string) -> QWidget* {
            return new ReconcileScreen(scope, links, std::move(statement));
        },
        page));
    // The full pattern is /accounting/banks/statements/:statement/report, so the statement id is
    // found in the same segment as on the reconcile page.
    routes.push_back(statementPage(
        statementRoute + QStringLiteral("/report"),
        [](const std::string&) {
            return std::vector<Crumb>{accountingCrumb(), banksCrumb(),
                                      fixedCrumb({QStringLiteral("Reconciliation report"), QStringLiteral("تقرير المطابقة")})};
        },
        [](const AccountingScope& scope, const AccountingLinks& links, std::string statement, std::string) -> QWidget* {
            return new ReconciliationReportScreen(scope, links, std::move(statement));
        },
        page));
    // The one route here with two parameters: /accounting/banks/statements/s1/card/l2 opens the
    // screen with statement "s1" and line "l2".
    routes.push_back(statementPage(
        statementRoute + QStringLiteral("/card/:line"),
        [](const std::string& statement) {
            // The Reconcile crumb leads back to the statement the line belongs to. For statement
            // "s1" its link is /accounting/banks/statements/s1, which is the reconcile route
            // above.
            return std::vector<Crumb>{accountingCrumb(), banksCrumb(),
                                      fixedCrumb(reconcileWords, QStringLiteral("/accounting/banks/statements/") + QString::fromStdString(statement)),
                                      fixedCrumb({QStringLiteral("Match to card sales"), QStringLiteral("مطابقة بمبيعات البطاقة")})};
        },
        [](const AccountingScope& scope, const AccountingLinks& links, std::string statement, std::string line) -> QWidget* {
            return new MatchCardSalesScreen(scope, links, std::move(statement), std::move(line));
        },
        page));
    // From here on the pages belong to the sales and money section, and their crumbs go from
    // Accounting straight to it without passing the banks page.
    routes.push_back(leaf(QStringLiteral("/accounting/sales"),
                          {accountingCrumb(), fixedCrumb({QStringLiteral("Sales and money"), QStringLiteral("المبيعات والأموال")})},
                          AccountingSection::salesAndMoney,
                          [](const AccountingScope& scope, const AccountingLinks& links) -> QWidget* { return new SalesScreen(scope, links); },
                          page));
    // The middle crumb repeats the words of the sales page but carries its path, so it works as
    // the way back. This screen takes the scope alone, which is why the links stay unnamed.
    routes.push_back(leaf(QStringLiteral("/accounting/sales/found"),
                          {accountingCrumb(), fixedCrumb({QStringLiteral("Sales and money"), QStringLiteral("المبيعات والأموال")},
                                                         QStringLiteral("/accounting/sales")),
                           fixedCrumb({QStringLiteral("Found in bank statements"), QStringLiteral("الموجود في كشوف البنك")})},
                          AccountingSection::salesAndMoney,
                          [](const AccountingScope& scope, const AccountingLinks&) -> QWidget* { return new FoundInStatementsScreen(scope); },
                          page));
    return routes;
}

}  // namespace tovera::banks
