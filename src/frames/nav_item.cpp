/*
 * Draws a sidebar entry as a checkable button with an icon, a label and a count badge made on
 * demand. The entry's state is kept in one copy; the constructor and later updates both pass
 * through the same function, which sets colours and cursor and hands the count to the badge.
 * Background, hover and selection bar are painted by the button itself beneath its child widgets.
 * Those children ignore the mouse, so the whole row acts as one click target.
 */
#include "frames/nav_item.h"

#include <QAccessible>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "frames/nav_icons.h"
#include "ui/controls/icon_glyph.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_colors.h"
#include "ui/design/tv_tone.h"

namespace tovera {

namespace {

QColor withAlpha(QColor colour, qreal alpha) {
    colour.setAlphaF(alpha);
    return colour;
}

}  // namespace

NavCount::NavCount(const QString& entryKey, int count, QWidget* parent)
    : QWidget(parent), label_(new TextView(text(count), {.size = 13, .weight = QFont::Bold,
                                                         .color = toneRoles(TvTone::warn).foreground})) {
    setObjectName(entryKey + QStringLiteral("-count"));
    // Lets clicks on the badge reach the button under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    label_->setMaxLines(1);
    label_->setAlignment(Qt::AlignHCenter);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 1, 6, 1);
    layout->addWidget(label_, 0, Qt::AlignCenter);
    // The fixed height of 20 is twice the corner radius of 10 used in painting, which gives the
    // badge fully round ends.
    setFixedHeight(20);
    setMinimumWidth(22);
}

// 99 gives "99" and 100 gives "99+", so the text is never longer than three characters for counts
// from 0 up.
QString NavCount::text(int count) {
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

void NavCount::setCount(int count) {
    label_->setText(text(count));
    setVisible(count > 0);
}

// `badge` is a reference to the caller's pointer: it stays null until a count above 0 arrives, is
// filled then, and the same widget is reused from there on. Counts 0, 4, 0 therefore create
// nothing, create a badge with "4", then hide it.
void NavCount::show(NavCount*& badge, QBoxLayout& row, int at, const QString& entryKey, int count) {
    if (badge != nullptr) return badge->setCount(count);
    if (count <= 0) return;
    badge = new NavCount(entryKey, count);
    row.insertWidget(at, badge, 0, Qt::AlignVCenter);
}

void NavCount::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 10, 10);
    painter.fillPath(shape, toneColors(TvTone::warn).background);
}

NavItem::NavItem(const NavEntry& entry, int height, QWidget* parent)
    : QAbstractButton(parent), entry_(entry), height_(height) {
    setObjectName(entry.key);
    setCheckable(true);
    setChecked(entry.selected);
    setAccessibleName(entry.label);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Needed for the layout to ask heightForWidth, so that a label wrapping to two lines can make
    // the row taller.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMinimumHeight(height);

    const NavGlyph glyph = navIcon(entry.key, entry.selected);
    icon_ = new IconGlyph(glyph.name, 20, &ToveraColors::text, glyph.form);
    icon_->setObjectName(entry.key + QStringLiteral("-icon"));
    label_ = new TextView(entry.label, {.size = 15, .weight = entry.selected ? QFont::DemiBold : QFont::Medium});
    label_->setMaxLines(2);
    // 8 px between the widgets, none beside a hidden badge; 12 px after the icon.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 6, 4, 6);
    layout->setSpacing(8);
    layout->addWidget(icon_, 0, Qt::AlignVCenter);
    layout->addSpacing(4);
    layout->addWidget(label_, 1, Qt::AlignVCenter);
    // Runs after the layout has made the icon and label children of the button. A badge is created
    // only later, in showState, and sets this attribute itself.
    for (QWidget* child : findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
    showState();
}

// Selection is not updated here: the icon's form and the label's weight are chosen from it in the
// constructor alone.
void NavItem::setEntryState(bool enabled, int count) {
    entry_.enabled = enabled;
    entry_.count = count;
    showState();
}

void NavItem::showState() {
    setEnabled(entry_.enabled);
    setCursor(entry_.enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Disabled is tested first, so an entry both disabled and selected gets muted text.
    const TvColor colour = !entry_.enabled ? TvColor(&ToveraColors::mutedText)
                           : entry_.selected ? TvColor(&ToveraColors::brand)
                                             : TvColor(&ToveraColors::text);
    icon_->setColor(colour);
    TvTextStyle style = label_->textStyle();
    style.color = colour;
    label_->setTextStyle(style);
    // Using the layout's current item count as the position appends a new badge at the end of the
    // row, after the label.
    NavCount::show(count_, *static_cast<QBoxLayout*>(layout()), layout()->count(), entry_.key, entry_.count);
}

QSize NavItem::sizeHint() const {
    const int natural = layout()->sizeHint().height();
    // Before the item has a width, the layout's natural height is used; afterwards the height
    // follows the wrapped label at the present width.
    return {QAbstractButton::sizeHint().width(), std::max(height_, width() > 0 ? heightForWidth(width()) : natural)};
}

QSize NavItem::minimumSizeHint() const { return {0, height_}; }

// `height_` is a lower bound: with 44, a layout that needs 52 gives 52 and one that needs 30 gives
// 44.
int NavItem::heightForWidth(int width) const { return std::max(height_, layout()->totalHeightForWidth(width)); }

bool NavItem::event(QEvent* event) {
    // paintEvent reads underMouse(), so entering and leaving have to request a repaint.
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) update();
    return QAbstractButton::event(event);
}

void NavItem::paintEvent(QPaintEvent*) {
    const ToveraColors& colours = ToveraColors::of();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    if (entry_.selected) painter.fillPath(shape, colours.softAccent);
    if (isEnabled()) {
        // Pressed wins over hover and focus; the tint is laid over the selected background rather
        // than replacing it.
        if (isDown()) {
            painter.fillPath(shape, withAlpha(colours.brand, 0.12));
        } else if (underMouse() || hasFocus()) {
            painter.fillPath(shape, withAlpha(colours.brand, 0.06));
        }
    }
    if (entry_.selected) {
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // The bar is inset 10 px at top and bottom: 24 px tall in a 44 px row, and 0 rather than
        // negative in a row under 20 px.
        const QRectF bar(rtl ? width() - 3 : 0, 10, 3, std::max(0, height() - 20));
        QPainterPath marker;
        marker.addRoundedRect(bar, 2, 2);
        painter.fillPath(marker, colours.brand);
    }
}

}  // namespace tovera
