/*
 * Sends clicks, typed text and scanner bursts into a window, looking a control up again once its
 * wait ends.
 */
#include "support/window_driver.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QWindow>

#include "support/event_loop_wait.h"
#include "support/wedge_scan.h"

namespace tovera::test {

bool WindowDriver::click(const QString& key) {
    // Widgets waiting on deleteLater go first, so the lookup cannot find one that is about to
    // disappear.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!waitUntil([&] { return shown(key) && visible(key)->isEnabled(); })) return false;
    // Running the event loop below may delete the widget; QPointer then turns null instead of
    // dangling.
    QPointer<QWidget> target = visible(key);
    // A control just shown is laid out on a later turn of the event loop; a person clicks only what they see.
    if (!waitUntil([&] { return !target || !target->rect().isEmpty(); }) || !target) return false;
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
    // Scans start at 10'000, 20'000 and so on, which keeps later timestamps ahead of an ordinary
    // earlier burst.
    ulong at = ++scanBurst_ * 10'000;
    test::wedgeScan(*window, code, at);
    return true;
}

}  // namespace tovera::test
