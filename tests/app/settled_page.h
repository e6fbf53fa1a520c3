#pragma once

#include <QCoreApplication>

#include "support/settled_window.h"

namespace tovera::test {

// What a route change or a new look replaced goes now, as the app's own loop
// would have let it; kept, every old page would follow each look change too.
inline void dropReplaced() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

}  // namespace tovera::test
