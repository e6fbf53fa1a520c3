#pragma once

#include "ui/design/tv_button.h"
#include "ui/design/tv_tone.h"

namespace tovera {

// The small text button of pagers and row actions: a 14 px label of weight
// 600 in the tone's strong colour, at least 48 wide and 40 high.
TvButtonStyle smallTextStyle(TvTone tone = TvTone::info);

}  // namespace tovera
