#include "support/window_driver.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QWindow>

#include "support/event_loop_wait.h"

namespace tovera::test {

bool WindowDriver::click(const QString& key) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!waitUntil([&] { return shown(key) && visible(key)->isEnabled(); })) return false;
    QWidget* target = visible(key);
    if (target->rect().isEmpty()) return false;
    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(target->width() / 2, target->height() / 2));
    return true;
}

bool WindowDriver::typeInto(const QString& key, const QString& text) {
    if (!waitUntil([&] { return visible<QLineEdit>(key) != nullptr; })) return false;
    auto* field = visible<QLineEdit>(key);
    field->clear();
    QTest::keyClicks(field, text);
    return true;
}

bool WindowDriver::wedgeScan(const QString& code) {
    QWindow* window = window_->windowHandle();
    if (window == nullptr) return false;
    unsigned long at = ++scanBurst_ * 10'000;
    // PC scan codes: 1 to 9 are 0x02 to 0x0A, 0 is 0x0B, Enter 0x1C.
    auto press = [&](int key, quint32 scanCode, const QString& text) {
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, key, Qt::NoModifier, scanCode, 0, 0, text);
            event.setTimestamp(at);
            QCoreApplication::sendEvent(window, &event);
        }
        at += 10;
    };
    for (QChar digit : code) {
        const int value = digit.digitValue();
        if (value < 0) return false;
        press(Qt::Key_0 + value, value == 0 ? 0x0B : 0x01 + value, QString(digit));
    }
    press(Qt::Key_Return, 0x1C, QStringLiteral("\r"));
    return true;
}

}  // namespace tovera::test
