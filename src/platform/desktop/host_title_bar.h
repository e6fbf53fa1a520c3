#pragma once

class QByteArray;
class QWidget;

namespace tovera {

// Gives a top-level window's title bar the desktop's light or dark look. On
// Windows the fact is the "AppsUseLightTheme" value (0 is dark); elsewhere it is
// the desktop's colour scheme as Qt's platform theme reports it, handed to an
// X11 window manager as its theme-variant hint. When the fact cannot be read,
// or the window system takes no such hint, the title bar stays as it is.
void applyTitleBarTheme(QWidget& window);

// Whether a native event tells that the desktop's colours changed (Windows'
// colourisation change); elsewhere Qt's ThemeChange event carries it.
bool isDesktopColourChange(const QByteArray& eventType, void* message);

}  // namespace tovera
