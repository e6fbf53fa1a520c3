#pragma once

#include <QMargins>
#include <Qt>

namespace tovera {

// Spacing around content named by the writing direction: in Arabic the start
// is the right edge. Qt's layout margins are physical, so a control turns
// these into margins again whenever its direction changes.
struct EdgeInsets {
    int start = 0;
    int top = 0;
    int end = 0;
    int bottom = 0;

    static EdgeInsets all(int value) { return {value, value, value, value}; }

    QMargins margins(Qt::LayoutDirection direction) const;

    friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

}  // namespace tovera
