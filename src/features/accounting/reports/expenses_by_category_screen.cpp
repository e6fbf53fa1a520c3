/*
 * Turns an expense report into a table with one column per month between the category name and its
 * total, and into a shorter slip of category totals. The constructor chooses the period and starts
 * the base report; filters() describes the request from the current period and branch, and
 * content() and slip() each draw from the same loaded result. Amounts stay decimal strings, and
 * units() makes integers of them only where they are added up or compared with zero.
 */
#include "features/accounting/reports/expenses_by_category_screen.h"

#include "features/accounting/common/accounting_words.h"
#include "features/accounting/reports/report_parts.h"
#include "protocol/accounting/operational_reports.h"
#include "protocol/core/exact_values.h"
#include "ui/display_formats.h"
#include "ui/tovera_language.h"

namespace tovera::accounting {

namespace {

constexpr auto bilingual = reportWords;

// A category need not list every month of the report: a missing month reads as "0", so each row
// still gets one cell per month column and the sums can use the result directly.
std::string monthAmount(const ExpenseCategoryRow& category, const std::string& month) {
    for (const auto& [at, amount] : category.months) {
        if (at == month) return amount;
    }
    return "0";
}

QString totalWords() { return bilingual("Total", "الإجمالي"); }

}  // namespace

ExpensesByCategoryScreen::ExpensesByCategoryScreen(const AccountingScope& scope, AccountingLinks links, QWidget* parent)
    : RecordReport(scope, std::move(links), parent) {
    // filters() takes the query, the picker and the file name from period_, so the period is set
    // before start().
    period_ = ReportPeriod::lastThreeMonths(today_);
    start({.reportKey = QStringLiteral("expenses-by-category"), .title = bilingual("Expenses by category", "المصروفات حسب التصنيف")});
}

ReportFilters ExpensesByCategoryScreen::filters() {
    return {.pickers = {periodPicker(), branchPicker()},
            .query = cleanQuery({{"from", period_.from.toStdString()}, {"to", period_.to.toStdString()}, {"branchId", branchId_}}),
            .subtitle = bilingual("Month by month · payouts included · ", "شهرًا بشهر · شاملة المسحوبات · ") + branchWords(),
            .fileName = reportFileName(QStringLiteral("Expenses by category"), period_.from, period_.to)};
}

QWidget* ExpensesByCategoryScreen::content(const ExpensesByCategory& expenses) {
    const bool arabic = ToveraLanguage::isArabic();
    std::vector<RCol> columns{{bilingual("Category", "الفئة"), 300}};
    for (const std::string& month : expenses.months) {
        // The month arrives without a day, so "-01" makes it a full date for the formatter; only
        // the words before the first space are kept as the heading.
        columns.push_back({formatMonthYear(text(month) + QStringLiteral("-01"), arabic).section(u' ', 0, 0), 150, true});
    }
    columns.push_back({totalWords(), 170, true});
    std::vector<RRow> rows;
    for (const ExpenseCategoryRow& category : expenses.categories) {
        // A category with no account and a zero total is left out. One that has an account stays
        // even at zero, with the account code as its note.
        if (!category.accountCode && units(text(category.total)) == 0) continue;
        std::vector<QString> cells{arabic ? text(category.nameAr.value_or(category.name)) : text(category.name)};
        for (const std::string& month : expenses.months) cells.push_back(cash(monthAmount(category, month)));
        cells.push_back(cash(category.total));
        // The key counts the rows already added, not the categories, so a skipped category leaves
        // no gap: the first row shown is exp-row-0.
        rows.push_back({.cells = std::move(cells),
                        .key = QStringLiteral("exp-row-%1").arg(rows.size()),
                        .note = category.accountCode ? std::optional(bilingual("account ", "الحساب ") + text(*category.accountCode))
                                                     : std::nullopt});
    }
    std::vector<QString> totals{bilingual("Total · posted only", "الإجمالي · المرحّل فقط")};
    for (const std::string& month : expenses.months) {
        // Each month is summed here over all categories, including those skipped above, in whole
        // units so that nothing is rounded. The last cell is not summed here but is the total the
        // report came with.
        BigInteger sum = 0;
        for (const ExpenseCategoryRow& category : expenses.categories) sum += units(text(monthAmount(category, month)));
        totals.push_back(cash(moneyText(sum)));
    }
    totals.push_back(cash(expenses.total));
    rows.push_back({.cells = std::move(totals), .key = QStringLiteral("exp-total"), .total = true});
    auto* table = new ReportTable(
        {.columns = std::move(columns),
         .rows = std::move(rows),
         .notes = {arabic ? QStringLiteral("مدين − دائن على حساب كل فئة والحسابات تحته، من القيود المرحّلة؛ العكس يلغي الأصل؛ \"أخرى\" "
                                           "تضم حسابات المصروفات التي لا تسميها فئة. مسحوبات المالك ليست مصروفًا.")
                          : text(expenses.basis) + QStringLiteral(". Owner withdrawals are not an expense.")}});
    table->setObjectName(QStringLiteral("exp-table"));
    return table;
}

ReportBody::SlipRows ExpensesByCategoryScreen::slip(const ExpensesByCategory& expenses) const {
    ReportBody::SlipRows rows;
    for (const ExpenseCategoryRow& category : expenses.categories) {
        // Stricter than the table: a zero total is dropped here even when the category has an
        // account, while the closing total is added regardless, so the slip has at least one row.
        if (units(text(category.total)) != 0) rows.emplace_back(text(category.name), cash(category.total));
    }
    rows.emplace_back(totalWords(), cash(expenses.total));
    return rows;
}

}  // namespace tovera::accounting
