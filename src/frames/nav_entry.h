#pragma once

#include <QString>

namespace tovera {

// One navigation entry of a workspace frame. `key` is also the element key of
// its control; `label` is already in the current language; `count` shows as
// a badge when above 0.
struct NavEntry {
    QString key;
    QString label;
    QString route;
    bool selected = false;
    bool enabled = true;
    int count = 0;
};

// An entry that stays in the phone bottom bar, with its short label.
struct PhoneNavItem {
    QString key;
    QString shortLabel;
};

}  // namespace tovera
