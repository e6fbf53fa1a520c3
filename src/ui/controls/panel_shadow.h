#pragma once

#include <QColor>
#include <QGraphicsEffect>
#include <QPointF>

class QPainter;

namespace tovera {

// Fills a rounded panel's outline over `rect` and draws its 1 px border inside it.
void paintPanelShape(QPainter& painter, const QRectF& rect, int cornerRadius, const QColor& fill, const QColor& border);

// The soft drop shadow under a rounded panel. Blurring the whole panel on
// every paint costs most of a tall page's redraw, so the blurred shadow of a
// small rounded shape is made once per size, corner, blur, colour and pixel
// ratio, and drawn in nine parts around the panel: the corners as they are,
// the edges stretched; the middle is under the opaque panel and not drawn.
class PanelShadow : public QGraphicsEffect {
    Q_OBJECT
public:
    PanelShadow(int cornerRadius, int blurRadius, QPointF offset, QObject* parent = nullptr);

    QRectF boundingRectFor(const QRectF& rect) const override;

    QColor color() const { return color_; }
    void setColor(const QColor& color);
    int blurRadius() const noexcept { return blur_; }
    QPointF offset() const noexcept { return offset_; }

protected:
    void draw(QPainter* painter) override;

private:
    void drawPanel(QPainter& painter);

    int corner_;
    int blur_;
    QPointF offset_;
    QColor color_;
};

}  // namespace tovera
