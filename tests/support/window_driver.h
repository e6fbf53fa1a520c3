#pragma once

#include <QApplication>
#include <QString>
#include <QWidget>

namespace tovera::test {

// Drives a window as a person does: finds controls by their keys, clicks,
// types and scans. Each step waits for its control and answers false when it
// never came, so a caller can say which step failed.
class WindowDriver {
public:
    explicit WindowDriver(QWidget* window) : window_(window) {}

    // The visible widget with this key in the window or any other visible top-level one.
    template <typename T = QWidget>
    T* visible(const QString& key) const {
        for (T* widget : window_->findChildren<T*>(key)) {
            if (widget->isVisible()) return widget;
        }
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible()) continue;
            for (T* widget : top->findChildren<T*>(key)) {
                if (widget->isVisible()) return widget;
            }
        }
        return nullptr;
    }
    bool shown(const QString& key) const { return visible(key) != nullptr; }

    // Clicks the middle of the control once it is shown, enabled and laid out; a control that keeps
    // no size would drop the press, so that is a failure too.
    bool click(const QString& key);
    // Replaces the field's text by typing.
    bool typeInto(const QString& key, const QString& text);
    // A barcode scanner's keys: a burst 10 ms apart, then Enter, stamped as the window system stamps them.
    bool wedgeScan(const QString& code);

private:
    QWidget* window_;
    unsigned long scanBurst_ = 0;
};

}  // namespace tovera::test
