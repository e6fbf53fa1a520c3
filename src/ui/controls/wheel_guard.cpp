/*
 * Filters events for the whole application so that combo and spin boxes without focus pass the
 * wheel on. Polish events bring in boxes created later, while installWheelGuard goes over those
 * that already exist.
 */
#include "ui/controls/wheel_guard.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>

namespace tovera {

namespace {

bool closedBox(const QObject* object) {
    return qobject_cast<const QComboBox*>(object) != nullptr || qobject_cast<const QAbstractSpinBox*>(object) != nullptr;
}

void takeNoWheelFocus(QWidget& box) {
    // The whole mask is compared because the policies share bits: a plain tab-focus box also
    // overlaps WheelFocus, and must keep its own policy.
    if ((box.focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus) box.setFocusPolicy(Qt::StrongFocus);
}

class WheelGuard : public QObject {
public:
    using QObject::QObject;

protected:
    // Runs for the application's events in general, so the cheap type test comes first. A polish
    // event is only observed and still reaches the box.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Wheel && event->type() != QEvent::Polish) return false;
        if (!closedBox(watched)) return false;
        auto* box = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::Polish) {
            takeNoWheelFocus(*box);
            return false;
        }
        if (box->hasFocus()) return false;
        // Ignored, the turn goes on to the parents: the scroll area takes it.
        event->ignore();
        return true;
    }
};

const char* const kGuardName = "tovera-wheel-guard";

}  // namespace

void installWheelGuard(QApplication& application) {
    // The named child of the application marks the guard as installed, so a second call adds no
    // second filter.
    if (application.findChild<QObject*>(QString::fromLatin1(kGuardName), Qt::FindDirectChildrenOnly) != nullptr) return;
    auto* guard = new WheelGuard(&application);
    guard->setObjectName(QString::fromLatin1(kGuardName));
    application.installEventFilter(guard);
    // Boxes made before it came are polished already.
    for (QWidget* widget : QApplication::allWidgets()) {
        if (closedBox(widget)) takeNoWheelFocus(*widget);
    }
}

}  // namespace tovera
