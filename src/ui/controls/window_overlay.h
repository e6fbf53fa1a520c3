#pragma once

class QWidget;

namespace tovera {

// The app's panels, drawer and sheets cover the window from inside it rather
// than as modal windows. Marking them lets input that must be silent under a
// dialog (the scanner) be silent under them too.
void markWindowOverlay(QWidget& overlay);

// Whether a marked overlay is shown in `widget`'s window, other than one that holds `widget`.
bool windowOverlayOver(const QWidget& widget);

}  // namespace tovera
