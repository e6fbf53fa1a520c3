#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace tovera {

// Wraps a counter dialog's content so that a wedge scan made while the dialog
// is open goes to `onScan` (nowhere when empty): a scanner types into the
// focused control and ends with Enter, which would otherwise save, choose or
// cancel in the dialog. A scan typed into a text field is taken back out of it.
QWidget* scansHandedOn(QWidget* content, std::function<void(const QString& code)> onScan);

}  // namespace tovera
