/*
 * Passes camera frames to the barcode reader one at a time, emitting each usable frame as a
 * picture and each finished decode as detected. Frames come from sink_ into frameArrived, which
 * starts a decode or parks the image in waiting_; when decoding_ finishes, decoded takes the
 * result and starts on the parked image. These slots run on the object's own thread and only
 * readBarcodes runs on a worker, so waiting_ needs no lock.
 */
#include "features/scanning/qt_camera_scanner.h"

#include <QMediaDevices>
#include <QVideoFrame>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

#include "features/scanning/barcode_image_reader.h"

namespace tovera {
namespace {

QCameraDevice backCamera() {
    const QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
    const auto back = std::find_if(cameras.begin(), cameras.end(),
                                   [](const QCameraDevice& camera) { return camera.position() == QCameraDevice::BackFace; });
    // With no camera at all the default is a null device, which start() reports as a failure.
    return back != cameras.end() ? *back : QMediaDevices::defaultVideoInput();
}

}  // namespace

QtCameraScanner::QtCameraScanner(QObject* parent) : CameraScanner(parent) {
    connect(&sink_, &QVideoSink::videoFrameChanged, this, &QtCameraScanner::frameArrived);
    connect(&decoding_, &QFutureWatcher<std::vector<CameraRead>>::finished, this, &QtCameraScanner::decoded);
}

void QtCameraScanner::start() {
    const QCameraDevice device = backCamera();
    if (device.isNull()) {
        emit failed(CameraFailure::other);
        return;
    }
    camera_ = new QCamera(device, this);
    connect(camera_, &QCamera::errorOccurred, this, [this](QCamera::Error error) {
        if (error != QCamera::NoError) emit failed(CameraFailure::other);
    });
    session_.setCamera(camera_);
    session_.setVideoSink(&sink_);
    camera_->start();
}

void QtCameraScanner::setTorch(bool on) {
    // camera_ stays null until start() has found a device, so an earlier call does nothing.
    if (camera_ != nullptr && camera_->isTorchModeSupported(QCamera::TorchOn)) {
        camera_->setTorchMode(on ? QCamera::TorchOn : QCamera::TorchOff);
    }
}

void QtCameraScanner::frameArrived(const QVideoFrame& frame) {
    const QImage image = frame.toImage();
    if (image.isNull()) return;
    emit picture(image);
    if (decoding_.isRunning()) {
        waiting_ = image;
    } else {
        decode(image);
    }
}

void QtCameraScanner::decode(const QImage& image) {
    // The lambda holds its own QImage, so the pixels outlive the caller's reference while the
    // worker reads them.
    decoding_.setFuture(QtConcurrent::run([image] { return readBarcodes(image); }));
}

void QtCameraScanner::decoded() {
    // The result must be read first, because decode() replaces the future it comes from.
    const std::vector<CameraRead> reads = decoding_.result();
    if (waiting_) decode(*std::exchange(waiting_, std::nullopt));
    emit detected(reads);
}

}  // namespace tovera
