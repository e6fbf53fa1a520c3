/*
 * Draws an icon as a line of text: the icon font replaces the ligature spelled by the name with a
 * single glyph. The widget's size is fixed at construction, so a new name or colour needs a
 * repaint but no new layout.
 */
#include "ui/controls/icon_glyph.h"

#include <QPainter>

#include "ui/design/tovera_look.h"

namespace tovera {

IconGlyph::IconGlyph(const QString& name, int size, TvColor color, Form form, QWidget* parent)
    : QWidget(parent), name_(name), size_(size), color_(color), form_(form) {
    setFixedSize(size, size);
    onLookChanged(this, [this] { update(); });
}

void IconGlyph::setName(const QString& name) {
    name_ = name;
    update();
}

void IconGlyph::setColor(TvColor color) {
    color_ = color;
    update();
}

QSize IconGlyph::sizeHint() const { return {size_, size_}; }

void IconGlyph::paintEvent(QPaintEvent*) {
    QFont font(form_ == Form::outlined ? QStringLiteral("Material Icons Outlined") : QStringLiteral("Material Icons Round"));
    // Set in pixels, not points, so the glyph matches the fixed box at any font resolution
    // setting.
    font.setPixelSize(size_);
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(color_.resolve());
    // The ligature is a Latin word: shaped left to right whatever the page's direction.
    painter.setLayoutDirection(Qt::LeftToRight);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, name_);
}

}  // namespace tovera
