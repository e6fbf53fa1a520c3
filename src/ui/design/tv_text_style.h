#pragma once

#include <QFont>

#include "ui/design/tovera_colors.h"

namespace tovera {

// A text style in the design's terms: a size in logical pixels before text
// enlargement, a weight and a colour role. `font()` gives the family of the
// language in force (with the other family as fallback) at the size the text
// scaler in force makes of `size`.
struct TvTextStyle {
    qreal size = 15;
    QFont::Weight weight = QFont::Normal;
    TvColor color = &ToveraColors::text;

    QFont font() const;
    QColor resolvedColor() const;

    friend bool operator==(const TvTextStyle&, const TvTextStyle&) = default;
};

}  // namespace tovera
