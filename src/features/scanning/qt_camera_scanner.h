#pragma once

#include <QCamera>
#include <QFutureWatcher>
#include <QImage>
#include <QMediaCaptureSession>
#include <QVideoSink>

#include <optional>

#include "features/scanning/camera_scanner.h"

namespace tovera {

// The camera scanner over Qt Multimedia: the back camera (else the default
// one) into a video sink, each frame decoded with ZXing on a worker thread.
// While one frame is decoded, only the newest frame that arrives waits for it.
// Qt 6.4 reports a refused camera permission as a plain camera error, so
// every start failure here is `other`.
class QtCameraScanner final : public CameraScanner {
    Q_OBJECT
public:
    explicit QtCameraScanner(QObject* parent = nullptr);

    void start() override;
    void setTorch(bool on) override;

private:
    void frameArrived(const QVideoFrame& frame);
    void decode(const QImage& image);
    void decoded();

    QCamera* camera_ = nullptr;
    QMediaCaptureSession session_;
    QVideoSink sink_;
    QFutureWatcher<std::vector<CameraRead>> decoding_;
    std::optional<QImage> waiting_;
};

}  // namespace tovera
