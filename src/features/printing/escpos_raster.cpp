/*
 * Turns a gray picture, one byte per dot, into a printer job: reset, picture bands, feed and cut.
 * Each band is packed to one bit per dot and carries its own size header.
 */
#include "features/printing/escpos_raster.h"

#include <algorithm>

#include "protocol/core/failures.h"

namespace tovera {
namespace {

constexpr int kBandRows = 256;
constexpr unsigned char kBlackBelow = 160;

void appendBytes(QByteArray& stream, std::initializer_list<int> bytes) {
    for (const int byte : bytes) stream.append(static_cast<char>(byte));
}

}  // namespace

QByteArray escposRaster(const QByteArray& gray, int width, int height) {
    if (width <= 0 || height <= 0 || gray.size() != static_cast<qsizetype>(width) * height) {
        throw ArgumentError("The picture does not match its size");
    }
    // Rounds up to whole bytes: a width of 9 takes 2 bytes, and the 7 spare bits stay white.
    const int rowBytes = (width + 7) / 8;
    QByteArray stream;
    stream.reserve(2 + (height / kBandRows + 1) * 8 + static_cast<qsizetype>(rowBytes) * height + 7);
    appendBytes(stream, {27, 64});
    const auto* pixels = reinterpret_cast<const unsigned char*>(gray.constData());
    for (int top = 0; top < height; top += kBandRows) {
        const int rows = std::min(kBandRows, height - top);
        // Sizes go low byte first, so 256 rows are sent as 0, 1. A height of 600 makes bands of
        // 256, 256 and 88 rows.
        appendBytes(stream, {29, 118, 48, 0, rowBytes & 255, rowBytes >> 8, rows & 255, rows >> 8});
        QByteArray band(static_cast<qsizetype>(rowBytes) * rows, '\0');
        for (int j = 0; j < rows; ++j) {
            const unsigned char* row = pixels + static_cast<qsizetype>(top + j) * width;
            char* out = band.data() + static_cast<qsizetype>(j) * rowBytes;
            for (int k = 0; k < width; ++k) {
                // The leftmost dot is the highest bit: dot 10 sets 32 in byte 1.
                if (row[k] < kBlackBelow) out[k >> 3] = static_cast<char>(out[k >> 3] | (128 >> (k & 7)));
            }
        }
        stream.append(band);
    }
    appendBytes(stream, {27, 100, 4});
    appendBytes(stream, {29, 86, 66, 0});
    return stream;
}

}  // namespace tovera
