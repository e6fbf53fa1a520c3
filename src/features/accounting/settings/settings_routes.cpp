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

namespace tovera {
namespace {

std::pair<QString, AccountingPageSpec> tabPage(QString path, SettingsTab tab, AccountingPageSpec::Content content) {
    return {std::move(path),
            {.section = AccountingSection::settings, .crumbs = settingsTabCrumbs(tab), .content = std::move(content)}};
}

}  // namespace

std::vector<std::pair<QString, AccountingPageSpec>> settingsPages() {
    std::vector<std::pair<QString, AccountingPageSpec>> pages{
        tabPage(QStringLiteral("/accounting/settings"), SettingsTab::general, settings::generalTab),
        tabPage(settingsTabPath(SettingsTab::general), SettingsTab::general, settings::generalTab),
        tabPage(settingsTabPath(SettingsTab::mapping), SettingsTab::mapping, settings::mappingTab),
        tabPage(settingsTabPath(SettingsTab::categories), SettingsTab::categories, settings::categoriesTab),
        tabPage(settingsTabPath(SettingsTab::paymentMethods), SettingsTab::paymentMethods, settings::paymentMethodsTab),
        tabPage(settingsTabPath(SettingsTab::periods), SettingsTab::periods, settings::periodsTab),
        tabPage(settingsTabPath(SettingsTab::taxes), SettingsTab::taxes, settings::taxesTab),
        tabPage(settingsTabPath(SettingsTab::assetTypes), SettingsTab::assetTypes, assets::assetTypesTab),
        tabPage(settingsTabPath(SettingsTab::opening), SettingsTab::opening,
                [](const AccountingScope& scope, const AccountingLinks& links) {
                    return settings::openingWizard(scope, links, 3);
                }),
    };
    // The steps a route can name; the wizard is the one page shown before accounting is started.
    for (int step = 1; step <= 3; ++step) {
        std::vector<Crumb> crumbs = settingsTabCrumbs(SettingsTab::opening);
        crumbs.back().path = settingsTabPath(SettingsTab::opening);
        crumbs.push_back(fixedCrumb({QStringLiteral("Step %1").arg(step), QStringLiteral("الخطوة %1").arg(step)}));
        pages.emplace_back(QStringLiteral("/accounting/opening/%1").arg(step),
                           AccountingPageSpec{.section = AccountingSection::settings,
                                              .crumbs = std::move(crumbs),
                                              .content = [step](const AccountingScope& scope, const AccountingLinks& links) {
                                                  return settings::openingWizard(scope, links, step);
                                              },
                                              .setup = true});
    }
    return pages;
}

}  // namespace tovera
