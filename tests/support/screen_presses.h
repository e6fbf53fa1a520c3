#pragma once

#include <gtest/gtest.h>

class QWidget;

namespace tovera::test {

// Every mouse press a screen test makes is watched. Before it, the places of
// the visible controls of the window pressed are taken; after it, each time
// the window is looked at again in the size, language and theme of the press
// (pressed again, settled, resized or saved as an image), the point pressed
// must still lie on the control pressed if that still shows and can be
// pressed again (one its press turned off has started its step), and no other
// control may have come under it: none moved there, and none newly shown in a
// part of the page that already showed, unless it took the place of the
// control pressed or, the control pressed gone, closed up over its room from
// below. A page, panel or dialog that opens brings its own controls. A key or
// wheel turn, a press in another window or one the watch does not take up
// lets the press go unjudged: the person has moved on from it. Presses
// made without a point (QAbstractButton::click) or where the control does not
// show (scrolled out of sight, not yet laid out) are not watched.
//
// The check of the window's last press now; fails naming what moved.
[[nodiscard]] ::testing::AssertionResult placesKeptUnderPress(QWidget& window);

// The same as a failure of the running test, once per press; the harness
// calls it wherever it looks at a window.
void expectPlacesKeptUnderPress(QWidget& window);

}  // namespace tovera::test
