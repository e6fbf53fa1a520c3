/*
 * Builds the lists of addresses in the user account and accounting areas for tests to visit. The
 * section and settings tables give the main pages, so a new entry there joins a list by itself,
 * while the pages below them are written out by hand. The accounting list also reads record ids
 * from the office it is given, which must therefore hold journal entries and a supplier bill
 * before the call.
 */
#include "app/workspace_routes.h"

#include "features/accounting/common/accounting_section.h"
#include "features/accounting/settings/settings_page.h"
#include "frames/user_section.h"
#include "support/fake_supplier_books.h"
#include "support/seeded_back_office.h"
#include "support/seeded_books.h"

namespace tovera::test {

std::vector<QString> userAccountRoutes() {
    std::vector<QString> routes;
    for (const UserSectionInfo& section : userSections()) {
        // Accounting is left out because its pages have their own list, built by the function
        // below.
        if (section.section != UserSection::accounting) routes.push_back(section.route);
    }
    // These are relative to /human/, with ids and query included: credit/claims/cl-1 becomes
    // /human/credit/claims/cl-1.
    for (const char* page : {"transfers/manage", "credit/companies", "credit/claims", "credit/payments", "credit/claims/cl-1",
                             "credit/company-payment?company=ic-1&claim=cl-1"}) {
        routes.push_back(QStringLiteral("/human/") + QLatin1String(page));
    }
    routes.push_back(QStringLiteral("/human/credit/customers/") + QLatin1String(SeededBackOffice::kFirstCustomer));
    return routes;
}

std::vector<QString> accountingRoutes(SeededBackOffice& office) {
    const std::vector<Json> entries = office.books().journalEntries();
    const FakeSupplierBooks& suppliers = office.supplierBooks();
    // Needs a record whose id is a string; get throws for a value of another type.
    const auto idOf = [](const Json& record) { return QString::fromStdString(record["id"].get<std::string>()); };
    std::vector<QString> routes;
    for (const AccountingSectionInfo& section : accountingSections()) routes.push_back(section.route);
    for (const char* page :
         {"attention", "chart", "chart/acc-1110/ledger", "journal/new", "expenses/new", "expenses/monthly", "expenses/exp-1",
          "fixed-assets/new", "fixed-assets/disposed", "fixed-assets/fa-1", "fixed-assets/fa-1/edit", "fixed-assets/fa-1/dispose",
          "banks/move", "banks/statements/s1", "banks/statements/s1/import", "banks/statements/s1/report",
          "banks/statements/s1/card/l1", "sales/found", "suppliers/bills", "suppliers/payments", "suppliers/credit-notes",
          "suppliers/bills-due", "suppliers/aged", "suppliers/pay", "suppliers/bills/new", "opening/1",
          "opening/2"}) {
        routes.push_back(QStringLiteral("/accounting/") + QLatin1String(page));
    }
    routes.push_back(QStringLiteral("/accounting/suppliers/s/") + QLatin1String(SeededBackOffice::kNilePharma));
    // With no entries, at throws here before back is reached, which an empty vector does not
    // allow. With a single entry both lines give the same route, as duplicates are not removed.
    routes.push_back(QStringLiteral("/accounting/journal/") + idOf(entries.at(0)));
    routes.push_back(QStringLiteral("/accounting/journal/") + idOf(entries.back()));
    routes.push_back(QStringLiteral("/accounting/suppliers/bills/") + idOf(suppliers.bills.at(0)));
    for (const char* report : {"profit-and-loss", "balance-sheet", "cash-flow", "trial-balance", "margins", "aged-receivables",
                               "customer-statement", "vat-return", "withholding", "expenses-by-category", "cash-drawer",
                               "insurance-claims", "inventory-vs-books", "write-offs", "audit", "fixed-asset-register",
                               "depreciation"}) {
        routes.push_back(QStringLiteral("/accounting/reports/") + QLatin1String(report));
    }
    // The same report as in the list above, now with a customer already chosen in the query.
    routes.push_back(QStringLiteral("/accounting/reports/customer-statement?contact=") +
                     QLatin1String(SeededBackOffice::kFirstCustomer));
    for (const SettingsTabInfo& tab : settingsTabs()) routes.push_back(settingsTabPath(tab.tab));
    return routes;
}

}  // namespace tovera::test
