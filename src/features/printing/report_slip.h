#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QWidget;

namespace tovera {

class DeviceReceiptPrinter;
struct PrintedSlip;

// The summary slip of an accounting report ("report-slip"), `width` dots
// wide: from 576 dots a title of 26, rows of 18 and margins of 20, below it
// 20, 15 and 12.
QWidget* reportSlip(const PrintedSlip& slip, double width);

// Prints the slip on this device's receipt printer: none when the device
// has none, false while no printer is chosen, true once sent; printer
// failures reach the caller.
QCoro::Task<std::optional<bool>> printReportSlip(DeviceReceiptPrinter& printer, PrintedSlip slip);
// The same for any layout made for the printer's width in dots.
QCoro::Task<std::optional<bool>> printOnThisDevice(DeviceReceiptPrinter& printer, std::function<QWidget*(double width)> layout);

}  // namespace tovera
