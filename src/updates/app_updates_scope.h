#pragma once

class QWidget;

namespace tovera {

class AppUpdates;

// Places one AppUpdates above a tree of views, so the views inside find it
// without being handed it. Finding is a plain lookup; a view that shows the
// engine listens to its changed() itself.
class AppUpdatesScope {
public:
    // Publishes `updates` to `root` and everything under it; nullptr removes it.
    static void place(QWidget* root, AppUpdates* updates);
    // The engine of the nearest scope at or above `context`, or nullptr.
    static AppUpdates* find(const QWidget* context);
};

}  // namespace tovera
