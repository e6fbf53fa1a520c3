#include "ui/controls/panel_shadow.h"

#include <QGraphicsDropShadowEffect>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QWidget>

namespace tovera {

void paintPanelShape(QPainter& painter, const QRectF& rect, int cornerRadius, const QColor& fill, const QColor& border) {
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    painter.fillPath(shape, fill);
    painter.setPen(QPen(border, 1));
    painter.drawPath(shape);
}

namespace {

// The panel's outline, opaque, for the shadow to be cast from.
class ShadowCaster : public QWidget {
public:
    ShadowCaster(int cornerRadius, QWidget* parent) : QWidget(parent), corner_(cornerRadius) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintPanelShape(painter, rect(), corner_, Qt::black, Qt::black);
    }

private:
    int corner_;
};

// How far in from a shape's edge its blurred corner still reaches; past it
// every row (or column) of the shadow is the same, so it can be stretched.
int cornerReach(int cornerRadius, int blur) { return cornerRadius + 3 * blur; }

// The length of the small shape whose shadow stands for one of `length`:
// the length itself when short, else the least that leaves a middle to
// stretch, of the same parity so the blur's half-scaled grid meets the far
// edge as it would on the panel.
int castLength(int length, int reach) {
    const int least = 2 * reach + 2;
    return length <= least ? length : least + ((length - least) & 1);
}

// The shadow of a rounded shape of `shape`, with `blur` pixels around it,
// made by the toolkit's own drop shadow so it looks as the blurred panel
// did. The caster is cast far to the side, so its shadow is clear of it.
QPixmap shadowOf(QSize shape, int cornerRadius, int blur, const QColor& color, qreal ratio) {
    const QString key = QStringLiteral("tovera-panel-shadow/%1x%2/%3/%4/%5/%6")
                            .arg(shape.width())
                            .arg(shape.height())
                            .arg(cornerRadius)
                            .arg(blur)
                            .arg(color.rgba(), 8, 16, QLatin1Char('0'))
                            .arg(ratio);
    QPixmap found;
    if (QPixmapCache::find(key, &found)) return found;

    // On a panel the shadowed shape starts `blur` pixels into the blurred image; so does the cast one.
    const int aside = shape.width() + 2 * blur + ((shape.width() + blur) & 1);
    QWidget stage;
    stage.setAttribute(Qt::WA_DontShowOnScreen);
    stage.resize(aside + shape.width() + blur, shape.height() + 2 * blur);
    auto* caster = new ShadowCaster(cornerRadius, &stage);
    caster->setGeometry(0, blur, shape.width(), shape.height());
    auto* cast = new QGraphicsDropShadowEffect(caster);
    cast->setOffset(aside, 0);
    cast->setBlurRadius(blur);
    cast->setColor(color);
    caster->setGraphicsEffect(cast);

    QImage image(stage.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        stage.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    const QRect part(QPoint(aside - blur, 0), QSize(shape.width() + 2 * blur, shape.height() + 2 * blur));
    QImage shadow = image.copy(QRect(part.topLeft() * ratio, part.size() * ratio));
    shadow.setDevicePixelRatio(ratio);
    QPixmap made = QPixmap::fromImage(std::move(shadow));
    QPixmapCache::insert(key, made);
    return made;
}

// Whether a shown widget under `object` carries an enabled effect; hidden
// ones are not painted.
bool holdsShownEffect(const QObject* object) {
    for (const QObject* child : object->children()) {
        if (!child->isWidgetType()) continue;
        const auto* widget = static_cast<const QWidget*>(child);
        if (widget->isHidden()) continue;
        if ((widget->graphicsEffect() != nullptr && widget->graphicsEffect()->isEnabled()) || holdsShownEffect(widget)) {
            return true;
        }
    }
    return false;
}

// One axis of the nine parts: the lengths of the start, the middle and the
// end in the image and on the panel.
struct Cut {
    qreal start, sourceMiddle, targetMiddle, end;
};

Cut cut(qreal imageLength, qreal targetLength, bool stretched, qreal edge) {
    if (!stretched) return {imageLength, 0, 0, 0};
    return {edge, imageLength - 2 * edge, targetLength - 2 * edge, edge};
}

void drawNineParts(QPainter& painter, const QRectF& target, const QPixmap& image, Cut across, Cut down) {
    const qreal ratio = image.devicePixelRatio();
    const qreal sourceX[] = {0, across.start, across.start + across.sourceMiddle};
    const qreal sourceW[] = {across.start, across.sourceMiddle, across.end};
    const qreal targetX[] = {0, across.start, across.start + across.targetMiddle};
    const qreal targetW[] = {across.start, across.targetMiddle, across.end};
    const qreal sourceY[] = {0, down.start, down.start + down.sourceMiddle};
    const qreal sourceH[] = {down.start, down.sourceMiddle, down.end};
    const qreal targetY[] = {0, down.start, down.start + down.targetMiddle};
    const qreal targetH[] = {down.start, down.targetMiddle, down.end};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            // The stretched middle lies wholly under the opaque panel.
            const bool middle = row == 1 && column == 1;
            if (middle || sourceW[column] <= 0 || sourceH[row] <= 0) continue;
            const QRectF to(target.x() + targetX[column], target.y() + targetY[row], targetW[column], targetH[row]);
            const QRectF from(sourceX[column] * ratio, sourceY[row] * ratio, sourceW[column] * ratio,
                              sourceH[row] * ratio);
            if (to.size() == from.size() / ratio) {
                painter.drawPixmap(to, image, from);
                continue;
            }
            // A stretched edge is the same along its length: repeated as it is, it needs no scaling of the
            // whole tall or wide edge.
            QPixmap strip = image.copy(from.toRect());
            strip.setDevicePixelRatio(ratio);
            painter.drawTiledPixmap(to, strip);
        }
    }
}

}  // namespace

PanelShadow::PanelShadow(int cornerRadius, int blurRadius, QPointF offset, QObject* parent)
    : QGraphicsEffect(parent), corner_(cornerRadius), blur_(blurRadius), offset_(offset) {}

QRectF PanelShadow::boundingRectFor(const QRectF& rect) const {
    return rect.united(rect.translated(offset_).adjusted(-blur_, -blur_, blur_, blur_));
}

void PanelShadow::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    update();
}

void PanelShadow::draw(QPainter* painter) {
    const QRectF panel = sourceBoundingRect(Qt::LogicalCoordinates);
    const QSize size = panel.size().toSize();
    if (!size.isEmpty() && color_.alpha() > 0) {
        const int reach = cornerReach(corner_, blur_);
        const QSize cast(castLength(size.width(), reach), castLength(size.height(), reach));
        const QPixmap shadow = shadowOf(cast, corner_, blur_, color_, painter->device()->devicePixelRatioF());
        const QRectF target = QRectF(panel.topLeft() + offset_, panel.size()).adjusted(-blur_, -blur_, blur_, blur_);
        const qreal edge = blur_ + reach;
        painter->save();
        drawNineParts(*painter, target, shadow,
                      cut(cast.width() + 2 * blur_, target.width(), cast.width() != size.width(), edge),
                      cut(cast.height() + 2 * blur_, target.height(), cast.height() != size.height(), edge));
        painter->restore();
    }
    drawPanel(*painter);
}

void PanelShadow::drawPanel(QPainter& painter) {
    // A widget with an effect of its own inside the panel cannot paint on the
    // device the panel is painting on: the panel is then drawn through an image.
    if (!holdsShownEffect(parent())) {
        drawSource(&painter);
        return;
    }
    QPoint offset;
    const QPixmap image = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    painter.drawPixmap(offset, image);
}

}  // namespace tovera
