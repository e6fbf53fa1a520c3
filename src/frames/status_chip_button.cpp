/*
 * Puts a StatusChip inside a button, which gives the chip a click, keyboard focus and an
 * accessible name.
 */
#include "frames/status_chip_button.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QPainter>

#include "ui/controls/status_chip.h"

namespace tovera {

StatusChipButton::StatusChipButton(const QString& key, const QString& label, TvTone tone, QWidget* parent)
    : QAbstractButton(parent), chip_(new StatusChip(label, tone)) {
    setObjectName(key);
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    // Presses must reach the button and not stop at the chip that covers it.
    chip_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(chip_);
    QAccessibleEvent announced(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&announced);
}

QSize StatusChipButton::sizeHint() const { return chip_->sizeHint(); }

void StatusChipButton::paintEvent(QPaintEvent*) {
    if (!hasFocus()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor ring = palette().color(QPalette::Highlight);
    painter.setPen(QPen(ring, 1));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), height() / 2.0, height() / 2.0);
}

}  // namespace tovera
