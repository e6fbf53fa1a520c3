#include "features/accounting/journal/chart_routes.h"

#include "features/accounting/journal/chart_screen.h"

namespace tovera {

std::vector<std::pair<QString, AccountingPageSpec>> chartPages() {
    const std::vector<Crumb> journal{fixedCrumb({QStringLiteral("Accounting"), QStringLiteral("المحاسبة")}, QStringLiteral("/accounting")),
                                     fixedCrumb({QStringLiteral("Journal"), QStringLiteral("القيود")}, QStringLiteral("/accounting/journal"))};
    const Words chart{QStringLiteral("Chart of accounts"), QStringLiteral("دليل الحسابات")};
    std::vector<Crumb> chartCrumbs = journal;
    chartCrumbs.push_back(fixedCrumb(chart));
    return {{QStringLiteral("/accounting/chart"),
             {.section = AccountingSection::journal,
              .crumbs = std::move(chartCrumbs),
              .content = [](const AccountingScope& scope, const AccountingLinks& links) -> QWidget* {
                  return new ChartScreen(scope, links);
              }}}};
}

}  // namespace tovera
