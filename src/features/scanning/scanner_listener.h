#pragma once

#include <QString>
#include <QWidget>

#include <functional>

#include "features/scanning/scan_buffer.h"

namespace tovera {

struct HardwareKey;

// Wraps a screen and hands each keyboard-wedge scan to `onScan`: it watches
// every key of the application before the focused control sees it, tells
// scanner bursts from typing by their timing, and reads the keys as the US
// layout would whatever layout is active. From the third key of a burst on,
// keys are consumed unless a text field has the focus; the ending Enter of a
// scan always is. With `inTextFields` false nothing is read while a text field
// has the focus; with it true the scan is taken back out of that field.
class ScannerListener : public QWidget {
    Q_OBJECT
public:
    using OnScan = std::function<void(const QString& code)>;

    ScannerListener(QWidget* child, OnScan onScan, bool inTextFields, QWidget* parent = nullptr);

    QWidget* child() const noexcept { return child_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // True: the key is consumed and no control sees it.
    bool handle(const HardwareKey& key);
    // No dialog, page, popup or overlay of the app stands over the listener.
    bool onCurrentRoute() const;

    QWidget* child_;
    OnScan onScan_;
    bool inTextFields_;
    ScanBuffer buffer_;
};

}  // namespace tovera
