/*
 * Shows the withholding tax report, drawing a table with a total row and making slip rows from the
 * same parsed record. The period and the chosen supplier are the state behind the query, and the
 * period also names the file. Parsing feeds the supplier list, so the picker grows with the
 * answers, and newcomers refresh the filters on a later turn of the event loop. The constructor
 * hands the parse, draw and slip steps to the base class as functions.
 */
#include "features/accounting/reports/withholding_screen.h"

#include <QPointer>
#include <QTimer>

#include "features/accounting/common/form_parts.h"
#include "features/accounting/reports/report_parts.h"
#include "features/accounting/reports/tax_parts.h"
#include "protocol/accounting/operational_reports.h"
#include "ui/display_formats.h"
#include "ui/tovera_language.h"

namespace tovera::accounting {

namespace {

// An ordinary row lists the payments behind it with the comma of the language: P1 and P2 give
// "Payments P1, P2". A reversal names one payment and its two dates instead, because the payment
// itself stays in its own quarter.
QString rowNote(const WithholdingRow& row) {
    if (!row.isReversal) {
        QStringList payments;
        for (const std::string& payment : row.payments) payments << text(payment);
        return ToveraLanguage::tr(QStringLiteral("Payments ") + payments.join(QStringLiteral(", ")),
                                  QStringLiteral("الدفعات ") + payments.join(QStringLiteral("، ")));
    }
    const bool arabic = ToveraLanguage::isArabic();
    const auto day = [arabic](const std::optional<std::string>& iso) { return formatBusinessDate(text(iso.value_or("")), arabic); };
    // One arg call fills all three places in a single pass, so a percent sign inside a payment
    // number is not taken for a place.
    return ToveraLanguage::tr(
               QStringLiteral("Payment %1 of %2 reversed on %3: a minus row here; its own quarter keeps it"),
               QStringLiteral("الدفعة %1 بتاريخ %2 عُكست في %3: سطر بالسالب هنا؛ ربعها الأصلي يحتفظ بها"))
        .arg(text(row.paymentNumber.value_or("")), day(row.paymentDate), day(row.reversedOn));
}

QString dueByWords() { return ToveraLanguage::tr(QStringLiteral("Due by"), QStringLiteral("مستحق في")); }

}  // namespace

WithholdingScreen::WithholdingScreen(const AccountingScope& scope, AccountingLinks links, QWidget* parent)
    : RecordReport(scope, std::move(links), parent) {
    // Set before start, because filters reads the period for the query and the file name.
    period_ = ReportPeriod::quarter(today_);
    // Passes its own functions to the FilteredReport start, since parsing here has to feed the
    // supplier list too. The std::any carries a WithholdingReport between them, and both casts
    // must name that type or they throw.
    FilteredReport::start({.reportKey = QStringLiteral("withholding"),
                           .title = ToveraLanguage::tr(QStringLiteral("Withholding tax"), QStringLiteral("الخصم تحت حساب الضريبة"))},
                          [this](const Json& answer) {
                              WithholdingReport report = WithholdingReport::fromJson(answer);
                              // Must come before the move, which takes the rows out of the report.
                              learnSuppliers(report);
                              return std::any(std::move(report));
                          },
                          [this](const std::any& value) { return content(std::any_cast<const WithholdingReport&>(value)); },
                          [this](const std::any& value) { return slip(std::any_cast<const WithholdingReport&>(value)); });
}

// Adds suppliers not yet known, compared by identifier, and keeps the name first seen. With A and
// B known, rows for A, C and C add C once.
void WithholdingScreen::learnSuppliers(const WithholdingReport& report) {
    const std::size_t before = suppliers_.size();
    for (const WithholdingRow& row : report.rows) {
        if (std::ranges::find(suppliers_, row.supplierId, &std::pair<std::string, std::string>::first) == suppliers_.end()) {
            suppliers_.emplace_back(row.supplierId, row.supplierName);
        }
    }
    // Nothing is removed from the list, so an equal size means no newcomers. This also ends the
    // cycle: a later answer with the same suppliers schedules nothing more.
    if (suppliers_.size() == before) return;
    // Once the answer is drawn, so that the picker lists the newcomers.
    QTimer::singleShot(0, this, [this] { refilter(); });
}

ReportFilters WithholdingScreen::filters() {
    // The empty choice comes first and stands for all suppliers; the same empty optional then goes
    // into the query as supplierId.
    PickField<std::optional<std::string>>::Choices choices{
        {std::nullopt, ToveraLanguage::tr(QStringLiteral("All suppliers"), QStringLiteral("كل الموردين"))}};
    for (const auto& [id, name] : suppliers_) choices.emplace_back(id, text(name));
    auto* supplier = new PickField<std::optional<std::string>>(
        supplierId_, std::move(choices),
        [this](const std::optional<std::string>& id) {
            supplierId_ = id;
            refilter();
        },
        QStringLiteral("report-supplier"));
    return {.pickers = {periodPicker(), sized(supplier, 220)},
            .query = cleanQuery({{"from", period_.from.toStdString()}, {"to", period_.to.toStdString()}, {"supplierId", supplierId_}}),
            .subtitle = ToveraLanguage::tr(
                QStringLiteral("Kept from supplier payments and owed to the tax authority · for the quarterly form · whole pharmacy"),
                QStringLiteral("المخصوم من مدفوعات الموردين والمستحق لمصلحة الضرائب · للنموذج الربع سنوي · الصيدلية كلها")),
            .fileName = reportFileName(QStringLiteral("Withholding"), period_.from, period_.to)};
}

QWidget* WithholdingScreen::content(const WithholdingReport& report) {
    std::vector<RRow> rows;
    for (std::size_t at = 0; at < report.rows.size(); ++at) {
        const WithholdingRow& row = report.rows[at];
        // The key counts positions, since a supplier can have several rows and its identifier
        // would repeat.
        rows.push_back({.cells = {text(row.supplierName), row.taxNumber ? text(*row.taxNumber) : QStringLiteral("—"),
                                  withholdingTypeWords(row.withholdingType, row.rates), cash(row.paid), cash(row.withheld)},
                        .key = QStringLiteral("wh-row-%1").arg(at),
                        .note = rowNote(row)});
    }
    const std::optional<QString> quarter = quarterName(period_.from, period_.to);
    // The two empty cells stand under tax number and type and keep the sums in the Paid and
    // Withheld columns. The sums come from the report and are not added up here.
    rows.push_back({.cells = {quarter ? ToveraLanguage::tr(QStringLiteral("Total "), QStringLiteral("إجمالي ")) + *quarter
                                      : ToveraLanguage::tr(QStringLiteral("Total"), QStringLiteral("الإجمالي")),
                              QString(), QString(), cash(report.paid), cash(report.withheld)},
                    .key = QStringLiteral("wh-total"),
                    .total = true,
                    .note = dueWords(report.due)});
    std::vector<QString> notes{ToveraLanguage::tr(
        QStringLiteral("Paid = the amount before VAT the withholding was worked out on, at the rate in your withholding settings "
                       "when each payment was made."),
        QStringLiteral("المدفوع = المبلغ قبل الضريبة الذي حُسب عليه الخصم، بالنسبة المضبوطة في إعدادات الخصم وقت كل دفعة."))};
    if (!ToveraLanguage::isArabic()) notes.push_back(text(report.basis));
    auto* table = new ReportTable({.columns = {{ToveraLanguage::tr(QStringLiteral("Supplier"), QStringLiteral("المورد")), 300},
                                               {ToveraLanguage::tr(QStringLiteral("Tax number"), QStringLiteral("الرقم الضريبي")), 160},
                                               {ToveraLanguage::tr(QStringLiteral("Type"), QStringLiteral("النوع")), 140},
                                               {ToveraLanguage::tr(QStringLiteral("Paid"), QStringLiteral("المدفوع")), 160, true},
                                               {ToveraLanguage::tr(QStringLiteral("Withheld"), QStringLiteral("المخصوم")), 160, true}},
                                   .rows = std::move(rows),
                                   .notes = std::move(notes)});
    table->setObjectName(QStringLiteral("wh-table"));
    // Tests whether a difference was sent, not its amount: a difference of zero still brings the
    // books check, and none leaves the table alone.
    if (!report.ledgerDifference) return table;
    return reportColumn(
        {table, booksCheck(scope_, text(*report.ledgerDifference),
                           basisWords(report.ledgerBasis.value_or(""),
                                      QStringLiteral("دائن − مدين على 2120 (ضريبة الخصم المستحقة) في قيود مدفوعات الموردين وعكسها في "
                                                     "هذه التواريخ، مقابل إجمالي المخصوم")))});
}

// Gives one line per table row, so a supplier with two withholding types is listed twice, then the
// report's total, and the due date when there is one.
ReportBody::SlipRows WithholdingScreen::slip(const WithholdingReport& report) const {
    ReportBody::SlipRows rows;
    for (const WithholdingRow& row : report.rows) rows.emplace_back(text(row.supplierName), cash(row.withheld));
    rows.emplace_back(ToveraLanguage::tr(QStringLiteral("Total withheld"), QStringLiteral("إجمالي المخصوم")), cash(report.withheld));
    if (report.due.dueOn) rows.emplace_back(dueByWords(), text(*report.due.dueOn));
    return rows;
}

}  // namespace tovera::accounting
