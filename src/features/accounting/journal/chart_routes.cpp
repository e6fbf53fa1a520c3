/*
 * Builds the two routes over one shared page builder. When a route is opened, its page function
 * hands the builder a section, the crumbs and a content callback, and the screen widget is made
 * inside that callback from the scope and links it receives. The crumbs are put together once,
 * when the routes are made.
 */
#include "features/accounting/journal/chart_routes.h"

#include "features/accounting/journal/chart_screen.h"
#include "features/accounting/journal/ledger_screen.h"
#include "router/router.h"

namespace tovera {

std::vector<Route> chartRoutes(const AccountingPageBuilder& page) {
    const std::vector<Crumb> journal{fixedCrumb({QStringLiteral("Accounting"), QStringLiteral("المحاسبة")}, QStringLiteral("/accounting")),
                                     fixedCrumb({QStringLiteral("Journal"), QStringLiteral("القيود")}, QStringLiteral("/accounting/journal"))};
    const Words chart{QStringLiteral("Chart of accounts"), QStringLiteral("دليل الحسابات")};
    std::vector<Crumb> chartCrumbs = journal;
    chartCrumbs.push_back(fixedCrumb(chart));
    std::vector<Crumb> ledgerCrumbs = journal;
    // On the ledger's page the chart crumb carries a path, so it can lead back up; on the chart's
    // own page the same crumb has none.
    ledgerCrumbs.push_back(fixedCrumb(chart, QStringLiteral("/accounting/chart")));
    ledgerCrumbs.push_back(fixedCrumb({QStringLiteral("General ledger"), QStringLiteral("دفتر الأستاذ العام")}));
    // The lambdas copy `page` and the crumbs, because the routes outlive this call and its locals.
    return {
        {.path = QStringLiteral("/accounting/chart"),
         .page = [page, chartCrumbs](Router& router) {
             return page(router, {.section = AccountingSection::journal,
                                  .crumbs = chartCrumbs,
                                  .content = [](const AccountingScope& scope, const AccountingLinks& links) -> QWidget* {
                                      return new ChartScreen(scope, links);
                                  }});
         }},
        {.path = kLedgerRoute,
         .page = [page, ledgerCrumbs](Router& router) {
             // The location is read when the page is built, so each opening takes its own account
             // and side from the address.
             const LedgerRoute route = ledgerRouteOf(router.location());
             return page(router, {.section = AccountingSection::journal,
                                  .crumbs = ledgerCrumbs,
                                  .content = [route](const AccountingScope& scope, const AccountingLinks& links) -> QWidget* {
                                      return new LedgerScreen(scope, links, route);
                                  }});
         }},
    };
}

}  // namespace tovera
