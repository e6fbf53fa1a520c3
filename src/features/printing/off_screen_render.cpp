/*
 * Turns a printable widget tree into one gray byte per pixel without a window. Both render
 * coroutines hand a builder to drawNow, which measures, resizes, lays out and paints the page,
 * then passes the image to grayPicture. Neither awaits anything, so their by-value arguments
 * outlive the drawing.
 */
#include "features/printing/off_screen_render.h"

#include <QLayout>
#include <QWidget>

#include <algorithm>
#include <memory>

#include "features/printing/receipt_document.h"
#include "features/printing/receipt_layout.h"
#include "protocol/core/failures.h"

namespace tovera {
namespace {

constexpr int kTallestPage = 100000;

// Lays the page out now, parents before children, as a shown window would.
void layOutNow(QWidget& page) {
    if (page.layout()) page.layout()->activate();
    for (QWidget* child : page.findChildren<QWidget*>()) {
        if (child->layout()) child->layout()->activate();
    }
}

// Size is settled before layout, and layout before painting, because a hidden widget doesn't
// activate its layouts by itself. A page of zero width or height gives a null image and so throws.
ReceiptPicture drawNow(const PrintableBuilder& builder, int dots) {
    const std::unique_ptr<QWidget> page(builder(static_cast<double>(dots)));
    page->ensurePolished();
    const int width = std::clamp(std::min(page->maximumWidth(), dots), 0, dots);
    const int natural = page->hasHeightForWidth() ? page->heightForWidth(width) : page->sizeHint().height();
    const int height = std::clamp(natural, 0, kTallestPage);
    page->resize(width, height);
    layOutNow(*page);
    QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull()) throw StateError("The page could not be drawn");
    image.setDevicePixelRatio(1.0);
    image.fill(Qt::transparent);
    // DrawChildren leaves out the window background, so pixels no widget paints stay transparent.
    page->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return grayPicture(image);
}

}  // namespace

ReceiptPicture grayPicture(const QImage& image) {
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    ReceiptPicture picture{QByteArray(static_cast<qsizetype>(rgba.width()) * rgba.height(), '\0'), rgba.width(),
                           rgba.height()};
    char* out = picture.gray.data();
    for (int y = 0; y < rgba.height(); ++y) {
        const uchar* pixel = rgba.constScanLine(y);
        for (int x = 0; x < rgba.width(); ++x, pixel += 4) {
            const int luminance = (299 * pixel[0] + 587 * pixel[1] + 114 * pixel[2]) / 1000;
            // Opaque black gives darkness 255 and byte 0; black at alpha 128 gives 128 and byte
            // 127; a transparent pixel gives 0 and byte 255.
            const int darkness = (255 - luminance) * pixel[3] / 255;
            *out++ = static_cast<char>(255 - darkness);
        }
    }
    return picture;
}

QCoro::Task<ReceiptPicture> renderPrintable(PrintableBuilder builder, int dots) { co_return drawNow(builder, dots); }

QCoro::Task<ReceiptPicture> renderReceipt(ReceiptDocument document, bool arabic, int dots) {
    co_return drawNow([&document, arabic](double width) { return receiptWidget(document, arabic, width); }, dots);
}

}  // namespace tovera
