/*
 * Starts from the ghost button and overrides its colour, font, minimum size and side padding; what
 * else tvButton sets stays as it is.
 */
#include "features/accounting/journal/chart_parts.h"

namespace tovera {

TvButtonStyle smallTextStyle(TvTone tone) {
    TvButtonStyle style = tvButton(TvButtonKind::ghost);
    style.foreground = toneRoles(tone).foreground;
    style.fontSize = 14;
    style.fontWeight = QFont::DemiBold;
    style.minimumWidth = 48;
    style.minimumHeight = 40;
    style.paddingStart = 12;
    style.paddingEnd = 12;
    return style;
}

}  // namespace tovera
