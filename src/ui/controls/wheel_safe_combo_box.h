#pragma once

#include <QComboBox>

class QWheelEvent;

namespace tovera {

// A drop-down that a wheel turned over it changes only while it has focus
// (clicked or tabbed into). Otherwise the turn goes on to the page around it,
// which scrolls, so a value never changes unseen under a passing pointer.
class WheelSafeComboBox : public QComboBox {
public:
    explicit WheelSafeComboBox(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void wheelEvent(QWheelEvent* event) override;
};

}  // namespace tovera
