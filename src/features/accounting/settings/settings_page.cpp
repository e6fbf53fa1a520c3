/*
 * Describes the settings tabs in one static table and builds the page frame around a tab's body.
 * Paths, breadcrumbs, titles and the strip of buttons are all derived from that table, so a tab's
 * segment and texts are changed in one place. Rows are found in two ways: by the enum's value as
 * an index, and by the URL segment through a search. Permissions are the exception, chosen by code
 * outside the table.
 */
#include "features/accounting/settings/settings_page.h"

#include <QHBoxLayout>
#include <QScrollArea>

#include <array>

#include "features/accounting/common/accounting_page_contract.h"
#include "features/accounting/common/accounting_section.h"
#include "features/accounting/common/page.h"
#include "features/accounting/settings/settings_parts.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/wrap_layout.h"

namespace tovera {
namespace {

// The order of the rows is a rule: settingsTabInfo uses the enum's value as the index, so each row
// must stand at the position of its SettingsTab. The strip shows its buttons in this order too.
// Each text is an English and Arabic pair, and the table is built once, on first use.
const std::array<SettingsTabInfo, 8>& tabs() {
    static const std::array<SettingsTabInfo, 8> all{{
        {SettingsTab::general, QStringLiteral("general"), {QStringLiteral("General"), QStringLiteral("عام")},
         {QStringLiteral("How the books are kept"), QStringLiteral("كيف تُمسك الدفاتر")}},
        {SettingsTab::mapping, QStringLiteral("mapping"), {QStringLiteral("Mapping"), QStringLiteral("ربط الحسابات")},
         {QStringLiteral("Custom mode: choose which account each kind of transaction posts to"),
          QStringLiteral("الوضع المخصص: اختر الحساب الذي يُقيَّد عليه كل نوع من المعاملات")}},
        {SettingsTab::categories, QStringLiteral("categories"),
         {QStringLiteral("Expense categories"), QStringLiteral("فئات المصروفات")},
         {QStringLiteral("The friendly names pharmacists pick; each one posts to an account"),
          QStringLiteral("الأسماء التي يختارها الصيادلة؛ كل منها يُقيَّد على حساب")}},
        {SettingsTab::paymentMethods, QStringLiteral("payment-methods"),
         {QStringLiteral("Payment methods"), QStringLiteral("طرق الدفع")},
         {QStringLiteral("Where each payment method's money arrives, and its usual fee"),
          QStringLiteral("أين تصل أموال كل طريقة دفع، وعمولتها المعتادة")}},
        {SettingsTab::periods, QStringLiteral("periods"), {QStringLiteral("Periods"), QStringLiteral("الفترات")},
         {QStringLiteral("Lock months once checked. A locked month accepts no new entries."),
          QStringLiteral("اقفل الشهور بعد مراجعتها. الشهر المقفل لا يقبل قيودًا جديدة.")}},
        {SettingsTab::opening, QStringLiteral("opening"),
         {QStringLiteral("Opening balances"), QStringLiteral("الأرصدة الافتتاحية")},
         {QStringLiteral("What the pharmacy owned and owed on the day accounting started"),
          QStringLiteral("ما كانت تملكه الصيدلية وما عليها يوم بدء المحاسبة")}},
        {SettingsTab::taxes, QStringLiteral("taxes"), {QStringLiteral("Taxes"), QStringLiteral("الضرائب")},
         {QStringLiteral("Your own taxes and the products they apply to. Prices stay VAT-inclusive, so the till does not change."),
          QStringLiteral("ضرائبك والمنتجات التي تنطبق عليها. الأسعار تبقى شاملة الضريبة، فلا يتغير شيء عند الدفع.")}},
        {SettingsTab::assetTypes, QStringLiteral("asset-types"),
         {QStringLiteral("Asset types"), QStringLiteral("أنواع الأصول")},
         {QStringLiteral("Each type fills in a new asset's account and depreciation. Every value can be changed on the asset."),
          QStringLiteral("كل نوع يملأ حساب الأصل الجديد وإهلاكه. يمكن تغيير أي قيمة على الأصل.")}},
    }};
    return all;
}

}  // namespace

// The span views the static array, so callers may keep it without copying the rows.
std::span<const SettingsTabInfo> settingsTabs() { return tabs(); }

// There is no search and no range check: a tab with value 4 returns the fifth row. A new enum
// value therefore needs its row at the same position, and the array's size raised.
const SettingsTabInfo& settingsTabInfo(SettingsTab tab) { return tabs()[static_cast<std::size_t>(tab)]; }

QString settingsTabPath(SettingsTab tab) { return QStringLiteral("/accounting/settings/") + settingsTabInfo(tab).segment; }

std::vector<Crumb> settingsTabCrumbs(SettingsTab tab) {
    return {fixedCrumb({QStringLiteral("Accounting"), QStringLiteral("المحاسبة")}, QStringLiteral("/accounting")),
            fixedCrumb({QStringLiteral("Settings"), QStringLiteral("الإعدادات")}, QStringLiteral("/accounting/settings")),
            fixedCrumb(settingsTabInfo(tab).title)};
}

std::optional<SettingsTab> settingsTabOf(const QString& segment) {
    // The match is exact and case-sensitive: "payment-methods" gives paymentMethods, while
    // "Payment-Methods", an empty segment or an unknown one gives nullopt.
    for (const SettingsTabInfo& info : tabs()) {
        if (info.segment == segment) return info.tab;
    }
    return std::nullopt;
}

std::vector<std::string> settingsTabPermissions(SettingsTab tab) {
    if (tab == SettingsTab::general) return {};
    if (tab == SettingsTab::periods) return {"close"};
    // Tabs not named above fall through to "setup", which also covers a tab added later unless it
    // gets a case of its own.
    return {"setup"};
}

QWidget* settingsPage(const AccountingScope& scope, const AccountingLinks& links, SettingsTab tab, QWidget* body,
                      std::optional<QString> subtitle) {
    return new AccountingPage(scope, {.title = ToveraLanguage::tr(QStringLiteral("Accounting settings"),
                                                                  QStringLiteral("إعدادات المحاسبة")),
                                      .permissions = settingsTabPermissions(tab),
                                      .subtitle = subtitle.value_or(ToveraLanguage::tr(settingsTabInfo(tab).subtitle)),
                                      .titleKey = QStringLiteral("settings-title"),
                                      .children = {settingsTabStrip(links, tab), body}});
}

QWidget* settingsTabStrip(const AccountingLinks& links, SettingsTab current) {
    // The builder captures links and the current tab by copy, so it does not depend on the
    // caller's references once this function has returned.
    return new settings::PhoneSwitch([links, current](bool phone) -> QWidget* {
        auto* strip = new QWidget;
        strip->setObjectName(QStringLiteral("settings-tabs"));
        // A phone gets one row that scrolls sideways, other widths a layout that wraps. The cast
        // gives both branches of the conditional the common type QLayout*.
        QLayout* layout = phone ? static_cast<QLayout*>(new QHBoxLayout(strip)) : new WrapLayout(strip, 8);
        layout->setContentsMargins(0, 0, 0, phone ? 4 : 0);
        layout->setSpacing(8);
        for (const SettingsTabInfo& info : tabs()) {
            const QString path = settingsTabPath(info.tab);
            auto* button = toggleButton(info.tab == current, QStringLiteral("settings-tab-") + info.segment,
                                        ToveraLanguage::tr(info.title), [links, path] { links.navigate(path); }, 72);
            // A tab whose path leads nowhere stays visible but cannot be pressed.
            button->setEnabled(links.leadsTo(path));
            layout->addWidget(button);
        }
        if (!phone) return strip;
        auto* scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // The strip widens to fill the viewport but is not squeezed below its minimum size, so it
        // scrolls once the buttons no longer fit.
        scroll->setWidgetResizable(true);
        scroll->setWidget(strip);
        // This must follow the loop, because the size hint comes from the buttons added there. A
        // hint of 44 gives a fixed height of 56.
        scroll->setFixedHeight(strip->sizeHint().height() + 12);
        return scroll;
    });
}

}  // namespace tovera
