#include "ui/kept_place.h"

#include <QCoreApplication>
#include <QEvent>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <utility>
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
    // The place held in each scrolling area while the page is laid out again; the person's next act lets them go.
    std::vector<std::pair<const QScrollBar*, QMetaObject::Connection>> held;

    // The place taken last holds the area alone: two taken from builds apart would scroll it back and forth.
    void hold(const QScrollBar* bar, QMetaObject::Connection holding) {
        for (auto each = held.begin(); each != held.end();) {
            if (each->first != bar) {
                ++each;
                continue;
            }
            QObject::disconnect(each->second);
            each = held.erase(each);
        }
        held.emplace_back(bar, std::move(holding));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::KeyPress && type != QEvent::Wheel) return false;
        for (const auto& [bar, holding] : held) QObject::disconnect(holding);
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

const QString kHeadKey = QStringLiteral("scroll-head");
const QString kFootKey = QStringLiteral("scroll-foot");

// The head or foot of this content itself, not one of a page scrolled inside it.
QWidget* edgeOf(const QWidget& content, const QString& key) {
    return content.findChild<QWidget*>(key, Qt::FindDirectChildrenOnly);
}

// Lays out now what a change of room asked for: each layout laid out may ask its parent's for the next pass.
void layOutNow() {
    for (int depth = 0; depth < 16; ++depth) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// The room a scroll head and foot hold: never more than it takes to keep the area where it was scrolled. The part
// of it that goes out of sight goes; a new size of the area lets all of it go.
class ScrollRoom : public QObject {
public:
    ScrollRoom(QAbstractScrollArea& area, QWidget& content)
        : QObject(&content), area_(&area), content_(&content), head_(edgeOf(content, kHeadKey)),
          foot_(edgeOf(content, kFootKey)) {
        // Only the person's scrolling: the page's own moves of the bar keep places and leave the room alone.
        connect(area.verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { giveBackUnseen(); });
        // The area's own size: its viewport narrows when the room held brings its scroll bar.
        area.installEventFilter(this);
    }

    int headRoom() const { return headRoom_; }

    void reach(int value, int headRoom) {
        if (head_ != nullptr && headRoom != headRoom_) {
            hold(head_, headRoom_, headRoom);
            layOutNow();
        }
        reach(value);
    }

    // `control` moved down by `by`: under the head, the head gives up its room before the area scrolls, and takes
    // what the area cannot scroll back above its top.
    void shift(const QWidget& control, int by) {
        int value = area_->verticalScrollBar()->value() + by;
        if (!under(control)) {
            reach(value);
            return;
        }
        const int wasHeld = headRoom_;
        if (by > 0 && headRoom_ > 0) {
            const int taken = std::min(by, headRoom_);
            hold(head_, headRoom_, headRoom_ - taken);
            value -= taken;
        }
        if (value < 0 && head_ != nullptr) {
            hold(head_, headRoom_, headRoom_ - value);
            value = 0;
        }
        if (headRoom_ != wasHeld) layOutNow();
        reach(value);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Its first size, as it shows, is no new one.
        if (event->type() == QEvent::Resize && static_cast<QResizeEvent*>(event)->oldSize().isValid()) {
            if (headRoom_ > 0) hold(head_, headRoom_, 0);
            if (footRoom_ > 0) hold(foot_, footRoom_, 0);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void reach(int value) {
        QScrollBar* bar = area_->verticalScrollBar();
        if (value > bar->maximum() && foot_ != nullptr) {
            hold(foot_, footRoom_, footRoom_ + value - bar->maximum());
            layOutNow();
        }
        bar->setValue(value);
    }

    bool under(const QWidget& control) const {
        return head_ != nullptr && content_->isAncestorOf(&control) &&
               head_->mapTo(content_, QPoint(0, head_->height())).y() <=
                                       control.mapTo(content_, QPoint(0, 0)).y();
    }

    static void hold(QWidget* edge, int& room, int now) {
        room = now;
        edge->setFixedHeight(room);
    }

    void giveBackUnseen() {
        QScrollBar* bar = area_->verticalScrollBar();
        const int position = bar->sliderPosition();
        if (footRoom_ > 0) {
            const int unseen = bar->maximum() - position;
            if (unseen > 0) hold(foot_, footRoom_, std::max(0, footRoom_ - unseen));
        }
        if (headRoom_ > 0) {
            // Scrolled out of sight above, the head's room goes and the area scrolls back by it: nothing moves. Laid
            // out later, in the same turn, so that the new range does not undo the scroll being made.
            const int unseen = std::clamp(position - head_->mapTo(content_, QPoint(0, 0)).y(), 0, headRoom_);
            if (unseen == 0) return;
            hold(head_, headRoom_, headRoom_ - unseen);
            bar->setSliderPosition(position - unseen);
        }
    }

    QPointer<QAbstractScrollArea> area_;
    QWidget* content_;
    QWidget* head_;
    QWidget* foot_;
    int headRoom_ = 0;
    int footRoom_ = 0;
};

QWidget* contentOf(const QAbstractScrollArea& area) {
    const auto* scrolled = qobject_cast<const QScrollArea*>(&area);
    return scrolled != nullptr ? scrolled->widget() : nullptr;
}

// The room already made for `content`, if any; it has no meta-object of its own for findChild to tell it by.
ScrollRoom* madeRoom(const QWidget* content) {
    if (content == nullptr) return nullptr;
    for (QObject* child : content->children()) {
        if (auto* room = dynamic_cast<ScrollRoom*>(child)) return room;
    }
    return nullptr;
}

ScrollRoom* roomOf(QAbstractScrollArea& area) {
    QWidget* content = contentOf(area);
    if (content == nullptr) return nullptr;
    if (ScrollRoom* room = madeRoom(content)) return room;
    if (edgeOf(*content, kHeadKey) == nullptr && edgeOf(*content, kFootKey) == nullptr) return nullptr;
    return new ScrollRoom(area, *content);
}

QWidget* edge(const QString& key) {
    auto* made = new QWidget;
    made->setObjectName(key);
    made->setFixedHeight(0);
    return made;
}

}  // namespace

QWidget* scrollHead() { return edge(kHeadKey); }

QWidget* scrollFoot() { return edge(kFootKey); }

int headRoomOf(const QAbstractScrollArea& area) {
    const ScrollRoom* room = madeRoom(contentOf(area));
    return room != nullptr ? room->headRoom() : 0;
}

void scrollKeepingRoom(QAbstractScrollArea& area, int value, int headRoom) {
    if (ScrollRoom* room = roomOf(area)) {
        room->reach(value, headRoom);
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
    const int moved = topIn(*scrolling, *now) - top_;
    if (ScrollRoom* room = roomOf(*scrolling)) {
        room->shift(*now, moved);
    } else {
        scrolling->verticalScrollBar()->setValue(scrolling->verticalScrollBar()->value() + moved);
    }
}

void KeptPlace::restoreLaidOut(QWidget* page) const {
    if (!holds()) return;
    QWidget* context = page != nullptr ? page : area_.data();
    if (context == nullptr) return;
    const auto laidOut = [kept = *this, guard = QPointer<QWidget>(page)] {
        // Each layout laid out may ask its parent's for the next pass: all of them run before the measure.
        layOutNow();
        kept.restore(guard);
    };
    QTimer::singleShot(0, context, laidOut);
    // What the page reads afterwards lays it out again: the control stays put then too, until the person acts.
    QAbstractScrollArea* scrolling = area(page);
    if (follower == nullptr || scrolling == nullptr) return;
    follower->hold(scrolling->verticalScrollBar(),
                   QObject::connect(scrolling->verticalScrollBar(), &QScrollBar::rangeChanged, context,
                                    [context, laidOut] { QTimer::singleShot(0, context, laidOut); }));
}

}  // namespace tovera
