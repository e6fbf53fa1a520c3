#include "features/accounting/suppliers/suppliers_routes.h"

#include "features/accounting/shell/accounting_section.h"
#include "features/accounting/suppliers/bills_tab.h"
#include "features/accounting/suppliers/credit_notes_tab.h"
#include "features/accounting/suppliers/payments_tab.h"
#include "features/accounting/suppliers/supplier_words.h"
#include "features/accounting/suppliers/suppliers_screen.h"
#include "router/router.h"

namespace tovera {

std::vector<Route> suppliersRoutes(const AccountingPageBuilder& page) {
    using namespace accounting;
    const QString root = QStringLiteral("/accounting/suppliers");
    const Crumb accounting = fixedCrumb({QStringLiteral("Accounting"), QStringLiteral("المحاسبة")}, QStringLiteral("/accounting"));
    const Crumb suppliers = fixedCrumb(suppliersWords(), root);
    // A page under the suppliers whose last crumb is its own words.
    const auto child = [page, accounting, suppliers, root](const QString& path, const Words& words, AccountingPageSpec::Content content) {
        return Route{.path = root + QLatin1Char('/') + path,
                     .page = [page, accounting, suppliers, words, content](Router& router) {
                         return page(router, {.section = AccountingSection::suppliers,
                                              .crumbs = {accounting, suppliers, fixedCrumb(words)},
                                              .content = content});
                     }};
    };
    return {
        {.path = root,
         .page = [page, accounting](Router& router) {
             return page(router, {.section = AccountingSection::suppliers,
                                  .crumbs = {accounting, fixedCrumb(suppliersWords())},
                                  .content = [](const AccountingScope& scope, const AccountingLinks& links) -> QWidget* {
                                      return new SuppliersScreen(scope, links);
                                  }});
         }},
        child(QStringLiteral("bills"), billsWords(),
              [](const AccountingScope& scope, const AccountingLinks& links) -> QWidget* { return new BillsTab(scope, links); }),
        child(QStringLiteral("payments"), paymentsWords(),
              [](const AccountingScope& scope, const AccountingLinks& links) -> QWidget* { return new PaymentsTab(scope, links); }),
        child(QStringLiteral("credit-notes"), creditNotesWords(),
              [](const AccountingScope& scope, const AccountingLinks& links) -> QWidget* { return new CreditNotesTab(scope, links); }),
    };
}

}  // namespace tovera
