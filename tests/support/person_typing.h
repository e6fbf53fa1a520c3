#pragma once

#include <QCoreApplication>
#include <QKeyEvent>
#include <QString>
#include <QWindow>

namespace tovera::test {

// A person's keys into `window`, delivered as the window system delivers
// them: to whatever has the keyboard when each key comes, 150 ms apart from
// `at` (in ms, moved on past the typing), so no scanner burst reads them.
// Printable ASCII only, as a test keyboard types.
inline void personTypes(QWindow& window, const QString& text, ulong& at) {
    for (const QChar c : text) {
        const int key = c.toUpper().unicode();
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, key, Qt::NoModifier, QString(c));
            event.setTimestamp(at);
            QCoreApplication::sendEvent(&window, &event);
        }
        at += 150;
        QCoreApplication::processEvents();
    }
    at += 1'000;
}

}  // namespace tovera::test
