#pragma once

#include <QAbstractScrollArea>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace tovera {

// Where a control stands in the scrolling area around it, so that a change of
// the page above it (a line added to a list, a notice shown, the page built
// again) scrolls the area by what the control moved and it stays under the
// pointer that pressed it. Nothing is kept for a control in no scrolling area.
// The first part of a scrolling page's content, over every control of it,
// and the last part; each is empty until the page gets shorter around the
// person. A part above the pressed control that goes while the area is
// scrolled to its top leaves its room in the head; a part under it that goes
// while the area is scrolled to its end, in the foot. So nothing moves on the
// screen; the room goes again as the person scrolls it out of sight, or the
// area is resized. An area without them scrolls as far as it can.
QWidget* scrollHead();
QWidget* scrollFoot();

// The room `area`'s head holds now, to be given back to a build of the page
// made again with scrollKeepingRoom.
int headRoomOf(const QAbstractScrollArea& area);

// Scrolls `area` to `value` with `headRoom` in its head; its foot takes the
// room the content lacks to scroll that far.
void scrollKeepingRoom(QAbstractScrollArea& area, int value, int headRoom = 0);

class KeptPlace {
public:
    KeptPlace() = default;
    // Taken before the change. `page` bounds the search for the area.
    explicit KeptPlace(QWidget* control, const QWidget* page = nullptr);

    // The control a person last pressed with the mouse, if nothing was typed
    // since and it still lives: the one the next press is aimed at.
    static QWidget* lastPressed();
    // The same inside `page`: the control itself, or, when the page was built
    // again since the press, the one visible control of its key there.
    static QWidget* lastPressedIn(const QWidget* page);

    bool holds() const noexcept { return !areaName_.isEmpty() || area_; }
    // Scrolls the area so that the control, or the one of its key in `page`
    // when it was built again, stands where it stood. The page must be laid out.
    void restore(QWidget* page = nullptr) const;
    // The same once the page has been laid out after the current event, and
    // each time what it reads lays it out again, until the person next
    // presses, types or scrolls.
    void restoreLaidOut(QWidget* page = nullptr) const;

private:
    QWidget* control(QWidget* page) const;
    QAbstractScrollArea* area(QWidget* page) const;

    QPointer<QWidget> control_;
    QString key_;
    QPointer<QAbstractScrollArea> area_;
    QString areaName_;
    int top_ = 0;
};

}  // namespace tovera
