/*
 * Builds the route table of the supplier pages, with the breadcrumbs and content factory of each.
 * Work happens in three stages: the table is made once per call of suppliersRoutes, a route's page
 * function reads the router's location when it is opened, and the resulting content function
 * creates the screen when given a scope and links. Record ids and payment choices are taken from
 * the location in the second stage, so screens receive plain values and never parse it.
 */
#include "features/accounting/suppliers/suppliers_routes.h"

#include "features/accounting/common/accounting_section.h"
#include "features/accounting/suppliers/aged_payables_screen.h"
#include "features/accounting/suppliers/bill_screen.h"
#include "features/accounting/suppliers/bills_due_screen.h"
#include "features/accounting/suppliers/bills_tab.h"
#include "features/accounting/suppliers/credit_notes_tab.h"
#include "features/accounting/suppliers/new_bill_screen.h"
#include "features/accounting/suppliers/payment_screen.h"
#include "features/accounting/suppliers/payments_tab.h"
#include "features/accounting/suppliers/record_payment_screen.h"
#include "features/accounting/suppliers/supplier_statement_screen.h"
#include "features/accounting/suppliers/supplier_words.h"
#include "features/accounting/suppliers/suppliers_screen.h"
#include "router/router.h"

namespace tovera {
namespace {


// A page's content, made from the route's path and the location it opened at.
using ContentAt = std::function<AccountingPageSpec::Content(const QString& path, const QString& location)>;

// For screens that need nothing from the address: both the path and the location are ignored. The
// returned widget has no parent yet, so whoever calls the content function must place it.
template <class Screen>
ContentAt screen() {
    return [](const QString&, const QString&) -> AccountingPageSpec::Content {
        return [](const AccountingScope& scope, const AccountingLinks& links) -> QWidget* { return new Screen(scope, links); };
    };
}

// A page of one record, named by the ":<name>" segment of its path.
template <class Screen>
ContentAt recordScreen(const char* name) {
    // `name` is kept as a bare pointer for as long as the route lives, so it must be a string
    // literal or something equally lasting.
    return [name](const QString& path, const QString& location) -> AccountingPageSpec::Content {
        // For path ".../bills/:bill" and location ".../bills/42", the name "bill" gives "42". The
        // name must match the path's segment; when no value is found the screen gets an empty id.
        const std::string id = routeParameter(path, location, QString::fromLatin1(name)).value_or(QString()).toStdString();
        return [id](const AccountingScope& scope, const AccountingLinks& links) -> QWidget* { return new Screen(scope, links, id); };
    };
}

ContentAt recordPaymentScreen() {
    return [](const QString&, const QString& location) -> AccountingPageSpec::Content {
        // Holds `location` by reference, which works because it is only called before this
        // function returns. An absent parameter stays nullopt instead of becoming an empty string.
        const auto query = [&location](const char* key) -> std::optional<std::string> {
            const std::optional<QString> value = queryParameter(location, QString::fromLatin1(key));
            return value ? std::optional<std::string>(value->toStdString()) : std::nullopt;
        };
        // "?supplier=7&bill=12" gives 7, 12 and no note. The screen's factory below copies this
        // value, as the location is no longer at hand when it runs.
        const accounting::PaymentQuery asked{query("supplier"), query("bill"), query("note")};
        return [asked](const AccountingScope& scope, const AccountingLinks& links) -> QWidget* {
            return new RecordPaymentScreen(scope, links, asked);
        };
    };
}

}  // namespace

std::vector<Route> suppliersRoutes(const AccountingPageBuilder& page) {
    using namespace accounting;
    const QString root = QStringLiteral("/accounting/suppliers");
    // Crumbs given a route lead back to that page; those made further down from words alone stand
    // for the current page.
    const Crumb accounting = fixedCrumb({QStringLiteral("Accounting"), QStringLiteral("المحاسبة")}, QStringLiteral("/accounting"));
    const Crumb suppliers = fixedCrumb(suppliersWords(), root);
    const Crumb reports = fixedCrumb({QStringLiteral("Reports"), QStringLiteral("التقارير")}, QStringLiteral("/accounting/reports"));
    // Everything is copied into the stored page function, because it runs long after these locals
    // and the `page` reference are gone. The location is asked of the router at that moment, so
    // one route serves a different record each time it is opened.
    const auto route = [page](QString path, AccountingSection section, std::vector<Crumb> crumbs, ContentAt content) {
        return Route{.path = path, .page = [page, path, section, crumbs, content](Router& router) {
                         return page(router, {.section = section, .crumbs = crumbs, .content = content(path, router.location())});
                     }};
    };
    // A page under the suppliers whose last crumb is its own words.
    const auto child = [&](const QString& path, const Words& words, ContentAt content) {
        // Prefixes the root, so "bills/:bill" becomes "/accounting/suppliers/bills/:bill".
        // Capturing by reference is enough here, since this helper is used only while the table is
        // built and the stored copies are made in `route`.
        return route(root + QLatin1Char('/') + path, AccountingSection::suppliers, {accounting, suppliers, fixedCrumb(words)},
                     std::move(content));
    };
    // Supplier statements sit under "s/", which keeps a supplier's id from being read as a page
    // name such as "bills" or "aged". Bills due shares the suppliers' address but uses `route`
    // directly, because it belongs to the reports section and its crumbs lead back there.
    return {
        route(root, AccountingSection::suppliers, {accounting, fixedCrumb(suppliersWords())}, screen<SuppliersScreen>()),
        child(QStringLiteral("bills"), billsWords(), screen<BillsTab>()),
        // Before "bills/:bill", so no bill is ever called "new".
        child(QStringLiteral("bills/new"), newBillWords(), screen<NewBillScreen>()),
        child(QStringLiteral("bills/:bill"), {QStringLiteral("Bill"), QStringLiteral("فاتورة")}, recordScreen<BillScreen>("bill")),
        child(QStringLiteral("payments"), paymentsWords(), screen<PaymentsTab>()),
        child(QStringLiteral("payments/:payment"), {QStringLiteral("Payment"), QStringLiteral("دفعة")},
              recordScreen<PaymentScreen>("payment")),
        child(QStringLiteral("credit-notes"), creditNotesWords(), screen<CreditNotesTab>()),
        child(QStringLiteral("pay"), recordPaymentWords(), recordPaymentScreen()),
        child(QStringLiteral("s/:supplier"), {QStringLiteral("Supplier statement"), QStringLiteral("كشف حساب المورد")},
              recordScreen<SupplierStatementScreen>("supplier")),
        child(QStringLiteral("aged"), {QStringLiteral("Aged payables"), QStringLiteral("أعمار مستحقات الموردين")},
              screen<AgedPayablesScreen>()),
        route(root + QStringLiteral("/bills-due"), AccountingSection::reports,
              {accounting, reports, fixedCrumb({QStringLiteral("Bills due"), QStringLiteral("الفواتير المستحقة")})},
              screen<BillsDueScreen>()),
    };
}

}  // namespace tovera
