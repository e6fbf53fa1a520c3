#pragma once

#include <QString>
#include <QTime>

#include <QCoro/QCoroTask>

#include <optional>

class QWidget;

namespace tovera {

// The toolkit's time editor on a 24-hour clock, whatever the computer
// prefers, in a modal dialog over the context's window titled `title` and
// named `key`: the chosen time, or none when cancelled or closed.
QCoro::Task<std::optional<QTime>> pickTime(QWidget* context, QTime initial, QString title, QString key);

}  // namespace tovera
