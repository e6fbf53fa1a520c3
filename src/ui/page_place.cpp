#include "ui/page_place.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>

namespace tovera {

namespace {

template <typename Edit>
void selectInTextEdit(Edit* edit, int position, int start, int length) {
    QTextCursor cursor = edit->textCursor();
    const int end = std::max(0, static_cast<int>(edit->document()->characterCount()) - 1);
    if (length > 0) {
        const int from = std::min(position == start ? start + length : start, end);
        cursor.setPosition(from);
        cursor.setPosition(std::min(position, end), QTextCursor::KeepAnchor);
    } else {
        cursor.setPosition(std::min(position, end));
    }
    edit->setTextCursor(cursor);
}

}  // namespace

// The place given to a page, kept on it until it shows: a page built again before it was laid out hands on the
// place taken from the one before it, where the person last saw everything.
class PagePlace::Carried : public QObject {
public:
    Carried(const PagePlace& place, QWidget* page) : QObject(page), place(place) { page->installEventFilter(this); }
    PagePlace place;

    static Carried* on(const QWidget* page) {
        for (QObject* child : page->children()) {
            if (auto* carried = dynamic_cast<Carried*>(child)) return carried;
        }
        return nullptr;
    }

protected:
    // Shown, the page is where the person looks now: the next build takes its place from it. It stands where the
    // person left the page from the moment it shows, before anything can paint or press it at its top.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != parent() || event->type() != QEvent::Show) return false;
        place.showIn(static_cast<QWidget*>(watched));
        deleteLater();
        return false;
    }
};

PagePlace::PagePlace(const QWidget* page) {
    if (page == nullptr) return;
    if (const Carried* carried = page->isVisible() ? nullptr : Carried::on(page)) {
        *this = carried->place;
        return;
    }
    QWidget* focus = QApplication::focusWidget();
    if (focus != nullptr && page->isAncestorOf(focus) && !focus->objectName().isEmpty()) {
        focused_ = focus;
        focusedName_ = focus->objectName();
        if (auto* line = qobject_cast<QLineEdit*>(focus)) {
            caret_ = {line->cursorPosition(), line->selectionStart(), static_cast<int>(line->selectedText().size())};
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) {
            const QTextCursor cursor = plain->textCursor();
            caret_ = {cursor.position(), cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
        } else if (auto* rich = qobject_cast<QTextEdit*>(focus)) {
            const QTextCursor cursor = rich->textCursor();
            caret_ = {cursor.position(), cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
        }
    }
    for (const QAbstractScrollArea* area : page->findChildren<QAbstractScrollArea*>()) {
        if (area->objectName().isEmpty()) continue;
        scrolled_.push_back({area->objectName(), area->horizontalScrollBar()->value(), area->verticalScrollBar()->value()});
    }
    if (QWidget* pressed = KeptPlace::lastPressedIn(page)) pressed_ = KeptPlace(pressed, page);
}

QWidget* PagePlace::field(QWidget* page) const {
    if (focusedName_.isEmpty() || page == nullptr) return nullptr;
    // The same field carried over into the new build, else its namesake there.
    if (focused_ && page->isAncestorOf(focused_)) return focused_;
    return page->findChild<QWidget*>(focusedName_);
}

void PagePlace::giveFocus(QWidget* page) const {
    QWidget* target = field(page);
    if (target == nullptr || !target->isVisible() || !target->isEnabled() || target->hasFocus()) return;
    // Another window, a dialog over the page, keeps the keyboard.
    QWidget* now = QApplication::focusWidget();
    if (now != nullptr && now->window() != page->window()) return;
    target->setFocus(Qt::OtherFocusReason);
    if (auto* line = qobject_cast<QLineEdit*>(target)) {
        if (caret_.selectionLength > 0) {
            if (caret_.position == caret_.selectionStart) {
                line->setSelection(caret_.selectionStart + caret_.selectionLength, -caret_.selectionLength);
            } else {
                line->setSelection(caret_.selectionStart, caret_.selectionLength);
            }
        } else {
            line->setCursorPosition(caret_.position);
        }
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(target)) {
        selectInTextEdit(plain, caret_.position, caret_.selectionStart, caret_.selectionLength);
    } else if (auto* rich = qobject_cast<QTextEdit*>(target)) {
        selectInTextEdit(rich, caret_.position, caret_.selectionStart, caret_.selectionLength);
    }
}

void PagePlace::scroll(QWidget* page) const {
    for (const Scrolled& kept : scrolled_) {
        for (QAbstractScrollArea* area : page->findChildren<QAbstractScrollArea*>(kept.name)) {
            area->horizontalScrollBar()->setValue(kept.horizontal);
            scrollKeepingFoot(*area, kept.vertical);
        }
    }
}

void PagePlace::showIn(QWidget* page) const {
    // Showing has laid out every part of the page.
    scroll(page);
    pressed_.restore(page);
}

void PagePlace::restore(QWidget* page) const {
    if (page == nullptr) return;
    if (!page->isVisible()) {
        if (Carried* carried = Carried::on(page)) {
            carried->place = *this;
        } else {
            new Carried(*this, page);
        }
    }
    giveFocus(page);
    scroll(page);
    // The new build measures its parts, and may add the field, once it is laid out; by then the keyboard is
    // given back only when nothing took it since.
    const QPointer<QWidget> settled = QApplication::focusWidget();
    QTimer::singleShot(0, page, [place = *this, guard = QPointer<QWidget>(page), settled] {
        if (!guard) return;
        if (QApplication::focusWidget() == settled.data()) place.giveFocus(guard);
        place.scroll(guard);
    });
    pressed_.restoreLaidOut(page);
}

}  // namespace tovera
