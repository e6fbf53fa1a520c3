#include "features/accounting/banks/banks_routes.h"

#include "features/accounting/banks/match_card_sales_screen.h"
#include "features/accounting/banks/reconcile_screen.h"
#include "features/accounting/banks/reconciliation_report_screen.h"
#include "features/accounting/banks/sales_screen.h"
#include "router/router.h"

namespace tovera::banks {
namespace {

const QString statementPath = QStringLiteral("/accounting/banks/statements/:statement");

std::string parameter(const QString& path, const Router& router, const QString& name) {
    return routeParameter(path, router.location(), name).value_or(QString()).toStdString();
}

}  // namespace

std::vector<Route> banksRoutes(const AccountingPageBuilder& page) {
    const Crumb accounting = fixedCrumb({QStringLiteral("Accounting"), QStringLiteral("المحاسبة")}, QStringLiteral("/accounting"));
    const Crumb banks = fixedCrumb({QStringLiteral("Banks and cash"), QStringLiteral("البنوك والنقدية")}, QStringLiteral("/accounting/banks"));
    const Words reconcile{QStringLiteral("Reconcile"), QStringLiteral("المطابقة")};
    const QString reportPath = statementPath + QStringLiteral("/report");
    const QString cardPath = statementPath + QStringLiteral("/card/:line");
    return {
        {.path = statementPath,
         .page = [page, accounting, banks, reconcile](Router& router) {
             const std::string statement = parameter(statementPath, router, QStringLiteral("statement"));
             return page(router, {.section = AccountingSection::banksAndCash,
                                  .crumbs = {accounting, banks, fixedCrumb(reconcile)},
                                  .content = [statement](const AccountingScope& scope, const AccountingLinks& links) -> QWidget* {
                                      return new ReconcileScreen(scope, links, statement);
                                  }});
         }},
        {.path = reportPath,
         .page = [page, accounting, banks, reportPath](Router& router) {
             const std::string statement = parameter(reportPath, router, QStringLiteral("statement"));
             return page(router, {.section = AccountingSection::banksAndCash,
                                  .crumbs = {accounting, banks,
                                             fixedCrumb({QStringLiteral("Reconciliation report"), QStringLiteral("تقرير المطابقة")})},
                                  .content = [statement](const AccountingScope& scope, const AccountingLinks& links) -> QWidget* {
                                      return new ReconciliationReportScreen(scope, links, statement);
                                  }});
         }},
        {.path = cardPath,
         .page = [page, accounting, banks, reconcile, cardPath](Router& router) {
             const std::string statement = parameter(cardPath, router, QStringLiteral("statement"));
             const std::string line = parameter(cardPath, router, QStringLiteral("line"));
             return page(router, {.section = AccountingSection::banksAndCash,
                                  .crumbs = {accounting, banks,
                                             fixedCrumb(reconcile, QStringLiteral("/accounting/banks/statements/") + QString::fromStdString(statement)),
                                             fixedCrumb({QStringLiteral("Match to card sales"), QStringLiteral("مطابقة بمبيعات البطاقة")})},
                                  .content = [statement, line](const AccountingScope& scope, const AccountingLinks& links) -> QWidget* {
                                      return new MatchCardSalesScreen(scope, links, statement, line);
                                  }});
         }},
        {.path = QStringLiteral("/accounting/sales"),
         .page = [page, accounting](Router& router) {
             return page(router, {.section = AccountingSection::salesAndMoney,
                                  .crumbs = {accounting, fixedCrumb({QStringLiteral("Sales and money"), QStringLiteral("المبيعات والأموال")})},
                                  .content = [](const AccountingScope& scope, const AccountingLinks& links) -> QWidget* {
                                      return new SalesScreen(scope, links);
                                  }});
         }},
    };
}

}  // namespace tovera::banks
