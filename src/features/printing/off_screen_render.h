#pragma once

#include <QImage>

#include <functional>

#include <QCoro/QCoroTask>

#include "features/printing/receipt_picture.h"

class QWidget;

namespace tovera {

class ReceiptDocument;

// Builds a printable page for a width in dots; the caller owns the page.
using PrintableBuilder = std::function<QWidget*(double width)>;

// The page `builder` makes for `dots`, laid out off screen at that width and
// at its own height (at most 100000 rows) and read back as gray. The page is
// never shown and is gone when this returns; a failure of building or
// drawing reaches the caller.
QCoro::Task<ReceiptPicture> renderPrintable(PrintableBuilder builder, int dots);

// renderPrintable of the receipt page of the document.
QCoro::Task<ReceiptPicture> renderReceipt(ReceiptDocument document, bool arabic, int dots);

// One gray byte a pixel of a premultiplied RGBA image: the luminance
// darkened by the pixel's coverage, so transparency reads as white paper.
ReceiptPicture grayPicture(const QImage& image);

}  // namespace tovera
