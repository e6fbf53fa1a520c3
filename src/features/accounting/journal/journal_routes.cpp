/*
 * Builds the three journal routes by handing each one's section, crumbs and content factory to the
 * page builder the caller supplies. The outer lambda runs with a router; the inner one makes the
 * screen once it is given a scope and links. Both hold copies of what they need, since the
 * returned routes live on after this call's locals are gone.
 */
#include "features/accounting/journal/journal_routes.h"

#include "features/accounting/journal/journal_entry_screen.h"
#include "features/accounting/journal/journal_manual_screen.h"
#include "features/accounting/journal/journal_screen.h"
#include "router/router.h"

namespace tovera {

std::vector<Route> journalRoutes(const AccountingPageBuilder& page) {
    const Crumb accounting = fixedCrumb({QStringLiteral("Accounting"), QStringLiteral("المحاسبة")}, QStringLiteral("/accounting"));
    const Words journal{QStringLiteral("Journal"), QStringLiteral("القيود")};
    const Crumb toJournal = fixedCrumb(journal, QStringLiteral("/accounting/journal"));
    // One string serves as the route's path and as the pattern the id is read with, so the
    // parameter name cannot differ between the two.
    const QString entryPath = QStringLiteral("/accounting/journal/:entry");
    return {
        {.path = QStringLiteral("/accounting/journal"),
         .page = [page, accounting, journal](Router& router) {
             return page(router, {.section = AccountingSection::journal,
                                  .crumbs = {accounting, fixedCrumb(journal)},
                                  .content = [](const AccountingScope& scope, const AccountingLinks& links) -> QWidget* {
                                      return new JournalScreen(scope, links);
                                  }});
         }},
        {.path = QStringLiteral("/accounting/journal/new"),
         .page = [page, accounting, toJournal](Router& router) {
             return page(router, {.section = AccountingSection::journal,
                                  .crumbs = {accounting, toJournal, fixedCrumb({QStringLiteral("New entry"), QStringLiteral("قيد جديد")})},
                                  .content = [](const AccountingScope& scope, const AccountingLinks& links) -> QWidget* {
                                      return new ManualEntryScreen(scope, links);
                                  }});
         }},
        {.path = entryPath,
         .page = [page, accounting, toJournal, entryPath](Router& router) {
             // The id is read when the page is built and copied into the content factory, which
             // then no longer depends on the router's location. For "/accounting/journal/e7" it is
             // "e7"; a location without the parameter gives an empty id.
             const std::string id = routeParameter(entryPath, router.location(), QStringLiteral("entry")).value_or(QString()).toStdString();
             return page(router, {.section = AccountingSection::journal,
                                  .crumbs = {accounting, toJournal, fixedCrumb({QStringLiteral("Entry"), QStringLiteral("قيد")})},
                                  .content = [id](const AccountingScope& scope, const AccountingLinks& links) -> QWidget* {
                                      return new JournalEntryScreen(scope, links, id);
                                  }});
         }},
    };
}

}  // namespace tovera
