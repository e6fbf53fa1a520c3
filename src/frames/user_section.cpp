/*
 * Holds the fixed tables of sections for the two workspaces and the lookups over them. Lookup by
 * enum value uses the value as an index into the table, while lookup by name searches it and may
 * find nothing. The position of a row therefore matters twice: it is the order in which the frames
 * list the sections, and it has to equal the enum value.
 */
#include "frames/user_section.h"

#include <algorithm>

namespace tovera {

namespace {

// Works for both tables because each row type has a name and a section. The match is exact and the
// first hit wins; an unknown or differently cased name gives nullopt, which callers turn into
// their own default.
template <typename Info, typename Section>
std::optional<Section> named(const std::vector<Info>& sections, const QString& name) {
    const auto found = std::find_if(sections.begin(), sections.end(), [&name](auto& info) { return info.name == name; });
    if (found == sections.end()) return std::nullopt;
    return found->section;
}

}  // namespace

const std::vector<UserSectionInfo>& userSections() {
    using S = UserSection;
    // Rows must keep the order of the enum: inbox has the value 8 and so stands ninth. A row
    // inserted in one place alone would shift the answers of userSectionInfo() for the sections
    // after it. The table is built once, on the first call, and lives until the program ends, so
    // references into it can be kept. Name, route, key and code are spelled separately and cannot
    // be derived from one another: creditInsurance has the route "/human/credit" and the code
    // "credit_insurance".
    static const std::vector<UserSectionInfo> sections = {
        {S::overview, "overview", "/human", "human-nav-overview", {"Overview", "نظرة عامة"}, "overview"},
        {S::transfers, "transfers", "/human/transfers", "human-nav-transfers", {"Transfers", "التحويلات"}, "transfers"},
        {S::setup, "setup", "/human/setup", "human-nav-setup", {"Setup", "الإعداد"}, "setup"},
        {S::customers, "customers", "/human/customers", "human-nav-customers", {"Customers", "العملاء"}, "customers"},
        {S::creditInsurance, "creditInsurance", "/human/credit", "human-nav-credit",
         {"Credit and insurance", "الآجل والتأمين"}, "credit_insurance"},
        {S::suppliers, "suppliers", "/human/suppliers", "human-nav-suppliers", {"Suppliers", "الموردون"}, "suppliers"},
        {S::storagePlaces, "storagePlaces", "/human/storage-places", "human-nav-storage-places",
         {"Storage places", "أماكن التخزين"}, "storage_places"},
        {S::reports, "reports", "/human/reports", "human-nav-reports", {"Reports", "التقارير"}, "reports"},
        {S::inbox, "inbox", "/human/inbox", "human-nav-inbox", {"Inbox", "صندوق الوارد"}, "inbox"},
        {S::waste, "waste", "/human/waste", "human-nav-waste", {"Waste", "الهالك"}, "waste"},
        {S::recall, "recall", "/human/recall", "human-nav-recall", {"Recall", "السحب"}, "recall"},
        {S::callCenter, "callCenter", "/human/call-center", "human-nav-call-center", {"Call Center", "مركز الاتصال"},
         "call_center"},
        {S::countReview, "countReview", "/human/count-review", "human-nav-count-review",
         {"Count review", "مراجعة الجرد"}, "count_review"},
        {S::returns, "returns", "/human/returns", "human-nav-returns", {"Returns", "المرتجعات"}, "returns"},
        {S::paymentMethods, "paymentMethods", "/human/payment-methods", "human-nav-payment-methods",
         {"Payment methods", "طرق الدفع"}, "payment_methods"},
        {S::payouts, "payouts", "/human/payouts", "human-nav-payouts", {"Management payouts", "مسحوبات إدارية"},
         "payouts"},
        {S::changeLotPrices, "changeLotPrices", "/human/change-lot-prices", "human-nav-change-lot-prices",
         {"Change Lot prices", "تغيير أسعار التشغيلات"}, "change_lot_prices"},
        {S::lotDiscounts, "lotDiscounts", "/human/lot-discounts", "human-nav-lot-discounts",
         {"Lot discounts", "خصومات التشغيلات"}, "lot_discounts"},
        {S::configuration, "configuration", "/human/configuration", "human-nav-configuration",
         {"Pharmacy configuration", "إعدادات الصيدلية"}, "configuration"},
        {S::accounting, "accounting", "/accounting", "human-nav-accounting", {"Accounting", "المحاسبة"}, "accounting"},
        {S::userAccounts, "userAccounts", "/human/user-accounts", "human-nav-user-accounts",
         {"User accounts", "حسابات المستخدمين"}, std::nullopt},
    };
    return sections;
}

const UserSectionInfo& userSectionInfo(UserSection section) {
    // There is no range check, so the argument must be a declared member of the enum with a row in
    // the table.
    return userSections()[static_cast<std::size_t>(section)];
}

std::optional<UserSection> userSectionNamed(const QString& name) {
    // Section appears only in the return type of named(), where it cannot be deduced, so the types
    // are spelled out. "userAccounts" is found, "user-accounts" is not.
    return named<UserSectionInfo, UserSection>(userSections(), name);
}

const std::vector<WarehouseSectionInfo>& warehouseSections() {
    using S = WarehouseSection;
    // The same rule of order holds here: supplierReturns has the value 2 and is the third row. The
    // name "transfers" occurs in both tables with different routes and keys, so a name means
    // something only together with its workspace.
    static const std::vector<WarehouseSectionInfo> sections = {
        {S::stock, "stock", "/warehouse", "warehouse-nav-stock", {"Starting stock", "المخزون الافتتاحي"}},
        {S::receive, "receive", "/warehouse/receive", "warehouse-nav-receive",
         {"Receive from supplier", "استلام من المورد"}},
        {S::supplierReturns, "supplierReturns", "/warehouse/supplier-returns", "warehouse-nav-supplier-returns",
         {"Supplier returns", "مرتجعات الموردين"}},
        {S::transfers, "transfers", "/warehouse/transfers", "warehouse-nav-transfers", {"Transfers", "التحويلات"}},
        {S::expiration, "expiration", "/warehouse/expiration", "warehouse-nav-expiration",
         {"Expiration report", "تقرير الصلاحية"}},
    };
    return sections;
}

const WarehouseSectionInfo& warehouseSectionInfo(WarehouseSection section) {
    return warehouseSections()[static_cast<std::size_t>(section)];
}

std::optional<WarehouseSection> warehouseSectionNamed(const QString& name) {
    return named<WarehouseSectionInfo, WarehouseSection>(warehouseSections(), name);
}

}  // namespace tovera
