#pragma once

#include <QCoreApplication>
#include <QRegularExpression>
#include <QWidget>

#include "ui/controls/tv_spinner.h"

namespace tovera::test {

// No spinner and no busy line: the page shows what it read.
inline bool settled(QWidget& window) {
    static const QRegularExpression busyLine(QStringLiteral("(^|-)busy(-bar)?$|-loading$"));
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisible()) continue;
        if (qobject_cast<TvSpinner*>(widget) != nullptr || busyLine.match(widget->objectName()).hasMatch()) return false;
    }
    return true;
}

// What a route change or a new look replaced goes now, as the app's own loop
// would have let it; kept, every old page would follow each look change too.
inline void dropReplaced() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

}  // namespace tovera::test
