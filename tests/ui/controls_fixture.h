#pragma once

#include <QCoreApplication>
#include <QImage>
#include <QWidget>

#include "ui/design/text_view.h"
#include "support/screen_images.h"
#include "ui/look_fixture.h"

namespace tovera::test {

// Shows a widget at a size and lets its layouts settle. The width asked
// for is kept, so that an image of a widget too wide for it fails.
inline void showAt(QWidget& widget, int width, int height) {
    widget.setProperty(kImageWidthProperty, width);
    widget.resize(width, height);
    widget.show();
    QCoreApplication::processEvents();
}

// Runs what was queued for after the current event (tap actions, deferred deletions).
inline void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A text in the default style, which containers may restyle.
inline TextView* plainText(const QString& text) { return new TextView(text, {}); }

inline QRgb pixelAt(QWidget& widget, QPoint point) { return widget.grab().toImage().pixel(point); }

}  // namespace tovera::test
