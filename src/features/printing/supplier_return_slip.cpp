/*
 * Turns one recorded supplier return into a slip widget, from the pharmacy heading through the
 * returned lines to the total and the notes. Parts are gathered top to bottom in a vector and
 * become a page at the end, so the order of the pushes is the order on paper. Amounts are
 * formatted from the record's own text; nothing is added up here, and the total cost is the
 * record's value, not a sum of the lines.
 */
#include "features/printing/supplier_return_slip.h"

#include "features/printing/receipt_document.h"
#include "features/printing/slip_scaffold.h"
#include "protocol/returns/supplier_return.h"
#include "ui/display_formats.h"

namespace tovera {
namespace {

QString text(const std::string& value) { return QString::fromStdString(value); }

}  // namespace

QWidget* supplierReturnSlip(const SupplierReturnRecord& record, bool arabic, const ReceiptHeader& header,
                            const QString& when, double width) {
    const bool wide = width >= 576;
    const SlipScaffold slip(arabic, width, wide ? 28 : 22, wide ? 22 : 18, 1.25);
    const double t = slip.titleSize();
    const double b = slip.bodySize();
    std::vector<QWidget*> parts;
    parts.push_back(slip.centered(header.pharmacyName, t, true));
    if (const auto branch = header.printedBranch()) parts.push_back(slip.centered(*branch, b));
    parts.push_back(slip.centered(slip.t(QStringLiteral("Supplier return"), QStringLiteral("مرتجع مورد")), t, true));
    parts.push_back(slip.centered(text(record.number()), b, true));
    parts.push_back(slip.centered(when, b));
    parts.push_back(slip.rule());
    // The value is left empty because the supplier's name follows on a line of its own, where it
    // has the full width.
    parts.push_back(slip.row(slip.t(QStringLiteral("Supplier"), QStringLiteral("المورد")), QString(), {.bold = true}));
    parts.push_back(slip.line(text(record.supplierName()), b, true));
    parts.push_back(slip.rule());
    for (const SupplierReturnRecordLine& line : record.lines()) {
        // Optional parts join the label with a dot between them: a shown quantity of 3, unit Box,
        // product Syrup, batch B7 from quarantine gives "3 × Box Syrup · B7 · (quarantine)", and
        // without the last two just "3 × Box Syrup".
        QStringList label{displayDecimal(text(line.quantity()), 0) + QStringLiteral(" × ") + text(line.unitName()) + u' ' +
                          text(line.productName())};
        if (line.batchNumber()) label << text(*line.batchNumber());
        if (line.fromQuarantine()) label << slip.t(QStringLiteral("(quarantine)"), QStringLiteral("(الحجر)"));
        parts.push_back(slip.row(label.join(QStringLiteral(" · ")), displayDecimal(text(line.total().toWire()))));
    }
    parts.push_back(slip.rule());
    parts.push_back(slip.row(slip.t(QStringLiteral("Total cost"), QStringLiteral("إجمالي التكلفة")),
                             displayDecimal(text(record.totalCost().toWire())), {.bold = true}));
    // Trimming comes before the test, so notes made of spaces alone are left out like absent ones,
    // together with the gap above them.
    if (const QString notes = text(record.notes().value_or("")).trimmed(); !notes.isEmpty()) {
        parts.push_back(SlipScaffold::space(6));
        parts.push_back(slip.line(slip.t(QStringLiteral("Notes"), QStringLiteral("ملاحظات")) + QStringLiteral(": ") + notes, b));
    }
    return slip.page(parts, QMargins(10, 10, 10, 10));
}

}  // namespace tovera
