#pragma once

#include <QCoreApplication>
#include <QKeyEvent>
#include <QString>
#include <QWindow>

namespace tovera::test {

// A barcode scanner's keys into `window`: digits 10 ms apart from `at` (in ms,
// moved on past the burst), a group separator (U+001D) as the Ctrl+] that
// scanners send for GS1's FNC1, then Enter, stamped as the window system stamps
// them. The PC scan codes: 1 to 9 are 0x02 to 0x0A, 0 is 0x0B, ] 0x1B, Enter 0x1C.
inline void wedgeScan(QWindow& window, const QString& code, ulong& at) {
    const auto press = [&](int key, quint32 scanCode, Qt::KeyboardModifiers modifiers, const QString& text) {
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, key, modifiers, scanCode, 0, 0, text);
            event.setTimestamp(at);
            QCoreApplication::sendEvent(&window, &event);
        }
        at += 10;
    };
    for (const QChar c : code) {
        if (c == QChar(0x1D)) {
            press(Qt::Key_BracketRight, 0x1B, Qt::ControlModifier, QString(c));
            continue;
        }
        const int value = c.digitValue();
        press(Qt::Key_0 + value, value == 0 ? 0x0B : 0x01 + value, Qt::NoModifier, QString(c));
    }
    press(Qt::Key_Return, 0x1C, Qt::NoModifier, QStringLiteral("\r"));
    at += 1'000;
}

}  // namespace tovera::test
