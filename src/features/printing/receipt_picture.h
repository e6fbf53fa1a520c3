#pragma once

#include <QByteArray>

namespace tovera {

// A printed page as one gray byte a pixel, rows top to bottom, each row left
// to right; 0 is black, 255 white. `gray` holds width × height bytes.
struct ReceiptPicture {
    QByteArray gray;
    int width = 0;
    int height = 0;
};

}  // namespace tovera
