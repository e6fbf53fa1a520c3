#pragma once

#include <vector>

#include "features/scanning/camera_reads.h"

class QImage;

namespace tovera {

// The first QR Code, Data Matrix, EAN-13, UPC-A or Code 128 symbol ZXing finds
// in one picture (2D codes are looked for first), with the raw text it decodes;
// none when it finds none.
std::vector<CameraRead> readBarcodes(const QImage& picture);

}  // namespace tovera
