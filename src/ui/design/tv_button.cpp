/*
 * Paints a push button wholly from its style and works out its size from the same numbers. A kind
 * becomes a style, and the style picks colours for the button's current states and the palette in
 * force. One chain of measurements, from label width through label height to shape height, feeds
 * the size hints, the painting and the placing of the leading view, so the three agree. The
 * leading view is a real child widget that paints itself, so it has to be placed again after a
 * change of size, direction, style or theme, while the label is placed afresh at each paint.
 */
#include "ui/design/tv_button.h"

#include <QEvent>
#include <QtMath>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tovera_theme.h"

namespace tovera {
namespace {

// Counted only when there is a leading view, through leadingSpace().
constexpr int leadingGap = 8;
// The height floor applies to the widget, and a lower shape is centred in it; the width floor
// widens both.
constexpr int tapTarget = 48;

// Scales the colour's own alpha instead of replacing it: a colour at 0.5 with opacity 0.12 ends at
// 0.06.
QColor withOpacity(QColor colour, qreal opacity) {
    colour.setAlphaF(colour.alphaF() * opacity);
    return colour;
}

// labelHeight() measures and paintEvent() draws with these same flags; if they differed, lines
// could break elsewhere than measured and be clipped.
int wrapFlags(const TvButtonStyle& style) {
    return style.maxLines > 1 ? Qt::TextWordWrap | Qt::AlignHCenter : Qt::TextSingleLine | Qt::AlignHCenter;
}

// A one-line label holds the button at its natural width; a wrapping one lets
// the layout narrow it down to the least width its lines take.
QSizePolicy policyFor(const TvButtonStyle& style) {
    QSizePolicy policy(style.maxLines > 1 ? QSizePolicy::Preferred : QSizePolicy::Minimum, QSizePolicy::Fixed);
    // Must match hasHeightForWidth(), so that the policy and the widget tell a layout the same
    // thing.
    policy.setHeightForWidth(style.maxLines > 1);
    return policy;
}

}  // namespace

QColor TvButtonStyle::backgroundFor(const TvButtonStates& states, const ToveraColors& colours) const {
    // Tested before the disabled state, so a disabled ghost button gets no grey fill.
    if (transparent) return Qt::transparent;
    return states.disabled ? colours.softNeutral : background.resolve(colours);
}

QColor TvButtonStyle::foregroundFor(const TvButtonStates& states, const ToveraColors& colours) const {
    return states.disabled ? colours.mutedText : foreground.resolve(colours);
}

QColor TvButtonStyle::overlayFor(const TvButtonStates& states, const ToveraColors& colours) const {
    // A disabled button takes no presses, so it shows no press or hover either.
    if (states.disabled) return Qt::transparent;
    const QColor ink = foreground.resolve(colours);
    // Pressed comes first: a button that is pressed and hovered gets 12 % alone, not the sum of
    // both.
    if (states.pressed) return withOpacity(ink, 0.12);
    if (states.hovered || states.focused) return withOpacity(ink, 0.08);
    return Qt::transparent;
}

std::optional<QColor> TvButtonStyle::borderFor(const TvButtonStates& states, const ToveraColors& colours) const {
    if (!bordered || states.disabled) return std::nullopt;
    return colours.line;
}

// Each case sets only what differs from the defaults of TvButtonStyle. The ghost kind leaves the
// default background in place, which backgroundFor() never reaches while `transparent` is set.
TvButtonStyle tvButton(TvButtonKind kind, bool large) {
    TvButtonStyle style;
    style.kind = kind;
    style.minimumHeight = large ? 52 : 48;
    style.fontSize = large ? 17 : 15;
    switch (kind) {
        case TvButtonKind::primary:
            style.background = &ToveraColors::brand;
            style.foreground = &ToveraColors::onBrand;
            break;
        case TvButtonKind::secondary:
            style.background = &ToveraColors::surface;
            style.foreground = &ToveraColors::text;
            style.bordered = true;
            break;
        case TvButtonKind::approve:
            style.background = &ToveraColors::green;
            // A fixed colour rather than a palette role, so the label stays white in light and
            // dark alike.
            style.foreground = TvColor::fixed(QColor::fromRgba(0xFFFFFFFF));
            break;
        case TvButtonKind::decline:
            style.background = &ToveraColors::salmon;
            style.foreground = TvColor::fixed(QColor::fromRgba(0xFF090B12));
            break;
        case TvButtonKind::delete_:
            style.background = &ToveraColors::red;
            style.foreground = TvColor::fixed(QColor::fromRgba(0xFFFFFFFF));
            break;
        case TvButtonKind::soft:
            style.background = &ToveraColors::softAccent;
            style.foreground = &ToveraColors::brand;
            break;
        case TvButtonKind::ghost:
            style.transparent = true;
            style.foreground = &ToveraColors::brand;
            break;
    }
    return style;
}

// Where the leading view and the label sit inside the shape.
struct TvButton::Content {
    // Both rectangles are in widget coordinates and already mirrored for the layout direction.
    QRect leading;
    QRect label;
};

TvButton::TvButton(const TvButtonStyle& style, const QString& label, QWidget* parent)
    : QPushButton(label, parent), style_(style) {
    // Makes Qt send the hover events that event() turns into repaints.
    setAttribute(Qt::WA_Hover);
    // Keyboard focus only: a click does not leave the focus overlay behind.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(policyFor(style_));
    // A new theme can change the label's font and so its measured size, which is why this restyles
    // instead of only repainting.
    onLookChanged(this, [this] { restyle(); });
    restyle();
}

void TvButton::setButtonStyle(const TvButtonStyle& style) {
    // Read before `style_` is replaced, since the comparison below needs the old mode.
    const bool wrapped = style_.maxLines > 1;
    style_ = style;
    // A policy set by the owner stays while the label keeps to one line or keeps wrapping.
    if (wrapped != (style_.maxLines > 1)) setSizePolicy(policyFor(style_));
    restyle();
}

void TvButton::setLeading(QWidget* view) {
    // Without this, setting the same view again would delete it and then go on using it.
    if (view == leading_) return;
    delete leading_;
    leading_ = view;
    if (leading_ != nullptr) {
        leading_->setParent(this);
        // Presses on the icon or spinner reach the button underneath.
        leading_->setAttribute(Qt::WA_TransparentForMouseEvents);
        // setParent() hides a widget, so it has to be shown again.
        leading_->show();
    }
    restyle();
}

// Read from the widget at each call; nothing is stored that could fall out of step.
TvButtonStates TvButton::states() const {
    return {.disabled = !isEnabled(), .pressed = isDown(), .hovered = underMouse(), .focused = hasFocus()};
}

QFont TvButton::labelFont() const { return ToveraDesign::font(style_.fontSize, style_.fontWeight); }

QSize TvButton::leadingSize() const {
    if (leading_ == nullptr) return {};
    // The maximum is applied last and so wins over the hint. A view without a size hint, which Qt
    // reports as -1 by -1, falls back to its minimum size.
    return leading_->sizeHint().expandedTo(leading_->minimumSize()).boundedTo(leading_->maximumSize());
}

int TvButton::leadingSpace() const { return leading_ ? leadingSize().width() + leadingGap : 0; }

int TvButton::naturalLabelWidth() const {
    // Rounded up, because a label even a fraction of a pixel short of room would be elided.
    const int advance = qCeil(QFontMetricsF(labelFont()).horizontalAdvance(text()));
    if (style_.maxLines <= 1) return advance;
    // A wrapping label breaks once its drawn line, bearings included, passes the room: the advance
    // alone can be a pixel short (Arabic), which wrapped one-line labels.
    const QRect line = QFontMetrics(labelFont()).boundingRect(QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX),
                                                              Qt::TextSingleLine, text());
    return std::max(advance, line.width());
}

int TvButton::labelWidthFor(int buttonWidth) const {
    // The reverse of the sum in sizeHint(): a 200 px button with 20 px paddings and a 20 px view
    // leaves 200 - 40 - 28 = 132 px. Too narrow a button gives 0, never a negative width.
    return std::max(0, buttonWidth - style_.paddingStart - style_.paddingEnd - leadingSpace());
}

int TvButton::labelHeight(int labelWidth) const {
    const QFontMetrics metrics(labelFont());
    // An empty label still counts as one line high, so the height does not jump when text arrives.
    if (style_.maxLines <= 1 || text().isEmpty()) return metrics.height();
    // The tall box leaves only the width to limit the text, and the width is kept at 1 or more.
    const int wrapped = metrics.boundingRect(QRect(0, 0, std::max(1, labelWidth), 100000), wrapFlags(style_), text()).height();
    // Capped at `maxLines`: with 2, the height is one line spacing plus one line height, and
    // paintEvent() clips what lies beyond.
    return std::min(wrapped, metrics.lineSpacing() * (style_.maxLines - 1) + metrics.height());
}

int TvButton::leastLabelWidth() const {
    return qCeil(narrowestWhole(text(), labelFont(), layoutDirection(), style_.maxLines));
}

int TvButton::shapeHeightFor(int width) const {
    const int leadingHeight = leadingSize().height();
    // The tallest of the three decides; no vertical padding is added to the label or the view.
    return std::max({style_.minimumHeight, labelHeight(labelWidthFor(width)), leadingHeight});
}

QSize TvButton::sizeHint() const {
    const int natural = naturalLabelWidth();
    int width = std::max(style_.minimumWidth, style_.paddingStart + leadingSpace() + natural + style_.paddingEnd);
    if (style_.paddedTapTarget) width = std::max(width, tapTarget);
    // Applied last, so the maximum wins over the minimum width and the tap target. The height is
    // then taken at the capped width, where a wrapping label may need more lines.
    if (style_.maximumWidth) width = std::min(width, *style_.maximumWidth);
    return {width, heightForWidth(width)};
}

QSize TvButton::minimumSizeHint() const {
    int width = style_.paddedTapTarget ? std::max(style_.minimumWidth, tapTarget) : style_.minimumWidth;
    if (style_.maxLines > 1) {
        const int least = style_.paddingStart + leadingSpace() + leastLabelWidth() + style_.paddingEnd;
        // Never above the hint, which `maximumWidth` may have cut below the least width of the
        // label.
        width = std::max(width, std::min(least, sizeHint().width()));
    }
    // The height belongs to the hinted width, not to this narrower one; a layout that narrows the
    // button asks heightForWidth() for the taller value.
    return {width, heightForWidth(sizeHint().width())};
}

bool TvButton::hasHeightForWidth() const { return style_.maxLines > 1; }

int TvButton::heightForWidth(int width) const {
    const int shape = shapeHeightFor(width);
    return style_.paddedTapTarget ? std::max(shape, tapTarget) : shape;
}

QRect TvButton::shapeRect() const {
    // A widget lower than the shape needs squeezes the shape to its own height. Otherwise the
    // shape is centred: 36 px in a 48 px widget starts at y 6.
    const int shapeHeight = std::min(height(), shapeHeightFor(width()));
    return {0, (height() - shapeHeight) / 2, width(), shapeHeight};
}

TvButton::Content TvButton::contentIn(const QRect& shape) const {
    // The leading view and the label form one group, centred in the shape and
    // laid out from the start edge; positions are worked out left to right and
    // mirrored for right-to-left pages.
    const int labelSpace = labelWidthFor(shape.width());
    // No wider than the text itself, so that spare room falls on both sides of the group and not
    // between view and label.
    const int labelWidth = std::min(labelSpace, naturalLabelWidth());
    const QSize leadingSize = this->leadingSize();
    const int group = leadingSpace() + labelWidth;
    const int inner = shape.width() - style_.paddingStart - style_.paddingEnd;
    // In a 200 px shape with 20 px paddings, a 20 px view and a 72 px label form a 100 px group in
    // 160 px, so the view starts at 20 + 30 = 50 and the label at 78. Right to left, they start at
    // 130 and 50. A group too wide for the room starts at the padding.
    int x = shape.left() + style_.paddingStart + std::max(0, (inner - group) / 2);
    Content content;
    if (leading_) {
        // QRect::center() rounds down for even heights, which the + 1 makes up for: a 20 px view
        // in a 48 px shape at y 0 gets 23 - 10 + 1 = 14, the same space above and below.
        content.leading = QRect(QPoint(x, shape.center().y() - leadingSize.height() / 2 + 1), leadingSize);
        x += leadingSize.width() + leadingGap;
    }
    content.label = QRect(x, shape.top(), labelWidth, shape.height());
    content.leading = QStyle::visualRect(layoutDirection(), rect(), content.leading);
    content.label = QStyle::visualRect(layoutDirection(), rect(), content.label);
    return content;
}

bool TvButton::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::HoverEnter:
        case QEvent::HoverLeave:
            // The overlay depends on hovering, so the button is repainted; the event still goes on
            // to QPushButton.
            update();
            break;
        default:
            break;
    }
    return QPushButton::event(event);
}

void TvButton::paintEvent(QPaintEvent*) {
    const ToveraColors& colours = ToveraColors::of();
    const TvButtonStates now = states();
    const QRect shape = shapeRect();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    QPainterPath outline;
    // The half-pixel inset puts the 1 px border on pixel centres, which keeps it sharp and inside
    // the widget.
    outline.addRoundedRect(QRectF(shape).adjusted(0.5, 0.5, -0.5, -0.5), style_.radius, style_.radius);
    painter.fillPath(outline, style_.backgroundFor(now, colours));
    // Painted after the background, to tint it, and before the border and label, to leave them
    // untinted.
    painter.fillPath(outline, style_.overlayFor(now, colours));
    if (const std::optional<QColor> border = style_.borderFor(now, colours)) {
        painter.setPen(QPen(*border, 1));
        painter.drawPath(outline);
    }

    const Content content = contentIn(shape);
    painter.setFont(labelFont());
    painter.setPen(style_.foregroundFor(now, colours));
    // Sets the base direction of the text, which orders mixed Arabic and Latin runs.
    painter.setLayoutDirection(layoutDirection());
    const QFontMetrics metrics(labelFont());
    if (style_.maxLines > 1) {
        const int lines = labelHeight(content.label.width());
        const QRect box(content.label.left(), content.label.center().y() - lines / 2, content.label.width(), lines);
        // Cuts off lines past `maxLines`; the text is aligned to the top, so the first lines are
        // the ones kept.
        painter.setClipRect(box);
        painter.drawText(box, wrapFlags(style_) | Qt::AlignTop, text());
    } else {
        // Cut only a label that does not fit; one that fits is drawn whole.
        const bool fits = naturalLabelWidth() <= content.label.width();
        const QString shown = fits ? text() : metrics.elidedText(text(), Qt::ElideRight, content.label.width());
        // Glyphs may reach slightly past their advance width, and TextDontClip keeps those edges
        // visible.
        painter.drawText(content.label, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip, shown);
    }
}

void TvButton::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    if (leading_) leading_->setGeometry(contentIn(shapeRect()).leading);
}

void TvButton::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    // A change of direction moves the view to the other side without any resize, so resizeEvent()
    // would not place it.
    if (event->type() == QEvent::LayoutDirectionChange && leading_) {
        leading_->setGeometry(contentIn(shapeRect()).leading);
    }
}

void TvButton::restyle() {
    // Tells the layout that the hints may have changed. The view is placed for the present size
    // below, and again by resizeEvent() if the layout then resizes the button.
    updateGeometry();
    if (leading_) leading_->setGeometry(contentIn(shapeRect()).leading);
    update();
}

}  // namespace tovera
