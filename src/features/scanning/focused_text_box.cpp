/*
 * Finds the editable text field that has the focus and removes text just typed into it. find()
 * wraps the field, and takeBack() picks the removal that suits its type. Text is removed only if
 * it stands directly before the cursor, or before the selection's fixed end; otherwise the field
 * stays unchanged.
 */
#include "features/scanning/focused_text_box.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextEdit>

namespace tovera {
namespace {

// Where the text before the cursor ends with `typed`, its start; else none.
std::optional<int> typedStart(const QString& text, int cursor, const QString& typed) {
    // With "abc123", the cursor at 6 and "123" typed, the start is 3.
    if (typed.isEmpty() || cursor < typed.size() || !QStringView(text).left(cursor).endsWith(typed)) {
        return std::nullopt;
    }
    return cursor - static_cast<int>(typed.size());
}

// The end of the selection opposite the cursor, or the cursor itself when nothing is selected.
int lineEditBase(const QLineEdit& field) {
    if (!field.hasSelectedText()) return field.cursorPosition();
    return field.cursorPosition() == field.selectionStart() ? field.selectionEnd() : field.selectionStart();
}

template <typename Edit>
void takeBackFrom(Edit* edit, const QString& typed) {
    QTextCursor cursor = edit->textCursor();
    const auto start = typedStart(edit->toPlainText(), cursor.anchor(), typed);
    if (!start) return;
    const int end = cursor.anchor();
    // Moving without KeepAnchor drops the old selection, so only the typed text is selected and
    // removed.
    cursor.setPosition(*start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    edit->setTextCursor(cursor);
}

void takeBackFrom(QLineEdit* field, const QString& typed) {
    const auto start = typedStart(field->text(), lineEditBase(*field), typed);
    if (!start) return;
    field->setText(field->text().remove(*start, typed.size()));
    // setText() leaves the cursor at the end, so it is put back where the typed text began.
    field->setCursorPosition(*start);
}

}  // namespace

std::optional<FocusedTextBox> FocusedTextBox::find() {
    // Read-only fields are passed over and the search goes on through their parents.
    for (QWidget* widget = QApplication::focusWidget(); widget != nullptr; widget = widget->parentWidget()) {
        if (auto* line = qobject_cast<QLineEdit*>(widget); line && !line->isReadOnly()) return FocusedTextBox(line);
        if (auto* plain = qobject_cast<QPlainTextEdit*>(widget); plain && !plain->isReadOnly()) {
            return FocusedTextBox(plain);
        }
        if (auto* rich = qobject_cast<QTextEdit*>(widget); rich && !rich->isReadOnly()) return FocusedTextBox(rich);
    }
    return std::nullopt;
}

void FocusedTextBox::takeBack(const QString& typed) const {
    std::visit([&](auto* field) { takeBackFrom(field, typed); }, field_);
}

}  // namespace tovera
