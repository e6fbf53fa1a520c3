/*
 * Sets each branch's stock report value beside its inventory accounts, with the reasons for a gap
 * under the branch and a chip saying whether the two match. The filters send the day and the
 * branch, and the answer becomes one table: branch rows, a total summed here, then the loyalty
 * points if the answer has them. Whether the answer carries a difference decides the number of
 * columns, the cells of the branch and total rows and the subtitle, so these must change together.
 * The slip reads the same answer on its own and shares no state with the table.
 */
#include "features/accounting/reports/inventory_vs_books_screen.h"

#include <QStringList>

#include "features/accounting/common/accounting_words.h"
#include "features/accounting/reports/report_parts.h"
#include "features/accounting/settings/settings_parts.h"
#include "protocol/accounting/operational_reports.h"
#include "protocol/core/exact_values.h"
#include "ui/display_formats.h"
#include "ui/tovera_language.h"

namespace tovera::accounting {

namespace {

constexpr auto bilingual = reportWords;

// The test is on the parsed amount, not on its text, so the way a zero is written does not matter.
// A gap of either sign gives the warning chip with the amount in it.
std::pair<QString, TvTone> matchChip(const AccountingScope& scope, const std::string& difference) {
    if (units(text(difference)) == 0) return {bilingual("Matches", "مطابق"), TvTone::ok};
    return {bilingual("Difference ", "فرق ") + money(scope, text(difference)), TvTone::warn};
}

}  // namespace

// Lists the causes in a fixed order, counts of things without a cost first, then amounts. A branch
// with 3 uncosted movements and 250 in transit gives two lines, and one with nothing to tell gives
// an empty list, which content() turns into no note.
std::vector<QString> inventoryReasons(const AccountingScope& scope, const InventoryBranch& branch) {
    std::vector<QString> reasons;
    // Zero or less adds no line; the count takes the place of %1 in the wording for the current
    // language.
    const auto count = [&](std::int64_t n, const char* en, const char* ar) {
        if (n > 0) reasons.push_back(bilingual(en, ar).arg(n));
    };
    // Unlike the counts, a negative amount is told too: only zero is left out.
    const auto amount = [&](const std::string& value, const char* en, const char* ar) {
        if (units(text(value)) != 0) reasons.push_back(bilingual(en, ar).arg(money(scope, text(value))));
    };
    count(branch.uncosted, "%1 stock movements have no cost yet (the nightly check costs them)",
          "%1 حركة مخزون بلا تكلفة بعد (الفحص الليلي يحسبها)");
    count(branch.lotsWithoutCost, "%1 lots on hand have no cost: they count at nothing", "%1 دفعة في المخزون بلا تكلفة: تُحسب بلا قيمة");
    count(branch.heldCostMissing, "%1 documents wait in Needs attention for a missing cost", "%1 مستند ينتظر في يحتاج انتباهك لتكلفة ناقصة");
    amount(branch.soldNotClosed, "Orders approved but not closed: %1 of stock left, posts at closing",
           "طلبات معتمدة لم تُغلق: %1 من المخزون خرجت، تُرحّل عند الإغلاق");
    amount(branch.inTransit, "Stock in transit %1 is shown apart, outside books and difference",
           "مخزون في الطريق %1 يظهر منفصلًا، خارج الدفاتر والفرق");
    return reasons;
}

InventoryVsBooksScreen::InventoryVsBooksScreen(const AccountingScope& scope, AccountingLinks links, QWidget* parent)
    : RecordReport(scope, std::move(links), parent) {
    start({.reportKey = QStringLiteral("inventory-vs-books"), .title = bilingual("Inventory vs books", "المخزون مقابل الدفاتر")});
}

// The same day and branch go into the query, while the file name carries the day alone.
ReportFilters InventoryVsBooksScreen::filters() {
    return {.pickers = {asOfPicker(), branchPicker()},
            .query = cleanQuery({{"asOf", asOf_.toStdString()}, {"branchId", branchId_}}),
            .subtitle = bilingual("The stock report value against the inventory accounts. Checked every night; differences are posted as "
                           "cost adjustments.",
                           "قيمة تقرير المخزون مقابل حسابات المخزون. يُفحص كل ليلة؛ الفروق تُرحّل كتسويات تكلفة."),
            .fileName = reportFileName(QStringLiteral("Inventory vs books"), asOf_)};
}

QWidget* InventoryVsBooksScreen::content(const InventoryVsBooks& report) {
    // The stock report is taken now: a day before today has books only.
    const bool past = !report.branches.empty() && !report.branches.front().difference;
    std::vector<RCol> columns{{bilingual("Branch", "الفرع"), 360}, {bilingual("Stock report", "تقرير المخزون"), 170, true},
                              {bilingual("Books", "الدفاتر"), 170, true}};
    // The fourth column exists only under this condition, and the branch and total rows below add
    // their fourth cell under the same one. If one of them is changed alone, cells and columns no
    // longer line up.
    if (!past) columns.push_back({bilingual("Difference", "الفرق"), 150, true});
    std::vector<RRow> rows;
    // Totals are kept as big integers in the units that units() gives, so adding many branches
    // neither rounds nor overflows; moneyText() turns them back into text for display.
    BigInteger stock = 0;
    BigInteger books = 0;
    BigInteger difference = 0;
    for (std::size_t at = 0; at < report.branches.size(); ++at) {
        const InventoryBranch& branch = report.branches[at];
        // A missing difference counts as zero, so the sum can go on for an earlier day. That zero
        // is not shown in the branch rows there, because its cell and chip are added only when
        // `past` is false.
        const std::string gap = branch.difference.value_or("0");
        stock += units(text(branch.stock));
        books += units(text(branch.books));
        difference += units(text(gap));
        QStringList reasons;
        for (const QString& reason : inventoryReasons(scope_, branch)) reasons << reason;
        // The key is the row's position, so it names a place in this answer, not a certain branch.
        // Without reasons the note is left unset instead of being an empty line.
        RRow row{.cells = {text(branch.branchName), cash(branch.stock), cash(branch.books)},
                 .key = QStringLiteral("inv-row-%1").arg(at),
                 .note = reasons.isEmpty() ? std::nullopt : std::optional(reasons.join(QStringLiteral(" · ")))};
        if (!past) {
            row.cells.push_back(cash(gap));
            row.chip = matchChip(scope_, gap);
        }
        rows.push_back(std::move(row));
    }
    // The difference total is the sum of the branches' own differences, not stock less books
    // worked out again. Branches with gaps of 20 and −20 therefore total 0 while each keeps its
    // warning chip.
    std::vector<QString> total{bilingual("Total", "الإجمالي"), cash(moneyText(stock)), cash(moneyText(books))};
    if (!past) total.push_back(cash(moneyText(difference)));
    rows.push_back({.cells = std::move(total), .key = QStringLiteral("inv-total"), .total = true});
    std::vector<QString> notes;
    // The points row comes after the total and stays out of the three sums, being money owed to
    // customers and not stock.
    if (report.points) {
        const PointsVsBooks& points = *report.points;
        // The books side includes the amounts still waiting, as the branches' books do: 900 in the
        // books and 100 waiting show as 1,000 beside what is owed.
        rows.push_back({.cells = {bilingual("Customers' loyalty points (2160)", "نقاط ولاء العملاء (2160)"), cash(points.owed),
                                  cash(moneyText(units(text(points.books)) + units(text(points.waiting)))), cash(points.difference)},
                        .key = QStringLiteral("inv-points"),
                        .chip = matchChip(scope_, points.difference)});
        if (!points.basis.empty()) notes.push_back(settings::readableDates(text(points.basis)));
    }
    notes.push_back(bilingual("Stock report = quantity × batch cost of every lot on hand now. Books = the inventory accounts (1150, 1151) plus "
                       "inventory lines still waiting to post, less stock that left with orders not closed. Matches = difference 0.00. "
                       "A difference is the movements listed under the branch; the nightly check (12 AM Cairo time) posts them as a "
                       "cost adjustment, so the columns are equal again the next day.",
                       "تقرير المخزون = الكمية × تكلفة الدفعة لكل دفعة في المخزون الآن. الدفاتر = حسابات المخزون (1150، 1151) زائد "
                       "سطور المخزون التي تنتظر الترحيل، ناقص المخزون الذي خرج مع طلبات لم تُغلق. مطابق = الفرق 0.00. الفرق هو "
                       "الحركات المذكورة تحت الفرع؛ الفحص الليلي (12 ص بتوقيت القاهرة) يرحّلها كتسوية تكلفة، فتتساوى الأعمدة في "
                       "اليوم التالي."));
    if (!report.openingPosted) {
        notes.push_back(bilingual("No cost adjustment posts before the opening entry is posted (Settings › Opening balances).",
                           "لا تُرحّل تسوية تكلفة قبل ترحيل القيد الافتتاحي (الإعدادات › الأرصدة الافتتاحية)."));
    }
    // Used by the earlier-day subtitle, which formats the date once for each language because both
    // wordings are built before one is picked.
    const QString day = text(report.asOf);
    auto* table = new ReportTable(
        {.columns = std::move(columns),
         .rows = std::move(rows),
         .title = bilingual("Branches", "الفروع"),
         .subtitle = past ? ToveraLanguage::tr(
                                QStringLiteral("Before today, stock is now and books are of %1: no difference is shown")
                                    .arg(formatBusinessDate(day, false)),
                                QStringLiteral("قبل اليوم، المخزون الآن والدفاتر في %1: لا يظهر فرق").arg(formatBusinessDate(day, true)))
                          : bilingual("Difference = stock report − books", "الفرق = تقرير المخزون − الدفاتر"),
         .notes = std::move(notes),
         // The points row keeps its chip on an earlier day too.
         .chipColumn = !past || report.points.has_value()});
    table->setObjectName(QStringLiteral("inv-table"));
    return table;
}

// Gives one amount per branch and no total. Where the branch has no difference, as on an earlier
// day, its stock value takes that place.
ReportBody::SlipRows InventoryVsBooksScreen::slip(const InventoryVsBooks& report) const {
    ReportBody::SlipRows rows;
    for (const InventoryBranch& branch : report.branches) {
        rows.emplace_back(text(branch.branchName), cash(branch.difference.value_or(branch.stock)));
    }
    return rows;
}

}  // namespace tovera::accounting
