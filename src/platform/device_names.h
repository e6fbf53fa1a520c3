#pragma once

#include <QString>

namespace tovera {

// A name a device or the system gave (a USB product, a serial port's
// description, a spooler queue) as it can be shown: without control or
// direction-control characters, which would end the line or turn the text
// around on screen, and without white space at its ends; empty when nothing is left.
QString shownDeviceName(const QString& name);

}  // namespace tovera
