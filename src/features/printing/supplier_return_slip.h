#pragma once

#include <QString>

class QWidget;

namespace tovera {

class SupplierReturnRecord;
struct ReceiptHeader;

// The slip of one recorded supplier return: its lines with their totals,
// the total cost and the notes.
QWidget* supplierReturnSlip(const SupplierReturnRecord& record, bool arabic, const ReceiptHeader& header,
                            const QString& when, double width);

}  // namespace tovera
