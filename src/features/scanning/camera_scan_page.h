#pragma once

#include <QString>
#include <QWidget>

#include <optional>

#include "features/scanning/camera_reads.h"
#include "features/scanning/camera_scanner.h"

namespace tovera {

class CameraPictureView;
class TextView;
class TvButton;

// The camera page: the live picture with a square to aim at and a hint, a
// close and a torch button, or what went wrong when the camera did not start.
// It closes once, with the first accepted code or with none.
class CameraScanPage : public QWidget {
    Q_OBJECT
public:
    // Takes the scanner as its child and starts it.
    explicit CameraScanPage(CameraScanner* scanner, QWidget* parent = nullptr);

signals:
    void closedWith(const std::optional<QString>& code);

private:
    void detected(const std::vector<CameraRead>& reads);
    void showProblem(CameraFailure failure);
    void close(const std::optional<QString>& code);
    void refresh();

    CameraScanner* scanner_;
    CameraReads reads_;
    bool done_ = false;
    bool torchOn_ = false;
    std::optional<CameraFailure> failure_;
    TextView* title_;
    TvButton* close_;
    TvButton* torch_;
    CameraPictureView* picture_;
    QWidget* problem_ = nullptr;
    TextView* problemMessage_ = nullptr;
    TvButton* problemClose_ = nullptr;
};

}  // namespace tovera
