#pragma once

#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

#include "features/scanning/camera_scanner.h"

namespace tovera {

class TvButton;

// The scanner of this computer's camera.
CameraScanner* makeQtCameraScanner();

// Opens the camera page over the context's window (a 560 by 640 dialog when
// the window's shorter side is at least 600, else over the whole window) and
// completes with the accepted code, or none when it was closed without one.
QCoro::Task<std::optional<QString>> showCameraScan(QWidget* context,
                                                    CameraScannerFactory scanner = makeQtCameraScanner);

// "Scan with camera" beside a search field: opens the camera page and hands
// the accepted code to `onScan`. Shown only when `enabled` is true; otherwise
// hidden, taking no space.
class CameraScanButton : public QWidget {
    Q_OBJECT
public:
    using OnScan = std::function<void(const QString& code)>;

    CameraScanButton(OnScan onScan, std::optional<bool> enabled, QWidget* parent = nullptr,
                     CameraScannerFactory scanner = makeQtCameraScanner);

    TvButton* button() const noexcept { return button_; }

private:
    void refresh();

    OnScan onScan_;
    CameraScannerFactory scanner_;
    TvButton* button_;
};

}  // namespace tovera
