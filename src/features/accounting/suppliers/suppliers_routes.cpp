#include "features/accounting/suppliers/suppliers_routes.h"

#include "features/accounting/shell/accounting_section.h"
#include "features/accounting/suppliers/aged_payables_screen.h"
#include "features/accounting/suppliers/bill_screen.h"
#include "features/accounting/suppliers/bills_due_screen.h"
#include "features/accounting/suppliers/new_bill_screen.h"
#include "features/accounting/suppliers/payment_screen.h"
#include "features/accounting/suppliers/record_payment_screen.h"
#include "features/accounting/suppliers/supplier_statement_screen.h"
#include "features/accounting/suppliers/supplier_words.h"
#include "features/accounting/suppliers/suppliers_screen.h"
#include "router/router.h"

namespace tovera {

std::vector<Route> suppliersRoutes(const AccountingPageBuilder& page) {
    using namespace accounting;
    const QString root = QStringLiteral("/accounting/suppliers");
    const Crumb accounting = fixedCrumb({QStringLiteral("Accounting"), QStringLiteral("المحاسبة")}, QStringLiteral("/accounting"));
    const Crumb suppliers = fixedCrumb(suppliersWords(), root);
    const QString billPath = root + QStringLiteral("/bills/:bill");
    return {
        {.path = root,
         .page = [page, accounting](Router& router) {
             return page(router, {.section = AccountingSection::suppliers,
                                  .crumbs = {accounting, fixedCrumb(suppliersWords())},
                                  .content = [](const AccountingScope& scope, const AccountingLinks& links) -> QWidget* {
                                      return new SuppliersScreen(scope, links);
                                  }});
         }},
        {.path = root + QStringLiteral("/bills/new"),
         .page = [page, accounting, suppliers](Router& router) {
             return page(router, {.section = AccountingSection::suppliers,
                                  .crumbs = {accounting, suppliers, fixedCrumb(newBillWords())},
                                  .content = [](const AccountingScope& scope, const AccountingLinks& links) -> QWidget* {
                                      return new NewBillScreen(scope, links);
                                  }});
         }},
        {.path = billPath,
         .page = [page, accounting, suppliers, billPath](Router& router) {
             const std::string id = routeParameter(billPath, router.location(), QStringLiteral("bill")).value_or(QString()).toStdString();
             return page(router, {.section = AccountingSection::suppliers,
                                  .crumbs = {accounting, suppliers, fixedCrumb({QStringLiteral("Bill"), QStringLiteral("فاتورة")})},
                                  .content = [id](const AccountingScope& scope, const AccountingLinks& links) -> QWidget* {
                                      return new BillScreen(scope, links, id);
                                  }});
         }},
        {.path = root + QStringLiteral("/payments/:payment"),
         .page = [page, accounting, root](Router& router) {
             const std::string id = routeParameter(root + QStringLiteral("/payments/:payment"), router.location(),
                                                   QStringLiteral("payment"))
                                        .value_or(QString())
                                        .toStdString();
             return page(router, {.section = AccountingSection::suppliers,
                                  .crumbs = {accounting, fixedCrumb(suppliersWords(), root),
                                             fixedCrumb({QStringLiteral("Payment"), QStringLiteral("دفعة")})},
                                  .content = [id](const AccountingScope& scope, const AccountingLinks& links) -> QWidget* {
                                      return new PaymentScreen(scope, links, id);
                                  }});
         }},
        {.path = root + QStringLiteral("/pay"),
         .page = [page, accounting, root](Router& router) {
             const auto query = [&router](const char* key) -> std::optional<std::string> {
                 const std::optional<QString> value = queryParameter(router.location(), QString::fromLatin1(key));
                 return value ? std::optional<std::string>(value->toStdString()) : std::nullopt;
             };
             const PaymentQuery asked{query("supplier"), query("bill"), query("note")};
             return page(router, {.section = AccountingSection::suppliers,
                                  .crumbs = {accounting, fixedCrumb(suppliersWords(), root), fixedCrumb(recordPaymentWords())},
                                  .content = [asked](const AccountingScope& scope, const AccountingLinks& links) -> QWidget* {
                                      return new RecordPaymentScreen(scope, links, asked);
                                  }});
         }},
        {.path = root + QStringLiteral("/s/:supplier"),
         .page = [page, accounting, suppliers, root](Router& router) {
             const std::string id = routeParameter(root + QStringLiteral("/s/:supplier"), router.location(), QStringLiteral("supplier"))
                                        .value_or(QString())
                                        .toStdString();
             return page(router, {.section = AccountingSection::suppliers,
                                  .crumbs = {accounting, suppliers,
                                             fixedCrumb({QStringLiteral("Supplier statement"), QStringLiteral("كشف حساب المورد")})},
                                  .content = [id](const AccountingScope& scope, const AccountingLinks& links) -> QWidget* {
                                      return new SupplierStatementScreen(scope, links, id);
                                  }});
         }},
        {.path = root + QStringLiteral("/aged"),
         .page = [page, accounting, suppliers](Router& router) {
             return page(router, {.section = AccountingSection::suppliers,
                                  .crumbs = {accounting, suppliers,
                                             fixedCrumb({QStringLiteral("Aged payables"), QStringLiteral("أعمار مستحقات الموردين")})},
                                  .content = [](const AccountingScope& scope, const AccountingLinks& links) -> QWidget* {
                                      return new AgedPayablesScreen(scope, links);
                                  }});
         }},
        {.path = root + QStringLiteral("/bills-due"),
         .page = [page, accounting](Router& router) {
             return page(router, {.section = AccountingSection::reports,
                                  .crumbs = {accounting,
                                             fixedCrumb({QStringLiteral("Reports"), QStringLiteral("التقارير")}, QStringLiteral("/accounting/reports")),
                                             fixedCrumb({QStringLiteral("Bills due"), QStringLiteral("الفواتير المستحقة")})},
                                  .content = [](const AccountingScope& scope, const AccountingLinks& links) -> QWidget* {
                                      return new BillsDueScreen(scope, links);
                                  }});
         }},
    };
}

}  // namespace tovera
