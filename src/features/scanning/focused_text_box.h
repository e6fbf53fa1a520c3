#pragma once

#include <QString>

#include <optional>
#include <variant>

class QLineEdit;
class QPlainTextEdit;
class QTextEdit;

namespace tovera {

// The editable text field that holds the application's focus: the focus
// widget itself or the nearest editable text around it.
class FocusedTextBox {
public:
    static std::optional<FocusedTextBox> find();

    // Removes `typed` when it sits directly before the cursor (the selection's
    // base) and leaves a collapsed cursor where it began; else nothing.
    void takeBack(const QString& typed) const;

private:
    using Field = std::variant<QLineEdit*, QPlainTextEdit*, QTextEdit*>;
    explicit FocusedTextBox(Field field) : field_(field) {}

    Field field_;
};

}  // namespace tovera
