/*
 * Shows the trial balance as a table on the page and as a shorter slip. The constructor hands the
 * report key and title to the base class, filters() describes the request and the page's heading
 * for the chosen period and branch, and content() and slip() each turn the same reply into rows.
 * The figures are printed as received; the screen adds up nothing itself and only compares the two
 * totals to say whether the books balance.
 */
#include "features/accounting/reports/trial_balance_screen.h"

#include <array>

#include "features/accounting/common/accounting_words.h"
#include "features/accounting/journal/chart_tree.h"
#include "features/accounting/reports/report_parts.h"
#include "protocol/accounting/financial_statements.h"
#include "ui/display_formats.h"
#include "ui/tovera_language.h"

namespace tovera::accounting {

namespace {

// Accounts whose ledger reads from the credit side.
bool creditSide(const TrialRow& row) {
    // Types are matched exactly, in capitals; one that is not listed counts as a debit-side
    // account. The answer changes only the ledger address a row opens, not the signs in the table.
    static const std::array<std::string, 4> credit{"LIABILITY", "EQUITY", "REVENUE", "OTHER_INCOME"};
    return std::ranges::find(credit, row.type) != credit.end();
}

QString debitWords() { return ToveraLanguage::tr(QStringLiteral("Debit"), QStringLiteral("مدين")); }
QString creditWords() { return ToveraLanguage::tr(QStringLiteral("Credit"), QStringLiteral("دائن")); }

}  // namespace

TrialBalanceScreen::TrialBalanceScreen(const AccountingScope& scope, AccountingLinks links, QWidget* parent)
    : RecordReport(scope, std::move(links), parent) {
    // Called from this constructor's body, where virtual calls already reach this class's
    // overrides; in the base constructor they would not.
    start({.reportKey = QStringLiteral("trial-balance"),
           .title = ToveraLanguage::tr(QStringLiteral("Trial balance"), QStringLiteral("ميزان المراجعة"))});
}

ReportFilters TrialBalanceScreen::filters() {
    const bool arabic = ToveraLanguage::isArabic();
    // These formatted days are for the subtitle only; the query and the file name take the plain
    // values of the period.
    const QString from = formatBusinessDate(period_.from, arabic);
    const QString to = formatBusinessDate(period_.to, arabic);
    // The subtitle's three texts are filled in one pass: %2 stands twice and gets the last day
    // both times, and a percent sign inside a branch name is not taken for another place.
    return {.pickers = {periodPicker(), branchPicker()},
            .query = cleanQuery({{"from", period_.from.toStdString()}, {"to", period_.to.toStdString()}, {"branchId", branchId_}}),
            .subtitle = ToveraLanguage::tr(QStringLiteral("Opening on %1, movement to %2, closing on %2 · %3"),
                                           QStringLiteral("الافتتاحي في %1، الحركة حتى %2، الختامي في %2 · %3"))
                            .arg(from, to, branchWords()),
            .fileName = reportFileName(QStringLiteral("Trial balance"), period_.from, period_.to)};
}

QWidget* TrialBalanceScreen::content(const TrialBalance& trial) {
    std::vector<RRow> rows;
    for (const TrialRow& row : trial.rows) {
        // The id and the side are copied out of the row because the tap handler runs later and
        // must not refer to the reply.
        const QString id = text(row.accountId);
        const bool credit = creditSide(row);
        rows.push_back({.cells = {text(row.code) + u' ' + localName(row.name, row.nameAr), cash(row.opening), cash(row.debit),
                                  cash(row.credit), cash(row.closing)},
                        .key = QStringLiteral("trial-row-") + text(row.code),
                        .onTap = [this, id, credit] { go(ledgerPath(id, credit)); }});
    }
    // The chip judges the totals that came with the reply, not a sum of the rows shown, and it
    // compares them as units rather than as text.
    const bool balanced = units(text(trial.debit)) == units(text(trial.credit));
    // Counted from the reply, so the total row added next is not included.
    const QString count = QString::number(trial.rows.size());
    // Added after the accounts because the table's last row is the total. Its five cells follow
    // the same order as the account rows.
    rows.push_back({.cells = {ToveraLanguage::tr(QStringLiteral("All %1 accounts"), QStringLiteral("كل الحسابات (%1)")).arg(count),
                              cash(trial.opening), cash(trial.debit), cash(trial.credit), cash(trial.closing)},
                    .key = QStringLiteral("trial-total"),
                    .total = true,
                    .chip = std::pair{balanced ? ToveraLanguage::tr(QStringLiteral("Debits = credits"), QStringLiteral("المدين = الدائن"))
                                               : ToveraLanguage::tr(QStringLiteral("Debits ≠ credits"), QStringLiteral("المدين ≠ الدائن")),
                                      balanced ? TvTone::ok : TvTone::error}});
    // The columns must keep the order of the cells above: account, opening, debit, credit,
    // closing. By the rule in the note, an opening of 100 with a debit of 30 and a credit of 50
    // closes at 80; with a debit of 30 and a credit of 150 it closes at -20, a credit balance.
    auto* table = new ReportTable(
        {.columns = {{ToveraLanguage::tr(QStringLiteral("Account"), QStringLiteral("الحساب")), 340},
                     {ToveraLanguage::tr(QStringLiteral("Opening"), QStringLiteral("الافتتاحي")), 160, true},
                     {debitWords(), 160, true},
                     {creditWords(), 160, true},
                     {ToveraLanguage::tr(QStringLiteral("Closing"), QStringLiteral("الختامي")), 160, true}},
         .rows = std::move(rows),
         .notes = {ToveraLanguage::tr(
             QStringLiteral("Per account: opening = debit − credit of posted entries before the first day; debit and credit = "
                            "posted lines in the period; closing = opening + debit − credit (a credit balance shows negative). "
                            "Locked months are read from their monthly snapshot. The last row adds every account, so debits "
                            "equal credits there."),
             QStringLiteral("لكل حساب: الافتتاحي = مدين − دائن للقيود المرحّلة قبل أول يوم؛ المدين والدائن = السطور المرحّلة في "
                            "الفترة؛ الختامي = الافتتاحي + المدين − الدائن (الرصيد الدائن يظهر بالسالب). الأشهر المقفلة تُقرأ "
                            "من لقطتها الشهرية. السطر الأخير يجمع كل الحسابات، لذا يتساوى المدين والدائن فيه."))},
         .chipColumn = true});
    table->setObjectName(QStringLiteral("trial-table"));
    return table;
}

// The slip has two columns, so an account keeps only its closing balance; opening and movement per
// account are left out. The debit and credit totals end the slip, without the verdict the table's
// chip gives.
ReportBody::SlipRows TrialBalanceScreen::slip(const TrialBalance& trial) const {
    ReportBody::SlipRows rows;
    for (const TrialRow& row : trial.rows) rows.emplace_back(text(row.code + " " + row.name), cash(row.closing));
    rows.emplace_back(debitWords(), cash(trial.debit));
    rows.emplace_back(creditWords(), cash(trial.credit));
    return rows;
}

}  // namespace tovera::accounting
