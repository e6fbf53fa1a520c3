/*
 * Shows what stock losses cost, one row per branch or category, with a note that sets the totals
 * beside the income statement's figures. The period, the branch and the grouping go into the
 * query, and the answer alone then decides how the table is headed and labelled. The header and
 * the rows are built apart and must keep the same column order. A check of the difference against
 * the books closes the page.
 */
#include "features/accounting/reports/write_offs_screen.h"

#include "features/accounting/common/accounting_words.h"
#include "features/accounting/reports/income_statement_screen.h"
#include "features/accounting/reports/report_parts.h"
#include "protocol/accounting/operational_reports.h"
#include "protocol/core/exact_values.h"
#include "ui/tovera_language.h"

namespace tovera::accounting {

namespace {

// Another name for reportWords: English first, Arabic second.
constexpr auto bilingual = reportWords;

QString totalWords() { return bilingual("Total", "الإجمالي"); }

}  // namespace

WriteOffsScreen::WriteOffsScreen(const AccountingScope& scope, AccountingLinks links, QWidget* parent)
    : RecordReport(scope, std::move(links), parent) {
    start({.reportKey = QStringLiteral("write-offs"), .title = bilingual("Write-offs and Count differences", "الشطب وفروق الجرد")});
}

ReportFilters WriteOffsScreen::filters() {
    // The first half of each choice is the code sent as groupBy and compared with the answer's
    // groupBy in content, so it must not be translated.
    QWidget* grouping = textPicker(groupBy_,
                                   {{QStringLiteral("branch"), bilingual("By branch", "حسب الفرع")},
                                    {QStringLiteral("category"), bilingual("By category", "حسب الفئة")}},
                                   QStringLiteral("report-group-by"), 220);
    return {.pickers = {periodPicker(), branchPicker(), grouping},
            .query = cleanQuery({{"from", period_.from.toStdString()},
                                 {"to", period_.to.toStdString()},
                                 {"branchId", branchId_},
                                 {"groupBy", groupBy_.toStdString()}}),
            .subtitle = bilingual("Expiry, damage and Count losses at cost", "خسائر انتهاء الصلاحية والتلف والجرد بالتكلفة"),
            .fileName = reportFileName(QStringLiteral("Write-offs and Count differences"), period_.from, period_.to)};
}

QWidget* WriteOffsScreen::content(const WriteOffs& writeOffs) {
    // Read from the answer and not from groupBy_, so the heading matches the rows being drawn even
    // if the picker has moved on.
    const bool byCategory = writeOffs.groupBy == "category";
    // Decided once from the totals, so the header and all rows agree on having six or seven cells.
    const bool other = units(text(writeOffs.totals.other)) != 0;
    // Serves the product rows and the total row alike. The order here must follow the columns
    // below, with Other, when shown, just before the total.
    const auto cells = [&](QString first, const WriteOffRow& row) {
        std::vector<QString> shown{std::move(first), cash(row.expired), cash(row.damaged), cash(row.returnedPacks), cash(row.count)};
        if (other) shown.push_back(cash(row.other));
        shown.push_back(cash(row.total));
        return shown;
    };
    std::vector<RCol> columns{{byCategory ? bilingual("Category", "الفئة") : bilingual("Branch", "الفرع"), 200},
                              {bilingual("Expired", "منتهي الصلاحية"), 160, true},
                              {bilingual("Damaged", "تالف"), 160, true},
                              {bilingual("Opened returned packs", "عبوات مرتجعة مفتوحة"), 160, true},
                              {bilingual("Count", "الجرد"), 160, true}};
    if (other) columns.push_back({bilingual("Other", "أخرى"), 140, true});
    columns.push_back({totalWords(), 170, true});
    std::vector<RRow> rows;
    for (const WriteOffRow& row : writeOffs.rows) {
        // Categories are worded from their code and label. In branch mode the key NONE marks costs
        // without a branch and gets fixed words; other branches show the label as sent.
        const QString words = byCategory            ? categoryWords(row.key, text(row.label))
                              : row.key == "NONE" ? bilingual("No branch", "بدون فرع")
                                                  : text(row.label);
        rows.push_back({.cells = cells(words, row), .key = QStringLiteral("wo-row-") + text(row.key)});
    }
    rows.push_back({.cells = cells(totalWords(), writeOffs.totals), .key = QStringLiteral("wo-total"), .total = true});
    // The amounts arrive as text, so they are turned into units, added, and turned back: 12.50
    // expired and 7.25 damaged give 19.75.
    const QString expiredAndDamaged =
        cash(moneyText(units(text(writeOffs.totals.expired)) + units(text(writeOffs.totals.damaged))));
    // Both texts take their values in the order 5110, 5112, 5111, because returns are named before
    // the Count. Keep the arguments in that order when editing either text.
    const QString note =
        ToveraLanguage::isArabic()
            ? QStringLiteral("كلها بالتكلفة. منتهي الصلاحية + التالف (%1) مقابل سطر \"إعدام منتهي الصلاحية والتالف\" في قائمة الدخل "
                             "%2؛ العبوات المرتجعة المفتوحة مقابل \"إعدام المرتجعات للمخزون\" %3؛ الجرد مقابل \"فروق الجرد\" %4 "
                             "(زيادة الجرد تخفضه).")
                  .arg(expiredAndDamaged, cash(writeOffs.ledger5110), cash(writeOffs.ledger5112), cash(writeOffs.ledger5111))
            : QStringLiteral("All at cost. Expired + damaged (%1) against the income statement's \"Expired and damaged write-offs\" "
                             "%2; opened returned packs against \"Returns to stock write-off\" %3; Count against \"Count "
                             "differences\" %4 (a Count excess lowers it).")
                  .arg(expiredAndDamaged, cash(writeOffs.ledger5110), cash(writeOffs.ledger5112), cash(writeOffs.ledger5111));
    auto* table = new ReportTable({.columns = std::move(columns), .rows = std::move(rows), .notes = {note}});
    table->setObjectName(QStringLiteral("wo-table"));
    // The Arabic explanation depends on the grouping. Branch rows are the posted ledger lines
    // themselves, so their difference is 0 by nature. Category rows are the cost of stock
    // movements, and amounts found in the books alone make up the difference.
    const QString basis =
        basisWords(writeOffs.checkBasis,
                   writeOffs.groupBy == "branch"
                       ? QStringLiteral("الصفوف هي السطور المرحّلة على 5110 و5111 و5112 بنفس طريقة قائمة الدخل، فالفرق 0 بطبيعته؛ أي "
                                        "قيمة أخرى تظهر كما هي.")
                       : QStringLiteral("الصفوف هي تكلفة حركات التلف وانتهاء الصلاحية والجرد حسب فئة المنتج. العبوات المرتجعة "
                                        "المفتوحة وفروق الجرد من التحويلات والعكس والقيود اليدوية في الدفاتر وغير مقسمة على الفئات؛ "
                                        "هي ما يصنع الفرق."));
    return reportColumn({table, booksCheck(scope_, text(writeOffs.checkDifference), basis,
                                           bilingual("Checked against the income statement", "مطابق لقائمة الدخل"))});
}

// Lists the total of each row without the split by cause. The last line is the answer's own total,
// not a sum made here.
ReportBody::SlipRows WriteOffsScreen::slip(const WriteOffs& writeOffs) const {
    ReportBody::SlipRows rows;
    for (const WriteOffRow& row : writeOffs.rows) rows.emplace_back(text(row.label), cash(row.total));
    rows.emplace_back(totalWords(), cash(writeOffs.totals.total));
    return rows;
}

}  // namespace tovera::accounting
