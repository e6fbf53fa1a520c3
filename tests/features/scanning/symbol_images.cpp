/*
 * Draws barcodes with ZXing's writer and sets them into a grey frame, so that scanning tests have
 * pictures to read without a camera.
 */
#include "features/scanning/symbol_images.h"

#include <QPainter>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

namespace tovera::test {

QImage writtenSymbol(ZXing::BarcodeFormat format, const QString& text, int width, int height) {
    const ZXing::BitMatrix matrix = ZXing::MultiFormatWriter(format).setMargin(10).encode(text.toStdWString(), width, height);
    QImage image(matrix.width(), matrix.height(), QImage::Format_Grayscale8);
    for (int y = 0; y < matrix.height(); ++y) {
        for (int x = 0; x < matrix.width(); ++x) image.setPixel(x, y, matrix.get(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    }
    return image;
}

QImage inFrame(const QImage& symbol) {
    QImage frame(symbol.width() + 200, symbol.height() + 160, QImage::Format_RGB32);
    frame.fill(QColor(128, 128, 128));
    QPainter painter(&frame);
    // The white card reaches 20 px past the symbol on each side, so the symbol's edge does not
    // touch the grey.
    painter.fillRect(QRect(80, 60, symbol.width() + 40, symbol.height() + 40), Qt::white);
    painter.drawImage(100, 80, symbol);
    return frame;
}

}  // namespace tovera::test
