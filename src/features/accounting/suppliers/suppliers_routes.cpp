#include "features/accounting/suppliers/suppliers_routes.h"

#include "features/accounting/shell/accounting_section.h"
#include "features/accounting/suppliers/supplier_words.h"
#include "features/accounting/suppliers/suppliers_screen.h"
#include "router/router.h"

namespace tovera {

std::vector<Route> suppliersRoutes(const AccountingPageBuilder& page) {
    using namespace accounting;
    const QString root = QStringLiteral("/accounting/suppliers");
    const Crumb accounting = fixedCrumb({QStringLiteral("Accounting"), QStringLiteral("المحاسبة")}, QStringLiteral("/accounting"));
    return {
        {.path = root,
         .page = [page, accounting](Router& router) {
             return page(router, {.section = AccountingSection::suppliers,
                                  .crumbs = {accounting, fixedCrumb(suppliersWords())},
                                  .content = [](const AccountingScope& scope, const AccountingLinks& links) -> QWidget* {
                                      return new SuppliersScreen(scope, links);
                                  }});
         }},
    };
}

}  // namespace tovera
