#pragma once

#include <QLabel>
#include <QWidget>

#include "ui/controls/notice_banner.h"
#include "ui/controls/status_chip.h"
#include "ui/design/text_view.h"

namespace tovera::test {

// The first child of `root` under `key` that shows when `root` does; none otherwise.
template <typename T = QWidget>
T* visibleChild(const QWidget& root, const QString& key) {
    for (T* widget : root.findChildren<T*>(key)) {
        if (widget->isVisibleTo(&root)) return widget;
    }
    return nullptr;
}

// What the shown text, chip or notice under `key` says; empty without one.
inline QString visibleText(const QWidget& root, const QString& key) {
    auto* view = visibleChild<TextView>(root, key);
    return view ? view->text() : QString();
}
inline QString visibleChip(const QWidget& root, const QString& key) {
    auto* chip = visibleChild<StatusChip>(root, key);
    return chip ? chip->label()->text() : QString();
}
inline QString visibleNotice(const QWidget& root, const QString& key) {
    auto* notice = visibleChild<NoticeBanner>(root, key);
    return notice ? notice->detail()->text() : QString();
}

}  // namespace tovera::test
