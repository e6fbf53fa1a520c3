#pragma once

#include <QString>

#include "ui/controls/icon_glyph.h"

namespace tovera {

// A navigation glyph of the icon font in one of its forms.
struct NavGlyph {
    QString name;
    IconGlyph::Form form;
    friend bool operator==(const NavGlyph&, const NavGlyph&) = default;
};

// The glyph of a navigation key: rounded when selected, outlined otherwise;
// the rounded three dots for a key the table does not know.
NavGlyph navIcon(const QString& key, bool selected = false);

}  // namespace tovera
