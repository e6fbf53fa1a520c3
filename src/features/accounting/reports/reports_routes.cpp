/*
 * Holds the catalogue of report cards and turns report addresses into pages. An address is first
 * cut down to its report key; the redirect sends a key without a screen to the hub, and for the
 * others the page spec joins the card's title to the crumbs and the screen to the content. Cards
 * and screens are two separate lists: a card gives texts and a route, while the map of screens
 * decides which keys have a page. The redirect has to be asked before the page spec, which relies
 * on the key having a screen.
 */
#include "features/accounting/reports/reports_routes.h"

#include <array>
#include <memory>

#include "features/accounting/common/accounting_section.h"
#include "features/accounting/reports/reports_hub_screen.h"
#include "router/route.h"

namespace tovera::accounting {

namespace {

// Serves both as the path of the report pages and as the pattern the key is read with. The name
// after the colon must stay the one reportKeyOf() asks for.
const QString kReportRoute = QStringLiteral("/accounting/reports/:report");

// Takes its texts in the order key, English and Arabic title, English and Arabic subtitle, route.
// All six have the same type, so two swapped arguments still compile. The literals are read as
// UTF-8, which the Arabic ones need.
ReportCard card(const char* key, const char* titleEn, const char* titleAr, const char* subtitleEn, const char* subtitleAr,
                const char* route) {
    return {QString::fromUtf8(key),
            {QString::fromUtf8(titleEn), QString::fromUtf8(titleAr)},
            {QString::fromUtf8(subtitleEn), QString::fromUtf8(subtitleAr)},
            QString::fromUtf8(route)};
}

// Built on the first call and kept until the program ends, so spans and pointers into it stay
// valid. A further card needs a larger array size as well, or the list does not compile. The order
// here is the order on the hub. A route need not follow the key: "ledger" opens
// "/accounting/chart" and "transit" opens "/accounting/sales".
const std::array<ReportCard, 23>& cards() {
    static const std::array<ReportCard, 23> all{
        card("profit-and-loss", "Income statement", "قائمة الدخل", "By category, with gross margin",
             "حسب الفئة مع هامش الربح", "/accounting/reports/profit-and-loss"),
        card("balance-sheet", "Balance sheet", "الميزانية العمومية", "What the pharmacy owns and owes",
             "ما تملكه الصيدلية وما عليها", "/accounting/reports/balance-sheet"),
        card("cash-flow", "Cash flow", "التدفقات النقدية", "Money in and out of drawers and banks",
             "الأموال الداخلة والخارجة من الأدراج والبنوك", "/accounting/reports/cash-flow"),
        card("trial-balance", "Trial balance", "ميزان المراجعة", "Opening, movement and closing per account",
             "الافتتاحي والحركة والختامي لكل حساب", "/accounting/reports/trial-balance"),
        card("ledger", "General ledger", "دفتر الأستاذ العام", "Every line of one account", "كل سطور حساب واحد",
             "/accounting/chart"),
        card("supplier-statement", "Supplier statement", "كشف حساب المورد", "Running balance per supplier",
             "رصيد متراكم لكل مورد", "/accounting/suppliers"),
        card("aged-payables", "Aged payables", "أعمار مستحقات الموردين", "What we owe by days overdue",
             "المستحق علينا حسب أيام التأخير", "/accounting/suppliers/aged"),
        card("bills-due", "Bills due", "الفواتير المستحقة", "Upcoming supplier payments", "سداد الموردين القادم",
             "/accounting/suppliers/bills-due"),
        card("aged-receivables", "Aged receivables", "أعمار المديونيات", "What customers and companies owe, by age",
             "المستحق على العملاء والشركات حسب العمر", "/accounting/reports/aged-receivables"),
        card("customer-statement", "Customer statement", "كشف حساب العميل", "Running balance per customer or company",
             "الرصيد الجاري لكل عميل أو شركة", "/accounting/reports/customer-statement"),
        card("insurance-claims", "Insurance claims", "مطالبات التأمين", "Claimed, received, withheld, rejected and open",
             "المطالب به والمستلم والمخصوم والمرفوض والمتبقي", "/accounting/reports/insurance-claims"),
        card("expenses-by-category", "Expenses by category", "المصروفات حسب التصنيف", "Month by month", "شهرًا بشهر",
             "/accounting/reports/expenses-by-category"),
        card("cash-drawer", "Cash drawer", "الخزينة", "Expected, counted, over and short per shift",
             "المتوقع والمعدود والزيادة والعجز لكل وردية", "/accounting/reports/cash-drawer"),
        card("transit", "Payments in transit", "مدفوعات في الطريق", "Sold by card and wallet, not in the bank yet",
             "مبيعات بالبطاقة والمحفظة لم تصل البنك بعد", "/accounting/sales"),
        card("vat-return", "VAT return", "إقرار القيمة المضافة", "Output and deductible VAT, net due",
             "القيمة المضافة على المبيعات والقابلة للخصم والصافي المستحق", "/accounting/reports/vat-return"),
        card("withholding", "Withholding tax", "الخصم تحت حساب الضريبة", "Per supplier, for the quarterly form",
             "لكل مورد، للنموذج الربع سنوي", "/accounting/reports/withholding"),
        card("inventory-vs-books", "Inventory vs books", "المخزون مقابل الدفاتر",
             "Stock value against the inventory accounts", "قيمة المخزون مقابل حسابات المخزون",
             "/accounting/reports/inventory-vs-books"),
        card("fixed-asset-register", "Fixed asset register", "سجل الأصول الثابتة",
             "Cost, depreciation and book value on a date", "التكلفة والإهلاك والقيمة الدفترية في تاريخ",
             "/accounting/reports/fixed-asset-register"),
        card("depreciation", "Depreciation", "الإهلاك", "Every charge per asset and month", "كل قسط لكل أصل وشهر",
             "/accounting/reports/depreciation"),
        card("write-offs", "Write-offs and Count differences", "الشطب وفروق الجرد", "Expiry, damage and Count losses",
             "خسائر انتهاء الصلاحية والتلف والجرد", "/accounting/reports/write-offs"),
        card("margins", "Margins", "الهوامش", "By product, category and branch", "حسب المنتج والفئة والفرع",
             "/accounting/reports/margins"),
        card("journal", "Journal", "القيود", "Every entry, filtered by kind and branch",
             "كل القيود، مع التصفية حسب النوع والفرع", "/accounting/journal"),
        card("audit", "Audit trail", "سجل التدقيق", "Who did what and when, with the change",
             "من فعل ماذا ومتى، مع التغيير", "/accounting/reports/audit"),
    };
    return all;
}

// Shared by the hub and the report pages, so both crumb trails use the same words.
const Words kAccounting{QStringLiteral("Accounting"), QStringLiteral("المحاسبة")};
const Words kReports{QStringLiteral("Reports"), QStringLiteral("التقارير")};

// An address that does not fit the pattern gives an empty key, which is then looked up like any
// other key.
QString reportKeyOf(const QString& location) {
    return routeParameter(kReportRoute, location, QStringLiteral("report")).value_or(QString());
}

}  // namespace

std::span<const ReportCard> reportCards() { return cards(); }

// Compares the key exactly, case included. The pointer leads into the static array, so callers may
// keep it but do not own it.
const ReportCard* reportCard(const QString& key) {
    for (const ReportCard& card : cards()) {
        if (card.key == key) return &card;
    }
    return nullptr;
}

namespace {

// Expects a key that has a screen: at() throws std::out_of_range for any other, and does so while
// the spec is built, not when the content is made.
AccountingPageSpec reportPageSpec(const ReportScreens& screens, const QString& location) {
    const QString key = reportKeyOf(location);
    const ReportCard* found = reportCard(key);
    std::vector<Crumb> crumbs{fixedCrumb(kAccounting, QStringLiteral("/accounting")),
                              fixedCrumb(kReports, QStringLiteral("/accounting/reports"))};
    // A screen whose key has no card still gets its page, only with the crumbs ending at Reports.
    // The title crumb is given no address.
    if (found) crumbs.push_back(fixedCrumb(found->title));
    // The content function holds its own copies of the screen and of the contact read from the
    // address, so it can run after the location string and the reference to the map are gone.
    return {.section = AccountingSection::reports,
            .crumbs = std::move(crumbs),
            .content = [screen = screens.at(key), contact = queryParameter(location, QStringLiteral("contact"))](
                           const AccountingScope& scope, const AccountingLinks& links) -> QWidget* {
                return screen(scope, links, contact);
            }};
}

}  // namespace

LocatedPage reportPages(ReportScreens screens) {
    // Both functions below hold this pointer, so the map lives as long as either of them and is
    // not copied for each.
    auto shared = std::make_shared<const ReportScreens>(std::move(screens));
    return {.path = kReportRoute,
            .redirect = [shared](const QString& location) -> std::optional<QString> {
                // An empty result keeps the address. With a screen for "margins",
                // "/accounting/reports/margins" stays, while "/accounting/reports/Margins" goes to
                // the hub because the map compares case.
                if (shared->contains(reportKeyOf(location))) return std::nullopt;
                return QStringLiteral("/accounting/reports");
            },
            .pageSpecAt = [shared](const QString& location) { return reportPageSpec(*shared, location); }};
}

// Here Reports is the current page, so its crumb has no address; on a report's page the same crumb
// leads back to the hub.
AccountingPageSpec reportsHubSpec() {
    return {.section = AccountingSection::reports,
            .crumbs = {fixedCrumb(kAccounting, QStringLiteral("/accounting")), fixedCrumb(kReports)},
            .content = [](const AccountingScope& scope, const AccountingLinks& links) -> QWidget* {
                return new ReportsHubScreen(scope, links);
            }};
}

}  // namespace tovera::accounting
