#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <span>

#include "features/accounting/common/accounting_page_contract.h"
#include "ui/tovera_language.h"

namespace tovera::accounting {

// One card of the reports hub: the report key, the title (also the last crumb
// of the report's page), a one-line subtitle and the route it opens.
struct ReportCard {
    QString key;
    Words title;
    Words subtitle;
    QString route;
};

// The hub's 23 cards in their order.
std::span<const ReportCard> reportCards();
// The first card of the key, or none.
const ReportCard* reportCard(const QString& key);

// The page of one report; a customer statement takes the "contact" of its address.
using ReportScreen =
    std::function<QWidget*(const AccountingScope& scope, const AccountingLinks& links, std::optional<QString> contact)>;
// The report pages by key, the key compared exactly.
using ReportScreens = std::map<QString, ReportScreen>;

// The report pages built, by their keys.
ReportScreens builtReportScreens();

// "/accounting/reports/<key>": the report's page under the crumbs Accounting
// / Reports / the card's title; a key without a page goes to the hub.
LocatedPage reportPages(ReportScreens screens);
// "/accounting/reports": the hub under the crumbs Accounting / Reports.
AccountingPageSpec reportsHubSpec();

}  // namespace tovera::accounting
