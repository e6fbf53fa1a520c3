#pragma once

#include <QCoreApplication>
#include <QEvent>

namespace tovera::test {

// A page that rendered what it read while its window was resized has its
// layouts still to run; each one laid out can ask its parent's for the next
// pass, so pass as many times as layouts nest.
inline void layOutPending() {
    for (int depth = 0; depth < 32; ++depth) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

}  // namespace tovera::test
