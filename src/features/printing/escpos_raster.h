#pragma once

#include <QByteArray>

namespace tovera {

// The ESC/POS byte stream of one printed page: ESC @, the picture in GS v 0
// bands of at most 256 rows (a dot is black below gray 160), ESC d 4 and
// GS V 66 0. Refuses a size that does not match the bytes with ArgumentError
// "The picture does not match its size".
QByteArray escposRaster(const QByteArray& gray, int width, int height);

}  // namespace tovera
