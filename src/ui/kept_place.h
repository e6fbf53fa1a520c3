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
// The last part of a scrolling page's content, empty until the page gets
// shorter under the person: see scrollKeepingFoot.
QWidget* scrollFoot();

// Scrolls `area` to `value`. When the content of the area got shorter since
// (a part under the pressed control went or closed up) and cannot scroll
// that far any more, its scroll foot takes the missing room, so nothing
// moves on the screen; the room goes again as the person scrolls it out of
// sight, or the area is resized. An area without a foot scrolls as far as it can.
void scrollKeepingFoot(QAbstractScrollArea& area, int value);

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
