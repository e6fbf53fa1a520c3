#include "ui/kept_place.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace tovera {
namespace {

// Follows the mouse presses and keys of the whole application: a press names
// the control aimed at, a key forgets it, for then the field being typed is
// what must stay.
class PressFollower : public QObject {
public:
    using QObject::QObject;
    QPointer<QWidget> pressed;
    // Its key, which outlives it when the page is built again.
    QString pressedKey;
    // The places held while the page is laid out again; the person's next act lets them go.
    std::vector<QMetaObject::Connection> held;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::KeyPress && type != QEvent::Wheel) return false;
        for (const QMetaObject::Connection& holding : held) QObject::disconnect(holding);
        held.clear();
        pressed = type == QEvent::MouseButtonPress && watched->isWidgetType() ? static_cast<QWidget*>(watched) : nullptr;
        pressedKey = pressed ? pressed->objectName() : QString();
        return false;
    }
};

PressFollower* follower = nullptr;

void followPresses() {
    follower = new PressFollower(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(follower);
}

QAbstractScrollArea* scrollingAround(QWidget* widget, const QWidget* page) {
    for (QWidget* up = widget->parentWidget(); up != nullptr; up = up->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(up)) return area;
        if (up == page) return nullptr;
    }
    return nullptr;
}

int topIn(const QAbstractScrollArea& area, const QWidget& control) {
    return control.mapTo(area.viewport(), QPoint(0, 0)).y();
}

const QString kFootKey = QStringLiteral("scroll-foot");

// The room a scroll foot holds: never more than it takes to keep the area where it was scrolled. The part of
// it that goes out of sight below goes; a new size of the area lets all of it go.
class FootRoom : public QObject {
public:
    FootRoom(QAbstractScrollArea& area, QWidget& foot) : QObject(&foot), area_(&area), foot_(&foot) {
        QScrollBar* bar = area.verticalScrollBar();
        // Only the person's scrolling: the page's own moves of the bar keep places and leave the room alone.
        connect(bar, &QScrollBar::actionTriggered, this, [this] { giveBackUnseen(); });
        area.viewport()->installEventFilter(this);
    }

    void reach(int value) {
        QScrollBar* bar = area_->verticalScrollBar();
        if (value > bar->maximum()) {
            hold(room_ + value - bar->maximum());
            for (int depth = 0; depth < 16; ++depth) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        }
        bar->setValue(value);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize && room_ > 0) hold(0);
        return QObject::eventFilter(watched, event);
    }

private:
    void hold(int room) {
        room_ = room;
        foot_->setFixedHeight(room_);
    }
    void giveBackUnseen() {
        if (room_ == 0) return;
        const QScrollBar* bar = area_->verticalScrollBar();
        const int unseen = bar->maximum() - bar->sliderPosition();
        if (unseen > 0) hold(std::max(0, room_ - unseen));
    }

    QPointer<QAbstractScrollArea> area_;
    QWidget* foot_;
    int room_ = 0;
};

FootRoom* footRoomOf(QAbstractScrollArea& area) {
    auto* scrolled = qobject_cast<QScrollArea*>(&area);
    QWidget* content = scrolled != nullptr ? scrolled->widget() : nullptr;
    QWidget* foot = content != nullptr ? content->findChild<QWidget*>(kFootKey) : nullptr;
    if (foot == nullptr) return nullptr;
    if (auto* room = foot->findChild<FootRoom*>(QString(), Qt::FindDirectChildrenOnly)) return room;
    return new FootRoom(area, *foot);
}

}  // namespace

QWidget* scrollFoot() {
    auto* foot = new QWidget;
    foot->setObjectName(kFootKey);
    foot->setFixedHeight(0);
    return foot;
}

void scrollKeepingFoot(QAbstractScrollArea& area, int value) {
    if (FootRoom* room = footRoomOf(area)) {
        room->reach(value);
    } else {
        area.verticalScrollBar()->setValue(value);
    }
}

Q_COREAPP_STARTUP_FUNCTION(followPresses)

QWidget* KeptPlace::lastPressed() { return follower != nullptr ? follower->pressed.data() : nullptr; }

QWidget* KeptPlace::lastPressedIn(const QWidget* page) {
    if (follower == nullptr || page == nullptr) return nullptr;
    if (follower->pressed && page->isAncestorOf(follower->pressed)) return follower->pressed;
    if (follower->pressedKey.isEmpty()) return nullptr;
    QWidget* found = nullptr;
    for (QWidget* each : page->findChildren<QWidget*>(follower->pressedKey)) {
        if (!each->isVisible()) continue;
        if (found != nullptr) return nullptr;
        found = each;
    }
    return found;
}

KeptPlace::KeptPlace(QWidget* control, const QWidget* page) {
    if (control == nullptr || !control->isVisible()) return;
    QAbstractScrollArea* around = scrollingAround(control, page);
    if (around == nullptr) return;
    control_ = control;
    key_ = control->objectName();
    area_ = around;
    areaName_ = around->objectName();
    top_ = topIn(*around, *control);
}

QWidget* KeptPlace::control(QWidget* page) const {
    if (control_ && control_->isVisible()) return control_;
    if (page == nullptr || key_.isEmpty()) return nullptr;
    QWidget* found = nullptr;
    for (QWidget* each : page->findChildren<QWidget*>(key_)) {
        if (!each->isVisible()) continue;
        if (found != nullptr) return nullptr;
        found = each;
    }
    return found;
}

QAbstractScrollArea* KeptPlace::area(QWidget* page) const {
    if (area_ && area_->isVisible()) return area_;
    if (page == nullptr || areaName_.isEmpty()) return nullptr;
    return page->findChild<QAbstractScrollArea*>(areaName_);
}

void KeptPlace::restore(QWidget* page) const {
    QWidget* now = control(page);
    QAbstractScrollArea* scrolling = area(page);
    if (now == nullptr || scrolling == nullptr || !scrolling->isAncestorOf(now)) return;
    scrollKeepingFoot(*scrolling, scrolling->verticalScrollBar()->value() + topIn(*scrolling, *now) - top_);
}

void KeptPlace::restoreLaidOut(QWidget* page) const {
    if (!holds()) return;
    QWidget* context = page != nullptr ? page : area_.data();
    if (context == nullptr) return;
    const auto laidOut = [kept = *this, guard = QPointer<QWidget>(page)] {
        // Each layout laid out may ask its parent's for the next pass: all of them run before the measure.
        for (int depth = 0; depth < 16; ++depth) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        kept.restore(guard);
    };
    QTimer::singleShot(0, context, laidOut);
    // What the page reads afterwards lays it out again: the control stays put then too, until the person acts.
    QAbstractScrollArea* scrolling = area(page);
    if (follower == nullptr || scrolling == nullptr) return;
    follower->held.push_back(QObject::connect(scrolling->verticalScrollBar(), &QScrollBar::rangeChanged, context,
                                              [context, laidOut] { QTimer::singleShot(0, context, laidOut); }));
}

}  // namespace tovera
