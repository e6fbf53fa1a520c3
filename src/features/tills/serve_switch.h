#pragma once

#include <QAbstractButton>

namespace tovera {

// An on/off switch: a rounded track with a knob at its end while on, in the
// brand colour, and the line colour while off. Screen readers hear it as a
// checkable button.
class ServeSwitch final : public QAbstractButton {
    Q_OBJECT
public:
    explicit ServeSwitch(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {52, 32}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tovera
