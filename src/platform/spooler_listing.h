#pragma once

#include <QByteArray>

#include <vector>

#include "platform/printer_transport.h"

namespace tovera {

// The spooler's queues in `lpstat -v` output, one "device for <queue>: <uri>"
// a line; queues that print into files are left out, as is every other line.
std::vector<FoundPrinter> spoolerQueues(const QByteArray& listing);

}  // namespace tovera
