/*
 * Maps the addresses of the accounting settings to page specs. The bare settings path has a fixed
 * spec, while the tab and wizard routes compute theirs from the location each time pageSpecAt is
 * called. Both ways to a tab go through tabPage, which joins its crumbs with the builder chosen by
 * tabContent. Unusable segments are not redirected but fall back to a default tab or step.
 */
#include "features/accounting/settings/settings_routes.h"

#include "features/accounting/assets/asset_types_tab.h"
#include "features/accounting/settings/categories_tab.h"
#include "features/accounting/settings/general_tab.h"
#include "features/accounting/settings/mapping_tab.h"
#include "features/accounting/settings/opening_wizard.h"
#include "features/accounting/settings/payment_methods_tab.h"
#include "features/accounting/settings/periods_tab.h"
#include "features/accounting/settings/settings_page.h"
#include "features/accounting/settings/taxes_tab.h"
#include "router/route.h"

#include <algorithm>

namespace tovera {
namespace {

AccountingPageSpec::Content tabContent(SettingsTab tab) {
    switch (tab) {
        case SettingsTab::general: return settings::generalTab;
        case SettingsTab::mapping: return settings::mappingTab;
        case SettingsTab::categories: return settings::categoriesTab;
        case SettingsTab::paymentMethods: return settings::paymentMethodsTab;
        case SettingsTab::periods: return settings::periodsTab;
        case SettingsTab::taxes: return settings::taxesTab;
        case SettingsTab::assetTypes: return assets::assetTypesTab;
        // The opening tab leaves the switch for the wizard at step 3. A tab added to the enum
        // without a case here would end up there too.
        case SettingsTab::opening: break;
    }
    return [](const AccountingScope& scope, const AccountingLinks& links) { return settings::openingWizard(scope, links, 3); };
}

AccountingPageSpec tabPage(SettingsTab tab) {
    // `setup` is not set here, so the opening tab differs in this from the wizard's own route
    // below, although both show the same wizard.
    return {.section = AccountingSection::settings, .crumbs = settingsTabCrumbs(tab), .content = tabContent(tab)};
}

// Each pattern serves both as the route's path and for reading its parameter, so the name after
// the colon must match the one given to routeParameter.
const QString kTabRoute = QStringLiteral("/accounting/settings/:tab");
const QString kOpeningRoute = QStringLiteral("/accounting/opening/:step");

std::optional<QString> noRedirect(const QString&) { return std::nullopt; }

}  // namespace

std::vector<std::pair<QString, AccountingPageSpec>> settingsPages() {
    return {{QStringLiteral("/accounting/settings"), tabPage(SettingsTab::general)}};
}

std::vector<LocatedPage> settingsLocatedPages() {
    // A segment that names no tab keeps its address and shows the general tab.
    LocatedPage tabs{.path = kTabRoute, .redirect = noRedirect, .pageSpecAt = [](const QString& location) {
                         const QString segment = routeParameter(kTabRoute, location, QStringLiteral("tab")).value_or(QString());
                         // "taxes" gives the taxes tab; an unknown or missing segment gives the
                         // general tab.
                         return tabPage(settingsTabOf(segment).value_or(SettingsTab::general));
                     }};
    // The wizard gets the step as read (1 when it is no number) and clamps it itself; the crumb names the step shown.
    LocatedPage opening{.path = kOpeningRoute, .redirect = noRedirect, .pageSpecAt = [](const QString& location) {
                            bool number = false;
                            int step = routeParameter(kOpeningRoute, location, QStringLiteral("step")).value_or(QString()).toInt(&number, 10);
                            // toInt also fails on a number too large for an int, so that opens
                            // step 1 as "abc" does.
                            if (!number) step = 1;
                            // For "7" the crumb says step 3 while the wizard still receives 7; for
                            // "0" the crumb says step 1 and the wizard receives 0.
                            const int shown = std::clamp(step, 1, 3);
                            std::vector<Crumb> crumbs = settingsTabCrumbs(SettingsTab::opening);
                            // The tab's crumb is no longer the last one, so it gets a path that
                            // leads back to the tab. back() needs a non-empty list, which
                            // settingsTabCrumbs provides.
                            crumbs.back().path = settingsTabPath(SettingsTab::opening);
                            crumbs.push_back(fixedCrumb({QStringLiteral("Step %1").arg(shown), QStringLiteral("الخطوة %1").arg(shown)}));
                            return AccountingPageSpec{.section = AccountingSection::settings,
                                                      .crumbs = std::move(crumbs),
                                                      .content = [step](const AccountingScope& scope, const AccountingLinks& links) {
                                                          // `step` is captured by value because the content is
                                                          // built after pageSpecAt has returned.
                                                          return settings::openingWizard(scope, links, step);
                                                      },
                                                      .setup = true};
                        }};
    return {assignProductsPage(), std::move(tabs), std::move(opening)};
}

}  // namespace tovera
