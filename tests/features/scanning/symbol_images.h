#pragma once

#include <QImage>
#include <QString>

#include <ZXing/BarcodeFormat.h>

namespace tovera::test {

// A symbol drawn by ZXing's writer, black on white with a quiet zone.
QImage writtenSymbol(ZXing::BarcodeFormat format, const QString& text, int width, int height);

// Draws the picture in the middle of a larger grey camera-like frame.
QImage inFrame(const QImage& symbol);

}  // namespace tovera::test
