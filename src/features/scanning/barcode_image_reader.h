#pragma once

#include <vector>

#include "features/scanning/camera_reads.h"

class QImage;

namespace tovera {

// Every QR Code, Data Matrix, EAN-13, UPC-A and Code 128 symbol ZXing finds in
// one picture, in the order it reports them, with the raw text it decodes.
std::vector<CameraRead> readBarcodes(const QImage& picture);

}  // namespace tovera
