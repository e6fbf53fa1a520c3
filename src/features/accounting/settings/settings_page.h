#pragma once

#include <QString>

#include <optional>
#include <span>
#include <vector>

#include "features/accounting/common/breadcrumb.h"
#include "ui/tovera_language.h"

class QWidget;

namespace tovera {

class AccountingScope;
struct AccountingLinks;

// The eight tabs of the accounting settings, in the strip's order.
enum class SettingsTab { general, mapping, categories, paymentMethods, periods, opening, taxes, assetTypes };

struct SettingsTabInfo {
    SettingsTab tab;
    QString segment;
    Words title;
    Words subtitle;
};

std::span<const SettingsTabInfo> settingsTabs();
const SettingsTabInfo& settingsTabInfo(SettingsTab tab);
// "/accounting/settings/<segment>".
QString settingsTabPath(SettingsTab tab);
// Accounting, Settings, then the tab's title.
std::vector<Crumb> settingsTabCrumbs(SettingsTab tab);
// The tab of a path segment; none for any other text.
std::optional<SettingsTab> settingsTabOf(const QString& segment);
// Only the periods ask for "close", the general tab for nothing, the rest for "setup".
std::vector<std::string> settingsTabPermissions(SettingsTab tab);

// The page of one settings tab: "Accounting settings" with the tab's subtitle
// (or `subtitle`), the missing-permission line, the tab strip, then the body.
QWidget* settingsPage(const AccountingScope& scope, const AccountingLinks& links, SettingsTab tab, QWidget* body,
                      std::optional<QString> subtitle = std::nullopt);

// One toggle button per tab keyed "settings-tab-<segment>", the current one
// selected; a press replaces the location with the tab's path. A tab whose
// page is not in the route tree is disabled. On a phone they scroll sideways
// in one line, otherwise they wrap.
QWidget* settingsTabStrip(const AccountingLinks& links, SettingsTab current);

}  // namespace tovera
