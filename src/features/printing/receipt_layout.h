#pragma once

class QWidget;

namespace tovera {

class ReceiptDocument;

// The printed page of one sale receipt, `width` dots wide: laid out for 384
// dots (58 mm paper) with every length and font size scaled by width / 384.
QWidget* receiptWidget(const ReceiptDocument& document, bool arabic, double width);

}  // namespace tovera
