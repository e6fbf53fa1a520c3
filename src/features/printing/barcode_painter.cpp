/*
 * Paints a Code 128 symbol as filled black rectangles, turning the module widths from
 * code128Modules into whole dots.
 */
#include "features/printing/barcode_painter.h"

#include <QPainter>

#include <cmath>
#include <numeric>

#include "features/printing/code128.h"

namespace tovera {
namespace {

constexpr int kQuietModules = 20;

}  // namespace

void BarcodePainter::paint(QPainter& painter, const QSizeF& size) const {
    const std::vector<int> elements = code128Modules(code_);
    const int modules = std::accumulate(elements.begin(), elements.end(), 0);
    // Ten digits give 90 modules; in a box 576 dots wide, 576 / 110 rounds down to 5, so the bars
    // take 450 dots and start at 63.
    const int moduleWidth = static_cast<int>(std::floor(size.width() / (modules + kQuietModules)));
    if (moduleWidth < 1) return;
    qreal x = (size.width() - modules * moduleWidth) / 2;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const qreal width = elements[i] * moduleWidth;
        if (i % 2 == 0) painter.fillRect(QRectF(x, 0, width, size.height()), Qt::black);
        x += width;
    }
}

}  // namespace tovera
