#pragma once

#include <QImage>
#include <QObject>

#include <functional>
#include <vector>

#include "features/scanning/camera_reads.h"
#include "ui/tovera_language.h"

namespace tovera {

// Why the camera did not start.
enum class CameraFailure { permissionDenied, other };

// What the camera page shows for a failure to start.
Words cameraProblemWords(CameraFailure failure);

// A camera barcode scanner: the live picture of the back camera and, for every
// analysed frame, each barcode detected in it (repeats included). Signals
// arrive on the UI thread, one frame at a time.
class CameraScanner : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts the camera; a failure comes as `failed`, possibly before this returns.
    virtual void start() = 0;
    virtual void setTorch(bool on) = 0;

signals:
    void picture(const QImage& frame);
    void detected(const std::vector<tovera::CameraRead>& reads);
    void failed(tovera::CameraFailure failure);
};

// Makes the scanner a camera page uses; the page becomes its parent.
using CameraScannerFactory = std::function<CameraScanner*()>;

}  // namespace tovera
