#pragma once

#include <QByteArray>

#include <vector>

#include "platform/printer_transport.h"

namespace tovera {

// The spooler's queues in `lpstat -v` output, one "device for <queue>: <uri>"
// a line; queues that print into files are left out, as is every other line
// and a name the spooler would never give a queue (a space, a path, a control character).
std::vector<FoundPrinter> spoolerQueues(const QByteArray& listing);

}  // namespace tovera
