/*
 * Paints the logo image that matches the theme and fixes the widget's size to the image's
 * proportions. The image is loaded at construction and again at a look change; a new width reuses
 * the loaded one.
 */
#include "ui/controls/brand_logo.h"

#include <QPainter>

#include "ui/design/tovera_look.h"

namespace tovera {

BrandLogo::BrandLogo(int width, QWidget* parent) : QWidget(parent), width_(width) {
    setAccessibleName(QStringLiteral("Tovera — توفيرا"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    onLookChanged(this, [this] { reload(); });
    reload();
}

QString BrandLogo::imagePath(bool dark) {
    return dark ? QStringLiteral(":/assets/branding/tovera-logo-dark.png")
                : QStringLiteral(":/assets/branding/tovera-logo-light.png");
}

void BrandLogo::setLogoWidth(int width) {
    width_ = width;
    setFixedSize(sizeHint());
}

QSize BrandLogo::sizeHint() const {
    // An image that failed to load has width 0 and would divide by zero below.
    if (image_.isNull() || image_.width() == 0) return {width_, 0};
    // An 800 by 200 image shown 100 wide is 25 high.
    return {width_, qRound(qreal(width_) * image_.height() / image_.width())};
}

void BrandLogo::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect(), image_);
}

void BrandLogo::reload() {
    image_ = QPixmap(imagePath(ToveraDesign::dark()));
    // Needs the new image in place, since sizeHint() reads it.
    setFixedSize(sizeHint());
    update();
}

}  // namespace tovera
