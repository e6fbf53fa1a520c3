#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace tovera {

class ClosingShift;
class ReportAmount;
struct ReceiptHeader;

// The slip of a closed shift: each payment method's net with what it was
// made of, supplier cash, management payouts, the counted cash against the
// expected, the total and two signature lines.
QWidget* closingShiftSlip(const ClosingShift& shift, bool arabic, const std::optional<ReportAmount>& counted,
                          const ReceiptHeader& header, const QString& printedAt, double width);

// "HH:mm…" on the 12-hour clock: "1:45 PM", Arabic "1:45 م".
QString slipTime(const QString& text, bool arabic);

}  // namespace tovera
