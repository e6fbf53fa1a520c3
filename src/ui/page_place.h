#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <utility>
#include <vector>

#include "ui/kept_place.h"

namespace tovera {

// Where the person is on a page that is built again: the field that has the
// keyboard (found again by its object name) with its caret and selection, and
// how far each named scroll area is scrolled, and where the control just
// pressed stands. Taken before the old build hides or moves anything, given
// back to the new build.
class PagePlace {
public:
    // What `page` holds now; no field when the keyboard is elsewhere.
    explicit PagePlace(const QWidget* page);

    // Puts the field, caret, selection and scroll back in `page`, now and once
    // the new build is laid out. A dialog that has the keyboard keeps it, and so
    // does whatever took it in between.
    void restore(QWidget* page) const;

private:
    class Carried;
    struct Scrolled {
        QString name;
        int horizontal;
        int vertical;
    };
    struct Caret {
        int position = 0;
        int selectionStart = -1;
        int selectionLength = 0;
    };

    QWidget* field(QWidget* page) const;
    void giveFocus(QWidget* page) const;
    void scroll(QWidget* page) const;
    // The scroll and the pressed control's place, given back to a page as it shows.
    void showIn(QWidget* page) const;

    QPointer<QWidget> focused_;
    QString focusedName_;
    Caret caret_;
    std::vector<Scrolled> scrolled_;
    // The control just pressed on the page stays under the pointer in the new build.
    KeptPlace pressed_;
};

}  // namespace tovera
