/*
 * Lays an accounting summary out as a single widget and prints that, or another layout, on the
 * device's receipt printer. The slip travels inside a layout callback that takes the width in
 * dots, so its sizes follow the paper and not the caller. The printer object is looked up first,
 * and its absence ends the job before the layout is handed on.
 */
#include "features/printing/report_slip.h"

#include <vector>

#include "features/accounting/common/accounting_device.h"
#include "features/printing/receipt_printer.h"
#include "features/printing/slip_scaffold.h"

namespace tovera {

QWidget* reportSlip(const PrintedSlip& slip, double width) {
    const bool wide = width >= 576;
    const double body = wide ? 18 : 15;
    const int margin = wide ? 20 : 12;
    const SlipScaffold paper(slip.arabic, width, wide ? 26 : 20, body, 1.3);
    std::vector<QWidget*> parts{paper.centered(slip.title, paper.titleSize(), true),
                                paper.centered(slip.subtitle, body * 0.85), paper.rule()};
    for (const auto& [label, value] : slip.rows) parts.push_back(paper.row(label, value, {.gap = true, .vertical = 2}));
    parts.push_back(paper.rule());
    parts.push_back(paper.centered(slip.footer, body * 0.85));
    return paper.page(parts, QMargins(margin, margin, margin, margin), QStringLiteral("report-slip"));
}

QCoro::Task<std::optional<bool>> printReportSlip(DeviceReceiptPrinter& printer, PrintedSlip slip) {
    QCoro::Task<std::optional<bool>> printing = printOnThisDevice(printer, [slip](double width) { return reportSlip(slip, width); });
    co_return co_await std::move(printing);
}

// The lookup works on the caller's printer object across the wait, so that object must outlive the
// task; the layout is held by value and needs no such care.
QCoro::Task<std::optional<bool>> printOnThisDevice(DeviceReceiptPrinter& printer, std::function<QWidget*(double width)> layout) {
    QCoro::Task<ReceiptPrinter*> finding = printer.forThisDevice();
    ReceiptPrinter* receipts = co_await std::move(finding);
    if (receipts == nullptr) co_return std::nullopt;
    QCoro::Task<bool> printing = receipts->printWidget(std::move(layout));
    co_return co_await std::move(printing);
}

}  // namespace tovera
