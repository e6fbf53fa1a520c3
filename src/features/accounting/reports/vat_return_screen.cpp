/*
 * Shows the VAT return of one month: VAT on sales beside VAT on purchases, and below them the net
 * amount with its due date. filters() offers the months and asks for the chosen one; content()
 * then lays out the reply, or a single panel when the pharmacy was not registered that month, and
 * slip() gives the same result in short form. Totals and net due are printed as they come in the
 * reply and are not summed from the rows, so adding or dropping a row here does not change them.
 */
#include "features/accounting/reports/vat_return_screen.h"

#include <QBoxLayout>

#include "features/accounting/common/form_parts.h"
#include "features/accounting/common/state_panels.h"
#include "features/accounting/home/home_controller.h"
#include "features/accounting/journal/journal_parts.h"
#include "features/accounting/reports/report_parts.h"
#include "features/accounting/reports/tax_parts.h"
#include "protocol/accounting/operational_reports.h"
#include "ui/controls/notice_banner.h"
#include "ui/controls/tovera_panel.h"
#include "ui/design/text_view.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera::accounting {

namespace {

QString rateName(const accounting_reports::VatRate& rate) {
    // The Arabic name is used only on an Arabic page and only when there is one; otherwise the
    // general name stands in. Both choices are members of the rate, so the reference stays valid
    // while the rate does.
    const std::optional<std::string>& name = ToveraLanguage::isArabic() && rate.taxNameAr ? rate.taxNameAr : rate.taxName;
    const QString percent = ratePct(rate.rate);
    // A tax named "VAT" at 0.14 reads "VAT · 14%"; a missing or empty name leaves "14%" alone.
    return name && !name->empty() ? text(*name) + QStringLiteral(" · ") + percent : percent;
}

QString entryWords(const VatEntry& entry) {
    return ToveraLanguage::tr(QStringLiteral("Entry "), QStringLiteral("قيد ")) + text(entry.number);
}

std::optional<QString> narration(const VatEntry& entry) {
    // Without a narration the row gets no note at all, rather than an empty one.
    return entry.narration ? std::optional(text(*entry.narration)) : std::nullopt;
}

}  // namespace

// month_ starts at the first day of last month's period and is set before start() runs, since
// filters() reads it for the picker, the query and the file name.
VatReturnScreen::VatReturnScreen(const AccountingScope& scope, AccountingLinks links, QWidget* parent)
    : RecordReport(scope, std::move(links), parent), month_(ReportPeriod::lastMonth(today_).from) {
    start({.reportKey = QStringLiteral("vat-return"),
           .title = ToveraLanguage::tr(QStringLiteral("VAT return"), QStringLiteral("إقرار القيمة المضافة"))});
}

ReportFilters VatReturnScreen::filters() {
    std::vector<std::pair<QString, QString>> months;
    // The offered months run from the start of the books to today; each pairs the value sent in
    // the query with the label shown.
    for (const auto& [value, label] : homeMonths(booksStart(scope_).toStdString(), today_.toStdString())) {
        months.emplace_back(text(value), label);
    }
    // The chosen month may be missing from that list, for example when the books begin after it.
    // It is then added, so the picker has an entry for its current value; it goes to the end
    // whatever its date.
    if (std::ranges::find(months, month_, &std::pair<QString, QString>::first) == months.end()) {
        months.emplace_back(month_, formatMonthYear(month_, ToveraLanguage::isArabic()));
    }
    // The list is moved into the picker, so the check above has to come first.
    QWidget* picker = textPicker(month_, std::move(months), QStringLiteral("report-month"), 240);
    // The query carries the month alone, because the return covers the whole pharmacy and has no
    // branch picker. The file name takes the first seven characters of the month: "2024-05-01"
    // gives "2024-05".
    return {.pickers = {picker},
            .query = {{"month", month_.toStdString()}},
            .subtitle = formatMonthYear(month_, ToveraLanguage::isArabic()) +
                        ToveraLanguage::tr(QStringLiteral(" · whole pharmacy · only for VAT-registered pharmacies"),
                                           QStringLiteral(" · الصيدلية كلها · للصيدليات المسجلة في ضريبة القيمة المضافة فقط")),
            .fileName = reportFileName(QStringLiteral("VAT return"), month_.left(7))};
}

// Builds the sales side from top to bottom: one row per rate, the sales without VAT, the VAT whose
// rate was not recorded, single entries, and the total. Each row has three cells, for rate, sales
// and VAT, and leaves a cell empty where it has no figure, so that the amounts stay in their
// column.
QWidget* VatReturnScreen::outputTable(const VatReturn& report) const {
    std::vector<RRow> rows;
    for (const accounting_reports::VatRate& rate : report.byRate) {
        rows.push_back({.cells = {rateName(rate), cash(rate.net), cash(rate.vat)}, .key = QStringLiteral("vat-rate-") + text(rate.rate)});
    }
    // Shown even when the amount is zero. The dash marks that no VAT belongs to these sales,
    // unlike the empty cells further down.
    rows.push_back({.cells = {ToveraLanguage::tr(QStringLiteral("No VAT"), QStringLiteral("بدون ضريبة")), cash(report.noVatNet),
                              QStringLiteral("—")},
                    .note = ToveraLanguage::tr(QStringLiteral("Net sales less the taxed sales above; delivery fees carry no VAT"),
                                               QStringLiteral("صافي المبيعات ناقص المبيعات الخاضعة أعلاه؛ رسوم التوصيل بلا ضريبة"))});
    // Appears only when such entries exist. Their VAT is shown but their sales cell stays empty.
    if (report.unratedEntries > 0) {
        const QString count = QString::number(report.unratedEntries);
        rows.push_back({.cells = {ToveraLanguage::tr(QStringLiteral("Rate not recorded (%1 entries)"), QStringLiteral("نسبة غير مسجلة (%1 قيود)")).arg(count),
                                  QString(), cash(report.unratedVat)},
                        .note = basisWords(report.unratedBasis, QStringLiteral("قيود رُحّلت قبل حفظ الضريبة لكل نسبة"))});
    }
    // These entries are listed one by one with their number and amount, and their narration as the
    // note.
    for (const VatEntry& entry : report.outputEntries) {
        rows.push_back({.cells = {entryWords(entry), QString(), cash(entry.amount)}, .note = narration(entry)});
    }
    // The total is the ledger figure from the reply. It is not added up from the rows above, so a
    // difference between them would show rather than be hidden.
    rows.push_back({.cells = {ToveraLanguage::tr(QStringLiteral("Total output VAT"), QStringLiteral("إجمالي ضريبة المبيعات")), QString(),
                              cash(report.ledger2110)},
                    .key = QStringLiteral("vat-output-total"),
                    .total = true});
    auto* table = new ReportTable(
        {.columns = {{ToveraLanguage::tr(QStringLiteral("Rate"), QStringLiteral("النسبة")), 200, true},
                     {ToveraLanguage::tr(QStringLiteral("Sales"), QStringLiteral("المبيعات")), 160, true},
                     {ToveraLanguage::tr(QStringLiteral("VAT"), QStringLiteral("الضريبة")), 140, true}},
         .rows = std::move(rows),
         .title = ToveraLanguage::tr(QStringLiteral("VAT on sales (output)"), QStringLiteral("القيمة المضافة على المبيعات")),
         .notes = {basisWords(report.byRateBasis, QStringLiteral("ضرائبك (الإعدادات › الضرائب) كما فرضتها كل عملية بيع ومرتجع مدفوع؛ "
                                                                 "المرتجعات بالسالب."))}});
    table->setObjectName(QStringLiteral("vat-output"));
    return table;
}

// Builds the purchase side: bills and expenses with their counts, supplier returns, single
// entries, the deductible total, and after it the VAT that cannot be deducted. The middle cell is
// a count, so rows for a single document leave it empty.
QWidget* VatReturnScreen::inputTable(const VatReturn& report) const {
    const bool arabic = ToveraLanguage::isArabic();
    std::vector<RRow> rows;
    const VatDeductible& bills = report.deductibleBills;
    std::optional<QString> reversed;
    // Without reversals the note stays unset and the bills row has none. With two reversed bills
    // it reads "after 2 reversed" followed by their VAT in brackets.
    if (bills.reversedCount >= 1) {
        reversed = ToveraLanguage::tr(QStringLiteral("after %1 reversed (%2)"), QStringLiteral("بعد %1 معكوسة (%2)"))
                       .arg(QString::number(bills.reversedCount), cash(bills.reversedVat));
    }
    rows.push_back({.cells = {ToveraLanguage::tr(QStringLiteral("Supplier bills with an e-invoice number"),
                                                 QStringLiteral("فواتير موردين برقم فاتورة إلكترونية")),
                              QString::number(bills.count), cash(bills.vat)},
                    .key = QStringLiteral("vat-bills"),
                    .note = reversed});
    rows.push_back({.cells = {ToveraLanguage::tr(QStringLiteral("Expenses with an e-invoice number"),
                                                 QStringLiteral("مصروفات برقم فاتورة إلكترونية")),
                              QString::number(report.deductibleExpenses.count), cash(report.deductibleExpenses.vat)},
                    .key = QStringLiteral("vat-expenses")});
    // VAT on goods sent back lowers what can be deducted, so the amount is negated: a vatBack of
    // 14 shows as minus 14. The row is named by the return number, or by the entry number when
    // there is none. The basis text is shown as received, and an Arabic page leaves it out.
    for (const VatSupplierReturn& back : report.supplierReturns) {
        rows.push_back({.cells = {ToveraLanguage::tr(QStringLiteral("Supplier return "), QStringLiteral("مرتجع لمورد ")) +
                                      text(back.returnNumber.value_or(back.entryNumber)),
                                  QString(), cash(negatedDecimal(text(back.vatBack)).toStdString())},
                        .note = arabic ? std::nullopt : std::optional(text(back.basis))});
    }
    for (const VatEntry& entry : report.inputEntries) {
        rows.push_back({.cells = {entryWords(entry), QString(), cash(entry.amount)}, .note = narration(entry)});
    }
    // Like the output total, this is the ledger figure of the reply and not a sum of the rows.
    rows.push_back({.cells = {ToveraLanguage::tr(QStringLiteral("Deductible"), QStringLiteral("القابل للخصم")), QString(),
                              cash(report.ledger1160)},
                    .key = QStringLiteral("vat-input-total"),
                    .total = true});
    // Listed below the total on purpose of meaning: these amounts are not part of the deductible
    // figure, and placed above it they would read as if they were.
    for (const VatNotDeductible& kept : report.notDeductible) {
        QStringList note;
        // The supplier is optional, so the note is joined from its parts: "supplier · basis" with
        // one, the basis alone without, and no stray separator.
        if (kept.supplier) note << text(*kept.supplier);
        note << basisWords(kept.basis, QStringLiteral("بلا رقم فاتورة أو غير مسجلة: الضريبة دخلت في التكلفة"));
        rows.push_back({.cells = {ToveraLanguage::tr(QStringLiteral("Not deductible · "), QStringLiteral("غير قابل للخصم · ")) +
                                      text(kept.number),
                                  QString(), cashOrDash(kept.vat)},
                        .note = note.join(QStringLiteral(" · "))});
    }
    std::vector<QString> notes{ToveraLanguage::tr(
        QStringLiteral("Supplier VAT counts only with the supplier's e-invoice number while the pharmacy is VAT-registered."),
        QStringLiteral("ضريبة المورد تُحسب فقط برقم الفاتورة الإلكترونية للمورد أثناء تسجيل الصيدلية."))};
    // The input basis is added as received and only outside Arabic; the Arabic page keeps the one
    // translated note.
    if (!arabic) notes.push_back(text(report.inputBasis));
    auto* table = new ReportTable(
        {.columns = {{ToveraLanguage::tr(QStringLiteral("From"), QStringLiteral("من")), 240, true},
                     {ToveraLanguage::tr(QStringLiteral("Count"), QStringLiteral("العدد")), 100, true},
                     {ToveraLanguage::tr(QStringLiteral("VAT"), QStringLiteral("الضريبة")), 140, true}},
         .rows = std::move(rows),
         .title = ToveraLanguage::tr(QStringLiteral("VAT on purchases (input)"), QStringLiteral("القيمة المضافة على المشتريات")),
         .notes = std::move(notes)});
    table->setObjectName(QStringLiteral("vat-input"));
    return table;
}

// Builds the closing panel, with the period, the calculation and the due date on one side and the
// amount on the other. Nothing is subtracted here: output, deductible and net are three figures of
// the reply.
QWidget* VatReturnScreen::netDue(const VatReturn& report) const {
    const bool arabic = ToveraLanguage::isArabic();
    const std::string end = monthEnd(report.month);
    // A full month is named as a month: "2024-05-01" to "2024-05-31" reads as May 2024. When the
    // return covers only part of it, say from "2024-05-10", both days are written out. An empty
    // month end also leads to the two days, so it can never match an empty last day.
    const QString period = !end.empty() && report.from == report.month && report.to == end
                               ? formatMonthYear(text(report.month), arabic)
                               : formatBusinessDate(text(report.from), arabic) + QStringLiteral(" – ") +
                                     formatBusinessDate(text(report.to), arabic);
    auto* words = new QWidget;
    auto* column = new QVBoxLayout(words);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(new TextView(ToveraLanguage::tr(QStringLiteral("VAT due for "), QStringLiteral("الضريبة المستحقة عن ")) + period,
                                   {.size = 16, .weight = QFont::DemiBold}));
    // Each amount is isolated, so its sign and digits keep their order inside a right-to-left
    // sentence.
    column->addWidget(noteText(ToveraLanguage::tr(QStringLiteral("Output %1 − deductible %2; negative means more input than output"),
                                                  QStringLiteral("المبيعات %1 − القابل للخصم %2؛ السالب يعني مدخلات أكثر من المخرجات"))
                                   .arg(firstStrongIsolate(cash(report.ledger2110)), firstStrongIsolate(cash(report.ledger1160)))));
    // dueWords() gives an empty text when the reply has no due part; the label is added all the
    // same, so its object name is there in both cases.
    column->addWidget(noteText(dueWords(report.due), QStringLiteral("vat-due-basis")));
    // The text size is chosen when the panel is built, from the width the screen has at that
    // moment.
    auto* amount = new TextView(cash(report.netDue), {.size = phoneLayout(this) ? 20 : 28, .weight = QFont::Bold});
    amount->setObjectName(QStringLiteral("vat-net-amount"));
    amount->setTextDirection(moneyDirection());
    auto* content = new QWidget;
    auto* line = new QHBoxLayout(content);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(16);
    // The words take the spare width and wrap within it, while the amount keeps its own width.
    line->addWidget(words, 1);
    line->addWidget(amount, 0, Qt::AlignVCenter);
    auto* box = new ToveraPanel(content, {20, 16, 20, 16}, 12);
    box->setObjectName(QStringLiteral("vat-net-due"));
    return box;
}

QWidget* VatReturnScreen::content(const VatReturn& report) {
    // Decided before any table is built, so an unregistered month shows the reason instead of
    // tables and a net amount. The panel is informational, not an error.
    if (!report.registered) {
        return new AccountingStatePanel(
            {.key = QStringLiteral("vat-not-registered"),
             .icon = QStringLiteral("info"),
             .title = ToveraLanguage::tr(QStringLiteral("No VAT return for this month"), QStringLiteral("لا يوجد إقرار لهذا الشهر")),
             .text = basisWords(report.basis, QStringLiteral("الصيدلية غير مسجلة في ضريبة القيمة المضافة في هذا الشهر (الإعدادات › "
                                                             "الضرائب)، فلا يوجد إقرار.")),
             .tone = TvTone::info});
    }
    auto* banner = new NoticeBanner(
        TvTone::info,
        ToveraLanguage::tr(QStringLiteral("VAT comes from the taxes you assigned to products."),
                           QStringLiteral("الضريبة تأتي من الضرائب التي ربطتها بالمنتجات.")),
        ToveraLanguage::tr(QStringLiteral("Rates come from Settings › Taxes, by date. Supplier VAT counts only with the supplier's "
                                          "e-invoice number."),
                           QStringLiteral("النسب من الإعدادات › الضرائب، حسب التاريخ. ضريبة المورد تُحسب فقط برقم فاتورته الإلكترونية.")));
    auto* gap = new QWidget;
    gap->setFixedHeight(20);
    // The parts stand from top to bottom as listed, with the two tables side by side and aligned
    // at the top because their row counts differ.
    return reportColumn({banner, gap, sideBySide(outputTable(report), inputTable(report), Qt::AlignTop), blockGap(), netDue(report)});
}

ReportBody::SlipRows VatReturnScreen::slip(const VatReturn& report) const {
    // The slip then has this one line, with an empty value in place of an amount.
    if (!report.registered) return {{ToveraLanguage::tr(QStringLiteral("Not VAT-registered"), QStringLiteral("غير مسجلة")), QString()}};
    ReportBody::SlipRows rows;
    // Only the recorded rates are listed. VAT without a recorded rate and single entries have no
    // line of their own, so the output total below can differ from the sum of these lines.
    for (const accounting_reports::VatRate& rate : report.byRate) rows.emplace_back(rateName(rate), cash(rate.vat));
    rows.emplace_back(ToveraLanguage::tr(QStringLiteral("Output VAT"), QStringLiteral("ضريبة المبيعات")), cash(report.ledger2110));
    rows.emplace_back(ToveraLanguage::tr(QStringLiteral("Deductible VAT"), QStringLiteral("الضريبة القابلة للخصم")), cash(report.ledger1160));
    rows.emplace_back(ToveraLanguage::tr(QStringLiteral("VAT due"), QStringLiteral("الضريبة المستحقة")), cash(report.netDue));
    // Both the due part and its date can be missing; the outer one is tested first, since reading
    // through an empty optional is undefined. The day is printed as received, not formatted as in
    // the panel's sentence.
    if (report.due && report.due->dueOn) {
        rows.emplace_back(ToveraLanguage::tr(QStringLiteral("Due by"), QStringLiteral("مستحقة في")), text(*report.due->dueOn));
    }
    return rows;
}

}  // namespace tovera::accounting
