/*
 * Flattens the mapping answer into the lines a table can show and finds the rule that applies to
 * each. mappingRows works in two passes: the first lays out the lines with their default codes,
 * the second goes through the rules for each line and attaches the one in force. roleWords gives a
 * line its wording, and MappingRow::label adds the category's.
 */
#include "features/accounting/settings/mapping_rows.h"

#include <map>

#include "features/accounting/settings/settings_words.h"
#include "ui/tovera_language.h"

namespace tovera::settings {

// Role and category go in as codes, not as words, so the key stays the same when the language
// changes.
QString MappingRow::key() const {
    QString key = QStringLiteral("mapping-row-") + QString::fromStdString(role);
    if (category) key += u'-' + QString::fromStdString(*category);
    return key;
}

QString MappingRow::label() const {
    if (!category) return roleWords(role);
    return roleWords(role) + QStringLiteral(" — ") + categoryName(QString::fromStdString(*category));
}

QString roleWords(const std::string& role) {
    // Built once, on the first call, with both languages in each entry. The language is picked at
    // the return, so a switch needs no new table.
    static const std::map<std::string, Words> words{
        {"SALES", {QStringLiteral("Sales"), QStringLiteral("المبيعات")}},
        {"COGS", {QStringLiteral("Cost of goods sold"), QStringLiteral("تكلفة البضاعة المباعة")}},
        {"MONEY_CASH", {QStringLiteral("Cash payment"), QStringLiteral("الدفع النقدي")}},
        {"MONEY_METHOD", {QStringLiteral("Card and wallet payments"), QStringLiteral("مدفوعات البطاقات والمحافظ")}},
        {"DISCOUNTS", {QStringLiteral("Customer discounts"), QStringLiteral("خصم العملاء")}},
        {"LOT_DISCOUNTS", {QStringLiteral("Lot discounts"), QStringLiteral("خصم التشغيلات")}},
        {"VAT_OUTPUT", {QStringLiteral("VAT output"), QStringLiteral("ضريبة المخرجات")}},
        {"DELIVERY_FEES", {QStringLiteral("Delivery fees"), QStringLiteral("رسوم التوصيل")}},
        {"INVENTORY", {QStringLiteral("Inventory — saleable"), QStringLiteral("المخزون — قابل للبيع")}},
        {"INVENTORY_HOLD", {QStringLiteral("Inventory on hold"), QStringLiteral("مخزون معلّق")}},
        {"INVENTORY_TRANSIT", {QStringLiteral("Inventory in transit"), QStringLiteral("مخزون في الطريق")}},
        {"SALES_RETURNS", {QStringLiteral("Sales returns"), QStringLiteral("مردودات المبيعات")}},
        {"RETURN_WRITE_OFF", {QStringLiteral("Returns written off"), QStringLiteral("مردودات مشطوبة")}},
        {"SUPPLIER", {QStringLiteral("Suppliers (what we owe)"), QStringLiteral("الموردون (المستحق علينا)")}},
        {"COUNT_DIFF", {QStringLiteral("Count differences"), QStringLiteral("فروق الجرد")}},
        {"WRITE_OFF", {QStringLiteral("Write-offs"), QStringLiteral("الشطب")}},
        {"CASH_SHORT", {QStringLiteral("Cash short"), QStringLiteral("عجز النقدية")}},
        {"CASH_OVER", {QStringLiteral("Cash over"), QStringLiteral("زيادة النقدية")}},
        {"PAYOUT_UNCLASSIFIED", {QStringLiteral("Payouts not classified yet"), QStringLiteral("مسحوبات غير مصنفة بعد")}},
    };
    const auto found = words.find(role);
    return found == words.end() ? QString::fromStdString(role) : ToveraLanguage::tr(found->second);
}

std::vector<MappingRow> mappingRows(const MappingData& mapping, const std::string& today) {
    std::vector<MappingRow> rows;
    for (const auto& [category, accounts] : mapping.categories) rows.push_back({"SALES", category, accounts.sales, {}});
    for (const auto& [category, accounts] : mapping.categories) rows.push_back({"COGS", category, accounts.cogs, {}});
    // No category here: that gives the short key and label, and lets only rules without a category
    // match.
    for (const auto& [role, code] : mapping.roles) rows.push_back({role, std::nullopt, code, {}});
    for (MappingRow& row : rows) {
        for (const MappingRule& rule : mapping.rules) {
            // The categories are compared as optionals, and empty equals only empty: a SALES rule
            // without a category matches no category's line.
            const bool line = rule.role == row.role && rule.category == row.category && !rule.paymentMethodId &&
                              !rule.branchId && !rule.supplierId;
            // Days are compared as text, which gives calendar order only while they are written
            // year first with padded months and days. The end is exclusive: a rule from 2025-03-01
            // to 2025-03-10 holds on the 9th and no longer on the 10th.
            const bool inForce = rule.effectiveFrom <= today && (!rule.effectiveTo || *rule.effectiveTo > today);
            if (line && inForce && (!row.rule || rule.effectiveFrom > row.rule->effectiveFrom)) row.rule = rule;
        }
    }
    return rows;
}

}  // namespace tovera::settings
