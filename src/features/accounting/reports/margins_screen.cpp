/*
 * Lists revenue, cost and margin by product, category or branch, one page at a time, and sets the
 * categories beside the income statement when the answer brings that check. The filters put the
 * period, branch, grouping and page into the query, and the answer is drawn as a table, a pager
 * and the check, in that order. The page number is shared state: a changed filter sets it back to
 * the first page, while the pager moves it and keeps the filters. Totals come from the answer,
 * since the rows in hand may be just one page of it.
 */
#include "features/accounting/reports/margins_screen.h"

#include "features/accounting/common/accounting_words.h"
#include "features/accounting/reports/income_statement_screen.h"
#include "features/accounting/reports/report_parts.h"
#include "protocol/accounting/operational_reports.h"
#include "ui/tovera_language.h"

namespace tovera::accounting {

namespace {

constexpr auto bilingual = reportWords;

// Converts the optional text and passes a missing margin on as missing, so that pctText() chooses
// how to show it.
QString percent(const std::optional<std::string>& pct) { return pctText(pct ? std::optional(text(*pct)) : std::nullopt); }

// Keeps a missing label missing. An empty string instead would count as a label in categoryWords()
// and take the place of its "Other".
std::optional<QString> labelOf(const std::optional<std::string>& label) {
    return label ? std::optional(text(*label)) : std::nullopt;
}

}  // namespace

MarginsScreen::MarginsScreen(const AccountingScope& scope, AccountingLinks links, QWidget* parent)
    : RecordReport(scope, std::move(links), parent) {
    start({.reportKey = QStringLiteral("margins"), .title = bilingual("Margins", "الهوامش")});
}

// The grouping keys offered here are the words sent as "groupBy", and table() compares the
// answer's grouping with the same words, so a key must be changed in both places.
ReportFilters MarginsScreen::filters() {
    QWidget* grouping = textPicker(groupBy_,
                                   {{QStringLiteral("product"), bilingual("Group by: product", "التجميع: المنتج")},
                                    {QStringLiteral("category"), bilingual("Group by: category", "التجميع: الفئة")},
                                    {QStringLiteral("branch"), bilingual("Group by: branch", "التجميع: الفرع")}},
                                   QStringLiteral("report-group-by"), 220);
    return {.pickers = {periodPicker(), branchPicker(), grouping},
            .query = cleanQuery({{"from", period_.from.toStdString()},
                                 {"to", period_.to.toStdString()},
                                 {"branchId", branchId_},
                                 {"groupBy", groupBy_.toStdString()},
                                 {"page", std::to_string(page_)},
                                 {"pageSize", std::to_string(pageSize)}}),
            .subtitle = bilingual("Margin = (revenue − cost) ÷ revenue · the same batch cost as the books",
                           "الهامش = (الإيراد − التكلفة) ÷ الإيراد · نفس تكلفة الدفعة في الدفاتر"),
            .fileName = reportFileName(QStringLiteral("Margins"), period_.from, period_.to)};
}

void MarginsScreen::picked() {
    // A new filter goes back to the first page.
    page_ = 1;
    refilter();
}

// Grouped by product the table has six columns, otherwise four, as category and quantity sold
// belong to single products. Headings, item rows and the total row each follow `byProduct`, and
// must agree on it.
QWidget* MarginsScreen::table(const Margins& margins) const {
    // The grouping is read from the answer and not from the picker's state, so the headings fit
    // the rows being drawn even if the picker has moved on.
    const bool byProduct = margins.groupBy == "product";
    std::vector<RCol> columns{{margins.groupBy == "category" ? bilingual("Category", "الفئة")
                               : margins.groupBy == "branch" ? bilingual("Branch", "الفرع")
                                                             : bilingual("Product", "المنتج"),
                               320}};
    if (byProduct) {
        columns.push_back({bilingual("Category", "الفئة"), 160});
        columns.push_back({bilingual("Sold", "المباع"), 100, true});
    }
    columns.push_back({bilingual("Revenue", "الإيراد"), 160, true});
    columns.push_back({bilingual("Cost", "التكلفة"), 160, true});
    columns.push_back({bilingual("Margin", "الهامش"), 110, true});
    std::vector<RRow> rows;
    rows.reserve(margins.items.size() + 1);
    for (std::size_t at = 0; at < margins.items.size(); ++at) {
        const MarginRow& item = margins.items[at];
        // Grouped by category, the row's key is turned into words in the current language, with
        // the server's name as the label for a key outside the known list. Product and branch
        // names are shown as sent.
        std::vector<QString> cells{margins.groupBy == "category" ? categoryWords(item.category.value_or(""), text(item.name)) : text(item.name)};
        if (byProduct) {
            cells.push_back(categoryWords(item.category.value_or(""), labelOf(item.categoryLabel)));
            cells.push_back(text(item.sold));
        }
        cells.push_back(cash(item.revenue));
        cells.push_back(cash(item.cost));
        // A row without a margin shows a dash, so it is not mistaken for a margin of 0%.
        cells.push_back(item.marginPct ? text(*item.marginPct) + u'%' : QStringLiteral("—"));
        rows.push_back({.cells = std::move(cells), .key = QStringLiteral("margin-row-%1").arg(at)});
    }
    // The count is of the rows on every page, not of those drawn here.
    std::vector<QString> total{bilingual("Total · %1 rows", "الإجمالي · %1 صف").arg(margins.totalCount)};
    // Two blanks stand under Category and Sold, so that revenue, cost and margin stay under their
    // own headings.
    if (byProduct) total.insert(total.end(), {QString(), QString()});
    total.insert(total.end(), {cash(margins.revenue), cash(margins.cost), percent(margins.marginPct)});
    rows.push_back({.cells = std::move(total), .key = QStringLiteral("margin-total"), .total = true});
    std::vector<QString> notes;
    // Shown only when the rows do not fit on one page.
    if (margins.pageSize < margins.totalCount) {
        // With 50 rows a page and 120 in total, page 2 gives 51 to 100. Page 3 holds 20 items and
        // gives 101 to 120, because the end is counted from the items received and not from the
        // page size.
        const std::int64_t first = margins.pageSize * (margins.page - 1) + 1;
        const std::int64_t last = margins.pageSize * (margins.page - 1) + static_cast<std::int64_t>(margins.items.size());
        notes.push_back(bilingual("Rows %1–%2 of %3; Export lists them all.", "الصفوف %1–%2 من %3؛ التصدير يضمها كلها.")
                            .arg(first)
                            .arg(last)
                            .arg(margins.totalCount));
    }
    notes.push_back(basisWords(margins.basis, QStringLiteral("الإيراد = إجمالي سطور الطلبات ناقص الضريبة، بعد الخصومات، والمرتجعات "
                                                             "مخصومة. التكلفة = تكلفة الدفعة لكل وحدة مباعة، كما في الدفاتر.")));
    auto* shown = new ReportTable({.columns = std::move(columns), .rows = std::move(rows), .notes = std::move(notes)});
    shown->setObjectName(QStringLiteral("margins-table"));
    return shown;
}

QWidget* MarginsScreen::pager(const Margins& margins) {
    // No pager for a single page: exactly 50 rows at 50 a page still fit, hence the equal case.
    if (margins.pageSize >= margins.totalCount) return nullptr;
    // The condition tells whether a next page exists. With 120 rows at 50 a page, page 2 ends at
    // 100 and has one; page 3 would end at 150 and has none.
    return pagerRow(QStringLiteral("margins"), static_cast<int>(margins.page), margins.page * margins.pageSize < margins.totalCount,
                    [this](int page) {
                        // Sets the page and refilters directly, without picked(), which would put
                        // it back to 1.
                        page_ = page;
                        refilter();
                    });
}

// Builds the comparison with the ledger, or gives null when the answer has no check total. The
// early return also guards the dereference of that total further down.
QWidget* MarginsScreen::check(const Margins& margins) const {
    if (!margins.totalCheck) return nullptr;
    std::vector<RRow> rows;
    for (const MarginCheck& line : margins.checks) {
        // One gap, in revenue or in cost, is enough for the note, which then states both amounts.
        // A category where both are zero has no note.
        const bool gap = units(text(line.revenueGap)) != 0 || units(text(line.costGap)) != 0;
        rows.push_back({.cells = {categoryWords(line.category.value_or(""), text(line.label)), cash(line.revenue), cash(line.ledgerSales),
                                  cash(line.cost), cash(line.ledgerCogs)},
                        .note = gap ? std::optional(bilingual("gap: revenue %1, cost %2", "الفرق: الإيراد %1، التكلفة %2")
                                                        .arg(cash(line.revenueGap), cash(line.costGap)))
                                    : std::nullopt});
    }
    const MarginCheck& total = *margins.totalCheck;
    // The books' total can differ from the sum of the categories by returns and discounts, which
    // are not split among them; the note gives that amount when the answer has it.
    rows.push_back({.cells = {bilingual("Total", "الإجمالي"), cash(total.revenue), cash(total.ledgerSales), cash(total.cost), cash(total.ledgerCogs)},
                    .total = true,
                    .note = margins.returnsAndDiscounts
                                ? std::optional(bilingual("books include returns and discounts %1, not split by category",
                                                   "الدفاتر تشمل المرتجعات والخصومات %1، غير مقسمة على الفئات")
                                                    .arg(cash(*margins.returnsAndDiscounts)))
                                : std::nullopt});
    std::vector<QString> notes;
    // The server's explanation is shown in English only; in Arabic the check has no note.
    if (!ToveraLanguage::isArabic() && margins.checkBasis) notes.push_back(text(*margins.checkBasis));
    auto* shown = new ReportTable({.columns = {{bilingual("Category", "الفئة"), 240},
                                               {bilingual("Revenue here", "الإيراد هنا"), 160, true},
                                               {bilingual("Sales in the books", "المبيعات في الدفاتر"), 160, true},
                                               {bilingual("Cost here", "التكلفة هنا"), 160, true},
                                               {bilingual("Cost in the books", "التكلفة في الدفاتر"), 160, true}},
                                   .rows = std::move(rows),
                                   .title = bilingual("Checked against the income statement", "مطابقة مع قائمة الدخل"),
                                   .notes = std::move(notes)});
    shown->setObjectName(QStringLiteral("margins-check"));
    return shown;
}

QWidget* MarginsScreen::content(const Margins& margins) {
    // Built first because the gap above it depends on it: without a check both places in the
    // column are null, as the pager's is for a single page.
    QWidget* checked = check(margins);
    return reportColumn({table(margins), pager(margins), checked ? blockGap() : nullptr, checked});
}

// Lists the margin of each row in the answer, so just the current page, and ends with the total
// margin as money and as a percentage, both from the answer.
ReportBody::SlipRows MarginsScreen::slip(const Margins& margins) const {
    ReportBody::SlipRows rows;
    for (const MarginRow& item : margins.items) rows.emplace_back(text(item.name), percent(item.marginPct));
    rows.emplace_back(bilingual("Total margin", "إجمالي الهامش"), cash(margins.margin) + QStringLiteral(" · ") + percent(margins.marginPct));
    return rows;
}

}  // namespace tovera::accounting
