#pragma once

#include <QString>
#include <QTime>

#include <QCoro/QCoroTask>

#include <optional>

class QWidget;

namespace tovera {

// How the time reads: on a 24-hour clock ("15:00") or on a 12-hour one with
// AM and PM in the app's language ("3:00 PM"), as the page beside it reads.
enum class ClockFace { twentyFourHour, twelveHour };

// The toolkit's time editor on `face`, whatever the computer prefers, in a
// modal form dialog over the context's window titled `title` and named `key`,
// its field `<key>-field` and its OK `<key>-ok`: the chosen time, or none when
// cancelled or closed. A section half typed counts as typed.
QCoro::Task<std::optional<QTime>> pickTime(QWidget* context, QTime initial, QString title, QString key, ClockFace face);

}  // namespace tovera
