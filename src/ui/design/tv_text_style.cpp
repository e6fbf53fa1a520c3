/*
 * Looks up font and colour at each call, so a style follows theme changes.
 */
#include "ui/design/tv_text_style.h"

#include "ui/design/tovera_theme.h"

namespace tovera {

QFont TvTextStyle::font() const { return ToveraDesign::font(size, weight); }

QColor TvTextStyle::resolvedColor() const { return color.resolve(); }

}  // namespace tovera
