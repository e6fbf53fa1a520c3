/*
 * Draws counted shifts and daily drawer movements as two stacked tables, with a shorter slip from
 * the same answer. The figures and the short or over verdicts arrive in the CashDrawer; the one
 * sum made here is the difference over all counted shifts. shifts() lists the counted shifts and
 * then the days with cash sales but no count, while days() follows each drawer by day. status()
 * words a verdict for both the table's chip and the slip, so the two agree. clockWords() also
 * serves the audit trail, which depends on its empty result for a time that does not parse.
 */
#include "features/accounting/reports/cash_drawer_screen.h"

#include <QDateTime>

#include "features/accounting/common/accounting_words.h"
#include "features/accounting/journal/journal_parts.h"
#include "features/accounting/reports/report_parts.h"
#include "protocol/accounting/operational_reports.h"
#include "ui/tovera_language.h"

namespace tovera::accounting {

namespace {

constexpr auto bilingual = reportWords;

// Starts from the business date, not the opening time, so a shift that runs past midnight stays
// under its own day. Without both an opening and a closing time the range is dropped and the day
// stands alone.
QString shiftName(const DrawerShift& shift) {
    const QString day = shortDay(text(shift.businessDate));
    if (!shift.openedAt || !shift.closedAt) return day;
    return day + QStringLiteral(" · ") + clockWords(text(*shift.openedAt)) + u'–' + clockWords(text(*shift.closedAt));
}

}  // namespace

QString clockWords(const QString& dateTime) {
    const QDateTime at = QDateTime::fromString(dateTime, Qt::ISODateWithMs);
    if (!at.isValid()) return {};
    const QTime local = at.toLocalTime().time();
    // The remainder is 0 at midnight and at noon, where a 12-hour clock says 12: hour 0 gives 12,
    // hour 13 gives 1.
    const int hour = local.hour() % 12 == 0 ? 12 : local.hour() % 12;
    QString words = QString::number(hour);
    // A full hour goes without minutes; otherwise they are padded to two digits, so five past
    // midnight reads "12:05 AM" and not "12:5 AM".
    if (local.minute() != 0) words += QStringLiteral(":%1").arg(local.minute(), 2, 10, QLatin1Char('0'));
    // Tests the 24-hour value, since the shortened one is 12 for both noon and midnight.
    return words + u' ' + (local.hour() < 12 ? bilingual("AM", "ص") : bilingual("PM", "م"));
}

CashDrawerScreen::CashDrawerScreen(const AccountingScope& scope, AccountingLinks links, QWidget* parent)
    : RecordReport(scope, std::move(links), parent) {
    start({.reportKey = QStringLiteral("cash-drawer"), .title = bilingual("Cash drawer", "الخزينة")});
}

// The table, the slip and the file name all depend on the period, but the branch goes into the
// query alone.
ReportFilters CashDrawerScreen::filters() {
    return {.pickers = {periodPicker(), branchPicker()},
            .query = cleanQuery({{"from", period_.from.toStdString()}, {"to", period_.to.toStdString()}, {"branchId", branchId_}}),
            .subtitle = bilingual("Per branch and shift: expected cash, what was counted and the difference",
                           "لكل فرع ووردية: النقدية المتوقعة، والمعدود، والفرق"),
            .fileName = reportFileName(QStringLiteral("Cash drawer"), period_.from, period_.to)};
}

// Pairs the words for a shift with their tone. The sign can go because the word carries it:
// "-25.0000" with SHORT reads as short by 25.
std::pair<QString, TvTone> CashDrawerScreen::status(const DrawerShift& shift) const {
    // The server's status decides; the amount shows without its sign.
    const QString amount = cash(shift.difference.starts_with('-') ? shift.difference.substr(1) : shift.difference);
    if (shift.status == "SHORT") return {bilingual("Short ", "عجز ") + amount, TvTone::warn};
    if (shift.status == "OVER") return {bilingual("Over ", "زيادة ") + amount, TvTone::info};
    // Any status other than SHORT and OVER ends here, and the amount is then not shown.
    return {bilingual("Exact", "مطابق"), TvTone::ok};
}

// Builds one table from two lists, counted shifts first. Each row has six cells in the order of
// the columns below, with the verdict in a chip column of its own.
QWidget* CashDrawerScreen::shifts(const CashDrawer& drawer) const {
    const bool arabic = ToveraLanguage::isArabic();
    std::vector<RRow> rows;
    BigInteger sum = 0;
    for (std::size_t at = 0; at < drawer.shifts.size(); ++at) {
        const DrawerShift& shift = drawer.shifts[at];
        // Adds the signed differences as whole-number units, so no rounding creeps in. Shorts and
        // overs offset each other: −20 and +5 leave −15. Days without a count have no difference
        // and stay out of the sum.
        sum += units(text(shift.difference));
        QString note = (arabic ? QStringLiteral("%1 معدود − %2 متوقع = %3") : QStringLiteral("%1 counted − %2 expected = %3"))
                           .arg(cash(shift.counted), cash(shift.expected), cash(shift.difference));
        // When the cash taken or the payouts were not sent, their cells show a dash and the note
        // has to say why.
        if (!shift.cashTaken || !shift.payouts) {
            // The reason is the last piece of the basis after " · ", so "a · b" adds "b". A basis
            // without that separator is added whole, as split() then returns it as the single
            // piece.
            const QString basis = text(shift.basis);
            note += arabic ? QStringLiteral(" · لم يُرسل الجهاز الرئيسي النقدية المأخوذة أو المسحوبات مع هذا الجرد")
                           : QStringLiteral(" · ") + basis.split(QStringLiteral(" · ")).back();
        }
        rows.push_back({.cells = {shiftName(shift), text(shift.branch), cashOrDash(shift.cashTaken), cashOrDash(shift.payouts),
                                  cash(shift.expected), cash(shift.counted)},
                        .key = QStringLiteral("drawer-shift-%1").arg(at),
                        .note = note,
                        .chip = status(shift)});
    }
    // These rows come after the shifts. Their keys have their own prefix because the index starts
    // at 0 again and would otherwise repeat the shift keys.
    for (std::size_t at = 0; at < drawer.noCount.size(); ++at) {
        const DrawerNoCount& day = drawer.noCount[at];
        // The day's cash sales stand in the cash taken column. Payouts and expected stay blank and
        // counted is a dash, as nothing was counted to compare with.
        rows.push_back({.cells = {shortDay(text(day.businessDate)), text(day.branch), cash(day.cashSales), QString(), QString(),
                                  QStringLiteral("—")},
                        .key = QStringLiteral("drawer-no-count-%1").arg(at),
                        .note = bilingual("Cash sales %1 that day and no count sent from Main's Closing shift",
                                   "مبيعات نقدية %1 في ذلك اليوم ولم يُرسل جرد من إغلاق الوردية في الجهاز الرئيسي")
                                    .arg(cash(day.cashSales)),
                        .chip = std::pair{bilingual("No count at shift close", "بلا جرد عند إغلاق الوردية"), TvTone::warn}});
    }
    std::vector<QString> notes{bilingual("All shifts together: counted − expected = %1.", "كل الورديات معًا: المعدود − المتوقع = %1.")
                                   .arg(unitsMoney(scope_.workspace().currency(), sum))};
    // Arabic uses one fixed paragraph; otherwise the two explanations from the answer are joined
    // into one note.
    notes.push_back(arabic ? QStringLiteral("لكل وردية آخر جرد أرسله الجهاز الرئيسي. يوم بمبيعات نقدية بلا جرد: لم يُرسل جرد من إغلاق "
                                            "الوردية؛ الطلبات المتأخرة والقيود المنقولة بعد شهر مقفل تُحسب يوم ترحيلها فتُستبعد من "
                                            "هذا الفحص.")
                           : text(drawer.shiftsBasis) + QStringLiteral(". ") + text(drawer.noCountBasis));
    // The title counts come from the drawer's own lists, not from rows, which has already been
    // moved away by the time the title is built.
    auto* table = new ReportTable(
        {.columns = {{bilingual("Shift", "الوردية"), 200},
                     {bilingual("Branch", "الفرع"), 130},
                     {bilingual("Cash taken", "النقدية المأخوذة"), 150, true},
                     {bilingual("Payouts", "المسحوبات"), 120, true},
                     {bilingual("Expected", "المتوقع"), 150, true},
                     {bilingual("Counted", "المعدود"), 150, true}},
         .rows = std::move(rows),
         .title = bilingual("%1 shifts counted · %2 days without a count", "%1 وردية معدودة · %2 أيام بلا جرد")
                      .arg(drawer.shifts.size())
                      .arg(drawer.noCount.size()),
         .subtitle = bilingual("Expected = cash taken − payouts · short or over = counted − expected",
                        "المتوقع = النقدية المأخوذة − المسحوبات · العجز أو الزيادة = المعدود − المتوقع"),
         .emptyText = bilingual("No shift was counted in these dates.", "لم تُعد أي وردية في هذه التواريخ."),
         .notes = std::move(notes),
         .chipColumn = true});
    table->setObjectName(QStringLiteral("drawer-shifts"));
    return table;
}

// Each row repeats the answer's figures for one drawer and day, the closing balance included;
// nothing is carried forward from row to row here, so the order of the days does not affect any
// balance.
QWidget* CashDrawerScreen::days(const CashDrawer& drawer) const {
    std::vector<RRow> rows;
    for (const DrawerDay& day : drawer.days) {
        // Eight cells for the eight columns below; a figure added here needs its column at the
        // same position.
        rows.push_back({.cells = {shortDay(text(day.date)), text(day.branch), cash(day.cashSales), cash(day.payouts), cash(day.expenses),
                                  cash(day.moneyMoves), cash(day.shortOver), cash(day.balanceAtEnd)}});
    }
    std::vector<QString> notes;
    // The explanation that comes with the answer is shown outside Arabic only; in Arabic the table
    // has no note, and the subtitle alone explains the signs.
    if (!ToveraLanguage::isArabic()) notes.push_back(text(drawer.daysBasis));
    auto* table = new ReportTable(
        {.columns = {{bilingual("Day", "اليوم"), 160},
                     {bilingual("Branch", "الفرع"), 120},
                     {bilingual("Cash sales", "مبيعات نقدية"), 140, true},
                     {bilingual("Payouts", "المسحوبات"), 120, true},
                     {bilingual("Expenses", "المصروفات"), 120, true},
                     {bilingual("Deposits and withdrawals", "إيداع وسحب"), 140, true},
                     {bilingual("Short and over", "عجز وزيادة"), 120, true},
                     {bilingual("Balance", "الرصيد"), 140, true}},
         .rows = std::move(rows),
         .title = bilingual("Each drawer day by day", "كل درج يومًا بيوم"),
         .subtitle = bilingual("Money in is +, money out is −; the balance is the drawer at the end of the day",
                        "الداخل +، والخارج −؛ الرصيد هو الدرج في نهاية اليوم"),
         .emptyText = bilingual("No drawer movement in these dates.", "لا حركة على الأدراج في هذه التواريخ."),
         .notes = std::move(notes)});
    table->setObjectName(QStringLiteral("drawer-days"));
    return table;
}

QWidget* CashDrawerScreen::content(const CashDrawer& drawer) { return reportColumn({shifts(drawer), blockGap(), days(drawer)}); }

// One line for each counted shift with its verdict, then one for each day without a count. The
// daily movements are left out, which keeps the slip short.
ReportBody::SlipRows CashDrawerScreen::slip(const CashDrawer& drawer) const {
    ReportBody::SlipRows rows;
    for (const DrawerShift& shift : drawer.shifts) {
        rows.emplace_back(text(shift.branch) + u' ' + shiftName(shift), status(shift).first);
    }
    for (const DrawerNoCount& day : drawer.noCount) {
        // Shows the business date as it was received, while the table shortens the same date with
        // shortDay().
        rows.emplace_back(text(day.branch) + u' ' + text(day.businessDate), bilingual("No count", "بلا جرد"));
    }
    return rows;
}

}  // namespace tovera::accounting
