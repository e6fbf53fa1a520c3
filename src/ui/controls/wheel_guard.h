#pragma once

class QApplication;

namespace tovera {

// One behaviour of every form: a closed box (a drop-down, a number, date or
// time field) changes on the wheel only while it has the focus, clicked or
// tabbed into. Otherwise the turn goes on to the page around it, which
// scrolls, so a value never changes unseen under a passing pointer; and the
// wheel gives such a box no focus, or every turn over it would take it.
// The look installs it on the application, once, for every window.
void installWheelGuard(QApplication& application);

}  // namespace tovera
