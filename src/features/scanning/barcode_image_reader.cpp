#include "features/scanning/barcode_image_reader.h"

#include <QImage>

#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

namespace tovera {
namespace {

CameraSymbology symbologyOf(ZXing::BarcodeFormat format) {
    switch (format) {
        case ZXing::BarcodeFormat::QRCode: return CameraSymbology::qrCode;
        case ZXing::BarcodeFormat::DataMatrix: return CameraSymbology::dataMatrix;
        case ZXing::BarcodeFormat::EAN13: return CameraSymbology::ean13;
        case ZXing::BarcodeFormat::UPCA: return CameraSymbology::upcA;
        case ZXing::BarcodeFormat::Code128: return CameraSymbology::code128;
        default: return CameraSymbology::other;
    }
}

}  // namespace

std::vector<CameraRead> readBarcodes(const QImage& picture) {
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                static_cast<int>(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode | ZXing::BarcodeFormat::DataMatrix | ZXing::BarcodeFormat::EAN13 |
                     ZXing::BarcodeFormat::UPCA | ZXing::BarcodeFormat::Code128);
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    // The library asserts when it compares a second linear symbol with one
    // already found (two like boxes side by side, a code seen both ways up), and
    // the assertion aborts the program; with one symbol a frame it never compares.
    hints.setMaxNumberOfSymbols(1);
    std::vector<CameraRead> reads;
    for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
        reads.push_back({symbologyOf(result.format()), result.text()});
    }
    return reads;
}

}  // namespace tovera
