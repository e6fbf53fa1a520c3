/*
 * Lays out a balance sheet as two panels, what is owned against what is owed plus the owner's
 * share, with a check of their difference below. filters() asks for one day and branch, content()
 * calls side() once for each panel, and slip() lists the same lines flat. Totals and the
 * difference are taken from the answer and not added up here, so the screen shows the server's
 * figures even where the lines would sum differently.
 */
#include "features/accounting/reports/balance_sheet_screen.h"

#include <QBoxLayout>

#include "features/accounting/common/form_parts.h"
#include "features/accounting/journal/chart_tree.h"
#include "features/accounting/reports/report_parts.h"
#include "protocol/accounting/financial_statements.h"
#include "ui/controls/tap_feedback.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/design/text_view.h"
#include "ui/tovera_language.h"

namespace tovera::accounting {

namespace {

// A line with an account code shows it before the name, as in "1130 Receivables"; a line without
// one shows the name alone.
QString lineName(const BsLine& line) {
    const QString name = localName(line.name, line.nameAr);
    return line.code ? text(*line.code) + u' ' + name : name;
}

// Why a line worked out by the service is not posted.
QString computedNote(const BsLine& line) {
    // English shows the explanation that came with the line, or an empty note when there is none.
    // Arabic chooses a fixed sentence by key: NO_BRANCH_LINES has its own, and any other key gets
    // the one on account classes 4–7, so a further kind of computed line needs its own case here.
    if (!ToveraLanguage::isArabic()) return text(line.basis.value_or(""));
    return QStringLiteral("محسوب، لا يُرحَّل: ") + (line.key == "NO_BRANCH_LINES"
                                                         ? QStringLiteral("الطرف الآخر لقيود هذا الفرع على سطور بلا فرع")
                                                         : QStringLiteral("حسابات المبيعات والمصروفات (الفئات 4–7)، دائن − مدين"));
}

// Flattens the groups in their given order, which keeps the slip's lines in the same order as the
// panels.
template <class Visit>
void eachLine(const std::vector<BsGroup>& groups, Visit visit) {
    for (const BsGroup& group : groups) {
        for (const BsLine& line : group.lines) visit(line);
    }
}

}  // namespace

BalanceSheetScreen::BalanceSheetScreen(const AccountingScope& scope, AccountingLinks links, QWidget* parent)
    : RecordReport(scope, std::move(links), parent) {
    start({.reportKey = QStringLiteral("balance-sheet"),
           .title = ToveraLanguage::tr(QStringLiteral("Balance sheet"), QStringLiteral("الميزانية العمومية"))});
}

ReportFilters BalanceSheetScreen::filters() {
    // Both subtitle values go into a single arg() call, so a percent sign in the branch words is
    // not taken for a placeholder, as it could be with two calls in a row.
    return {.pickers = {asOfPicker(), branchPicker()},
            .query = cleanQuery({{"asOf", asOf_.toStdString()}, {"branchId", branchId_}}),
            .subtitle = ToveraLanguage::tr(QStringLiteral("As of %1 · %2 · what it owns = what it owes + the owner's share"),
                                           QStringLiteral("في %1 · %2 · ما تملكه = ما عليها + حصة المالك"))
                            .arg(formatBusinessDate(asOf_, ToveraLanguage::isArabic()), branchWords()),
            .fileName = reportFileName(QStringLiteral("Balance sheet"), asOf_)};
}

// Builds one panel: headed groups of lines, then the total. The key names the panel and, with
// "-total" added, its last row, so it must differ between the two sides. The credit flag changes
// nothing in the panel; it is passed on to the ledger path of each line.
QWidget* BalanceSheetScreen::side(const QString& title, const std::vector<BsGroup>& groups, const std::string& total,
                                  const QString& key, bool credit) {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const BsGroup& group : groups) {
        // A heading helps only to tell groups apart, so a side with a single group goes without
        // one.
        if (groups.size() >= 2) {
            // A group without an Arabic name keeps its other name in Arabic too, so the heading is
            // not blank.
            const std::string& name = ToveraLanguage::isArabic() && group.nameAr ? *group.nameAr : group.name;
            column->addSpacing(8);
            column->addWidget(noteText(text(name)));
        }
        for (const BsLine& line : group.lines) {
            // The note explaining the figure is attached to computed lines only; posted lines
            // carry none.
            QWidget* row = amountLine(lineName(line), cash(line.amount), false,
                                      line.computed ? std::optional(computedNote(line)) : std::nullopt);
            row->setObjectName(QStringLiteral("bs-line-") + text(line.key));
            // Lines without an account have no ledger to open and do not react to a tap. The
            // identifier is copied into the action because the line may belong to the temporary
            // list made in content(), which is gone by the time of a tap. The row owns the
            // TapFeedback and deletes it with itself.
            if (line.accountId) {
                (new TapFeedback(row))->setAction([this, id = text(*line.accountId), credit] { go(ledgerPath(id, credit)); });
            }
            column->addWidget(row);
            column->addWidget(thinDivider());
        }
    }
    QWidget* totalRow = amountLine(ToveraLanguage::tr(QStringLiteral("Total"), QStringLiteral("الإجمالي")), cash(total), true);
    totalRow->setObjectName(key + QStringLiteral("-total"));
    column->addWidget(totalRow);
    // Takes up the spare height below the total, so the rows of the shorter side stay at the top.
    column->addStretch(1);
    auto* panel = new TitledPanel({.title = title, .child = body});
    panel->setObjectName(key);
    return panel;
}

QWidget* BalanceSheetScreen::content(const BalanceSheet& sheet) {
    // Liabilities and equity are copied into one list, liabilities first, so that side() can treat
    // them as one panel with one total. With 200 owed and an owner's share of 300, that total
    // should meet 500 of assets and leave a difference of 0.
    std::vector<BsGroup> owes = sheet.liabilities;
    owes.insert(owes.end(), sheet.equity.begin(), sheet.equity.end());
    // Assets are debit balances, hence false for credit; the other panel passes true.
    QWidget* ownsSide = side(ToveraLanguage::tr(QStringLiteral("What the pharmacy owns"), QStringLiteral("ما تملكه الصيدلية")),
                             sheet.assets, sheet.totalAssets, QStringLiteral("bs-owns"), false);
    QWidget* owesSide =
        side(ToveraLanguage::tr(QStringLiteral("What it owes and the owner's share"), QStringLiteral("ما عليها وحق المالك")), owes,
             sheet.totalLiabilitiesAndEquity, QStringLiteral("bs-owes"), true);
    QWidget* sides = sideBySide(ownsSide, owesSide);
    // The Arabic explanation is put together here around the sheet's own two dates, while
    // sheet.basis arrives as finished text.
    const QString basis = basisWords(
        sheet.basis, QStringLiteral("أرصدة سطور القيود المرحّلة من بداية الدفاتر حتى ") + arabicDay(sheet.asOf) +
                         QStringLiteral(". الأصول مدين − دائن؛ الالتزامات وحقوق الملكية دائن − مدين. ربح هذه السنة يبدأ ") +
                         arabicDay(sheet.fiscalYearStart) + QStringLiteral(". الفرق يجب أن يكون 0."));
    return reportColumn(
        {sides, booksCheck(scope_, text(sheet.difference), basis,
                           ToveraLanguage::tr(QStringLiteral("Owns = owes + owner's share"), QStringLiteral("ما تملكه = ما عليها + حصة المالك")))});
}

// Lists assets, liabilities and equity without group headings, then both totals and the
// difference, so the slip can be checked by itself.
ReportBody::SlipRows BalanceSheetScreen::slip(const BalanceSheet& sheet) const {
    ReportBody::SlipRows rows;
    const auto add = [&](const BsLine& line) { rows.emplace_back(lineName(line), cash(line.amount)); };
    eachLine(sheet.assets, add);
    eachLine(sheet.liabilities, add);
    eachLine(sheet.equity, add);
    rows.emplace_back(ToveraLanguage::tr(QStringLiteral("Total owned"), QStringLiteral("إجمالي ما تملكه")), cash(sheet.totalAssets));
    rows.emplace_back(ToveraLanguage::tr(QStringLiteral("Total owed and owner's share"), QStringLiteral("إجمالي ما عليها وحق المالك")),
                      cash(sheet.totalLiabilitiesAndEquity));
    rows.emplace_back(ToveraLanguage::tr(QStringLiteral("Difference"), QStringLiteral("الفرق")), cash(sheet.difference));
    return rows;
}

}  // namespace tovera::accounting
