#include "features/accounting/settings/settings_routes.h"

#include "features/accounting/settings/general_tab.h"
#include "features/accounting/settings/settings_page.h"

namespace tovera {
namespace {

std::pair<QString, AccountingPageSpec> tabPage(QString path, SettingsTab tab, AccountingPageSpec::Content content) {
    return {std::move(path),
            {.section = AccountingSection::settings, .crumbs = settingsTabCrumbs(tab), .content = std::move(content)}};
}

}  // namespace

std::vector<std::pair<QString, AccountingPageSpec>> settingsPages() {
    return {
        tabPage(QStringLiteral("/accounting/settings"), SettingsTab::general, settings::generalTab),
        tabPage(settingsTabPath(SettingsTab::general), SettingsTab::general, settings::generalTab),
    };
}

}  // namespace tovera
