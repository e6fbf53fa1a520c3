#pragma once

#include "ui/design/tovera_colors.h"

namespace tovera {

// A meaning, never a colour: a state is fine, needs attention, failed,
// informs, or stands out. Controls turn it into colours through toneColors.
enum class TvTone { neutral, ok, warn, error, info, accent };

struct TvToneColors {
    QColor background;
    QColor foreground;
};

struct TvToneRoles {
    ToveraColorRole background;
    ToveraColorRole foreground;
};

TvToneRoles toneRoles(TvTone tone);
TvToneColors toneColors(TvTone tone, const ToveraColors& colours);
// From the palette in force.
TvToneColors toneColors(TvTone tone);

}  // namespace tovera
