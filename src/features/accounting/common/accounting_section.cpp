/*
 * Keeps one fixed table of the accounting sections and builds breadcrumbs from it. The rows are
 * made on the first call through info, which derives the key from the member's name, and later
 * calls share them. Lookups use the enum value as the row index, and sectionCrumbs takes its
 * labels and routes from the row found.
 */
#include "features/accounting/common/accounting_section.h"

#include <array>

namespace tovera {
namespace {

// Example: "salesAndMoney" gives "accounting-nav-sales-and-money".
QString navKey(const char* member) {
    QString key = QStringLiteral("accounting-nav-");
    for (const QChar letter : QLatin1String(member)) {
        if (letter.isUpper()) key += u'-' + letter.toLower();
        else key += letter;
    }
    return key;
}

AccountingSectionInfo info(AccountingSection section, const char* member, const char* route, const char* en,
                           const char* ar) {
    return {section, QString::fromUtf8(route), {QString::fromUtf8(en), QString::fromUtf8(ar)}, navKey(member)};
}

}  // namespace

std::span<const AccountingSectionInfo> accountingSections() {
    using S = AccountingSection;
    // The rows must stand in the enum's order, since accountingSectionInfo finds them by position.
    // Being static, they outlive the spans and references handed out.
    static const std::array<AccountingSectionInfo, 9> sections{
        info(S::home, "home", "/accounting", "Home", "الرئيسية"),
        info(S::salesAndMoney, "salesAndMoney", "/accounting/sales", "Sales and money", "المبيعات والأموال"),
        info(S::suppliers, "suppliers", "/accounting/suppliers", "Suppliers", "الموردون"),
        info(S::expenses, "expenses", "/accounting/expenses", "Expenses", "المصروفات"),
        info(S::fixedAssets, "fixedAssets", "/accounting/fixed-assets", "Fixed assets", "الأصول الثابتة"),
        info(S::banksAndCash, "banksAndCash", "/accounting/banks", "Banks and cash", "البنوك والنقدية"),
        info(S::journal, "journal", "/accounting/journal", "Journal", "القيود"),
        info(S::reports, "reports", "/accounting/reports", "Reports", "التقارير"),
        info(S::settings, "settings", "/accounting/settings", "Settings", "الإعدادات"),
    };
    return sections;
}

const AccountingSectionInfo& accountingSectionInfo(AccountingSection section) {
    // No search: journal has the value 6 and its row is at index 6.
    return accountingSections()[static_cast<std::size_t>(section)];
}

Crumb fixedCrumb(const Words& words, std::optional<QString> path) {
    // The late label stays empty, so Crumb::text picks the English or Arabic words when asked, not
    // here.
    return {.en = words.en, .ar = words.ar, .path = std::move(path)};
}

std::vector<Crumb> sectionCrumbs(AccountingSection section) {
    std::vector<Crumb> crumbs{
        fixedCrumb({QStringLiteral("Accounting"), QStringLiteral("المحاسبة")}, QStringLiteral("/accounting"))};
    const AccountingSectionInfo& shown = accountingSectionInfo(section);
    // Home's route is "/accounting", where the first crumb already leads, so it gets no path. A
    // breadcrumb never links its last crumb, so another section's route comes into use only when
    // further crumbs follow it.
    if (section == AccountingSection::home) crumbs.push_back(fixedCrumb(shown.label));
    else crumbs.push_back(fixedCrumb(shown.label, shown.route));
    return crumbs;
}

}  // namespace tovera
