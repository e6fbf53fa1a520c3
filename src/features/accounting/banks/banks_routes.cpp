#include "features/accounting/banks/banks_routes.h"

#include "features/accounting/banks/banks_screen.h"
#include "features/accounting/banks/found_screen.h"
#include "features/accounting/banks/import_statement_screen.h"
#include "features/accounting/banks/move_form.h"
#include "features/accounting/shell/accounting_section.h"
#include "router/router.h"

namespace tovera::banks {
namespace {

using Content = AccountingPageSpec::Content;

Crumb accountingCrumb() { return fixedCrumb({QStringLiteral("Accounting"), QStringLiteral("المحاسبة")}, QStringLiteral("/accounting")); }
Words banksWords() { return {QStringLiteral("Banks and cash"), QStringLiteral("البنوك والنقدية")}; }
Crumb banksCrumb() { return fixedCrumb(banksWords(), QStringLiteral("/accounting/banks")); }

// The statement a located route names.
std::string statementOf(const QString& path, const Router& router) {
    return routeParameter(path, router.location(), QStringLiteral("statement")).value_or(QString()).toStdString();
}

// A page of a fixed path: its crumbs, its section and its content.
Route leaf(QString path, std::vector<Crumb> crumbs, AccountingSection section, Content content, const AccountingPageBuilder& page) {
    return {.path = std::move(path), .page = [page, crumbs = std::move(crumbs), section, content = std::move(content)](Router& router) {
                return page(router, {.section = section, .crumbs = crumbs, .content = content});
            }};
}

}  // namespace

std::vector<Route> banksRoutes(const AccountingPageBuilder& page) {
    std::vector<Route> routes;
    routes.push_back(leaf(QStringLiteral("/accounting/banks"), {accountingCrumb(), fixedCrumb(banksWords())}, AccountingSection::banksAndCash,
                          [](const AccountingScope& scope, const AccountingLinks& links) -> QWidget* { return new BanksScreen(scope, links); },
                          page));
    routes.push_back(leaf(QStringLiteral("/accounting/banks/move"),
                          {accountingCrumb(), banksCrumb(), fixedCrumb({QStringLiteral("Move money"), QStringLiteral("نقل أموال")})},
                          AccountingSection::banksAndCash,
                          [](const AccountingScope& scope, const AccountingLinks& links) -> QWidget* { return new MoveMoneyScreen(scope, links); },
                          page));
    const QString importPath = QStringLiteral("/accounting/banks/statements/:statement/import");
    routes.push_back({.path = importPath, .page = [page, importPath](Router& router) {
                          const std::string statement = statementOf(importPath, router);
                          return page(router, {.section = AccountingSection::banksAndCash,
                                               .crumbs = {accountingCrumb(), banksCrumb(),
                                                          fixedCrumb({QStringLiteral("Import statement"), QStringLiteral("استيراد كشف")})},
                                               .content = [statement](const AccountingScope& scope, const AccountingLinks& links) -> QWidget* {
                                                   return new ImportStatementScreen(scope, links, statement);
                                               }});
                      }});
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
