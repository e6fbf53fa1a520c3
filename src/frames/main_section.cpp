/*
 * Holds the table of the Main's sections, with the name, route, key and two-language label of
 * each, and finds a row by section or by name. The navigation takes its entries from it in this
 * order, so the order of the rows is also what the user sees.
 */
#include "frames/main_section.h"

#include <algorithm>

namespace tovera {

// Built once and never changed, so references into it stay valid.
const std::vector<MainSectionInfo>& mainSections() {
    static const std::vector<MainSectionInfo> sections = {
        {MainSection::sale, "sale", "/main/sale", "main-open-counter", {"Sale", "البيع"}},
        {MainSection::orders, "orders", "/main/orders", "main-open-orders", {"Orders", "الطلبات"}},
        {MainSection::receiving, "receiving", "/main/receive", "main-open-receiving",
         {"Receive supplier goods", "استلام المورد"}},
        {MainSection::supplierReturns, "supplierReturns", "/main/supplier-returns", "main-open-supplier-returns",
         {"Supplier returns", "مرتجعات الموردين"}},
        {MainSection::transferReceiving, "transferReceiving", "/main/transfers/receive",
         "main-open-transfer-receiving", {"Receive transfer", "استلام التحويل"}},
        {MainSection::returns, "returns", "/main/returns", "main-open-paid-return",
         {"Paid returns", "المرتجعات المدفوعة"}},
        {MainSection::count, "count", "/main/count", "main-open-count", {"Count and day", "الجرد ويوم العمل"}},
        {MainSection::waste, "waste", "/main/waste", "main-open-waste", {"Waste", "الهالك"}},
        {MainSection::recall, "recall", "/main/recall", "main-open-recall", {"Recall", "السحب"}},
        {MainSection::writeOffs, "writeOffs", "/main/write-offs", "main-open-write-offs",
         {"Expiry write-offs", "شطب منتهي الصلاحية"}},
        {MainSection::reports, "reports", "/main/reports", "main-open-reports", {"Reports", "التقارير"}},
        {MainSection::lotDiscounts, "lotDiscounts", "/main/lot-discounts", "main-open-lot-discounts",
         {"Lot discounts", "خصومات التشغيلات"}},
        {MainSection::sync, "sync", "/main", "main-open-sync", {"Sync and recovery", "المزامنة والاسترداد"}},
    };
    return sections;
}

// The section's numeric value is the row's index, unchecked. Each member therefore needs a row at
// its own position, counted from 0: a row moved or inserted without the same change in the enum
// would give other sections the wrong title and route.
const MainSectionInfo& mainSectionInfo(MainSection section) {
    return mainSections()[static_cast<std::size_t>(section)];
}

// Compares the member's name exactly, not the route or the key: "writeOffs" is found, "writeoffs"
// and "/main/write-offs" are not. The caller decides what an unknown name means;
// MainFrame::present() takes sync.
std::optional<MainSection> mainSectionNamed(const QString& name) {
    const auto& sections = mainSections();
    const auto found = std::find_if(sections.begin(), sections.end(), [&name](auto& info) { return info.name == name; });
    if (found == sections.end()) return std::nullopt;
    return found->section;
}

}  // namespace tovera
