#pragma once

class QVariantAnimation;
class QWidget;

namespace tovera {

// An endless phase running from 0 to 1 every `periodMs`, repainting `widget`
// at each step; owned by `widget`, which starts and stops it.
QVariantAnimation* repaintingPhase(QWidget* widget, int periodMs);

}  // namespace tovera
