#pragma once

#include <QSizeF>
#include <QString>

class QPainter;

namespace tovera {

// Draws the Code 128 symbol of a text across a box of the page: whole-dot
// modules as wide as fit with at least 10 modules of quiet zone on each side,
// centred; a box too narrow for one-dot modules stays blank.
class BarcodePainter {
public:
    explicit BarcodePainter(QString code) : code_(std::move(code)) {}

    const QString& code() const noexcept { return code_; }
    // The box spans (0, 0) to `size`, in dots.
    void paint(QPainter& painter, const QSizeF& size) const;
    bool shouldRepaint(const BarcodePainter& old) const { return old.code_ != code_; }

private:
    QString code_;
};

}  // namespace tovera
