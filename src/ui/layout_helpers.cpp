/*
 * Builds small widgets that pages share and swaps the widget held in a layout slot. The swapping
 * functions work on a layout and a reference to the caller's pointer: they ignore a call with the
 * widget already held, drop the old one and store the new one in that pointer. One deletes at
 * once, while the others defer deletion through a common helper. PanelColumns runs without a
 * QLayout: a single geometry calculation feeds both the height it reports and the placing of its
 * panels.
 */
#include "ui/layout_helpers.h"

#include <QAccessible>
#include <QBoxLayout>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>

#include "ui/design/text_view.h"
#include "ui/page_place.h"
#include "ui/design/tovera_look.h"
#include "ui/display_formats.h"
#include "ui/tovera_language.h"

namespace tovera {

// The name is set before the event goes out, so an assistive tool that reacts to the alert by
// asking for the name gets the new text.
void announceAlert(QWidget* notice, const QString& text) {
    notice->setAccessibleName(text);
    QAccessibleEvent alert(notice, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

void clearLayout(QLayout* layout) {
    // takeAt hands over ownership of the item and returns null once the layout is empty, which
    // ends the loop.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QLayout* inner = item->layout()) {
            clearLayout(inner);
        } else {
            // Null for a spacer, where the delete does nothing.
            delete item->widget();
        }
        // A nested layout is its own item, so this also deletes the `inner` emptied above.
        delete item;
    }
}
namespace {

constexpr int wideGap = 24;
constexpr int stackedGap = 20;

// A 1 px line in the line colour with space around it.
class ThinDivider : public QWidget {
public:
    ThinDivider(int gap, int inset) : gap_(gap), inset_(inset) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // With a gap of 8 the widget is 17 px tall and the line is painted at y = 8.
        setFixedHeight(2 * gap_ + 1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRect(inset_, gap_, width() - 2 * inset_, 1), ToveraColors::of().line);
    }

private:
    int gap_;
    int inset_;
};

QWidget* fieldColumn(TextView* label, QWidget* child) {
    auto* column = new QWidget();
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(label);
    layout->addWidget(child);
    return column;
}

// The height a view asks for at a width, within its own bounds.
int heightAt(QWidget* view, int width) {
    const int wanted = view->hasHeightForWidth() ? view->heightForWidth(width) : view->sizeHint().height();
    // The minimum is applied last: a view that wants 30 px but has a minimum of 44 gets 44.
    return std::max(view->minimumHeight(), std::min(wanted, view->maximumHeight()));
}

}  // namespace

Qt::LayoutDirection moneyDirection() { return ToveraLanguage::isArabic() ? Qt::RightToLeft : Qt::LeftToRight; }

TvTextStyle fieldLabelStyle() { return {14, QFont::Medium, &ToveraColors::mutedText}; }

QWidget* labeledField(const QString& label, QWidget* child, bool merge) {
    auto* text = new TextView(label, fieldLabelStyle());
    // A name the child already carries is kept.
    if (merge && child->accessibleName().isEmpty()) child->setAccessibleName(label);
    return fieldColumn(text, child);
}

QWidget* besideField(QWidget* child) {
    auto* blank = new TextView(QStringLiteral(" "), fieldLabelStyle());
    blank->setAccessibleName(QString());
    return fieldColumn(blank, child);
}

QLabel* selectableValue(const QString& text, const QString& key, bool ltr) {
    auto* value = new QLabel(text);
    value->setObjectName(key);
    // QLabel otherwise detects rich text by itself and would render a value containing tags as
    // markup.
    value->setTextFormat(Qt::PlainText);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    value->setContextMenuPolicy(Qt::DefaultContextMenu);
    if (ltr) value->setLayoutDirection(Qt::LeftToRight);
    return value;
}

TextView* noteText(const QString& text, const QString& key, QFont::Weight weight) {
    auto* note = new TextView(text, {13, weight, &ToveraColors::mutedText});
    note->setObjectName(key);
    return note;
}

TextView* subheading(const QString& text) { return new TextView(text, {15, QFont::DemiBold, &ToveraColors::text}); }

TextView* isolatedText(const QString& text, const TvTextStyle& style, int maxLines) {
    auto* view = new TextView(firstStrongIsolate(text), style);
    view->setMaxLines(maxLines);
    return view;
}

QWidget* thinDivider(int gap, int inset) { return new ThinDivider(gap, inset); }

void wordsDirection(QLineEdit* field) {
    // Reads the page direction on each run instead of capturing it, so a later change of direction
    // is picked up.
    const auto follow = [field] {
        const Qt::LayoutDirection page = QGuiApplication::layoutDirection();
        field->setLayoutDirection(firstStrongDirection(field->text()).value_or(page));
    };
    QObject::connect(field, &QLineEdit::textChanged, field, follow);
    onLookChanged(field, follow);
    // Covers the text the field holds already, for which no change signal will come.
    follow();
}

namespace {

// Places a field's end mark by hand: a layout inside the field would hand the
// field the mark's height and crush it.
class EndMarkPlacer : public QObject {
public:
    // Being a child of the field, the placer lives as long as the field does. It uses the mark
    // without a null check, so the mark must live as long.
    EndMarkPlacer(QLineEdit* field, TextView* mark) : QObject(field), field_(field), mark_(mark) {
        field->installEventFilter(this);
        place();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Resize:
            // Posted to the field when a child such as the mark reports a changed size, as the
            // field has no layout to take that report.
            case QEvent::LayoutRequest:
            case QEvent::LayoutDirectionChange:
                if (watched == field_) place();
                break;
            default:
                break;
        }
        // The event is only observed; the field still handles it.
        return false;
    }

private:
    static constexpr int inset = 12;
    static constexpr int gap = 4;

    void place() {
        const QSize size = mark_->sizeHint();
        const bool rightToLeft = field_->isRightToLeft();
        // For a field 200 px wide and a mark of 20, x is 168 left to right and 12 right to left;
        // the text margin on that side is 24.
        const int x = rightToLeft ? inset : field_->width() - inset - size.width();
        mark_->setGeometry(x, (field_->height() - size.height()) / 2, size.width(), size.height());
        // The field's own padding already keeps more than `inset` clear at its end.
        const int clear = size.width() + gap;
        field_->setTextMargins(rightToLeft ? clear : 0, 0, rightToLeft ? 0 : clear, 0);
    }

    QLineEdit* field_;
    TextView* mark_;
};

}  // namespace

TextView* fieldEndMark(QLineEdit* field, const QString& text, const TvTextStyle& style) {
    auto* mark = new TextView(text, style, field);
    mark->setMaxLines(1);
    new EndMarkPlacer(field, mark);
    return mark;
}

void keepRoomWhenHidden(QWidget* widget) {
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
}

void replaceHeld(QBoxLayout* layout, QWidget*& held, QWidget* next, Qt::Alignment alignment) {
    if (next == held) return;
    // Deletion also takes the widget out of its layout. It happens at once, so the call must not
    // come from a handler running inside `held`.
    delete held;
    held = next;
    if (held != nullptr) layout->addWidget(held, 0, alignment);
}

namespace {

// The old widget stays a child of its parent until the event loop deletes it. Removing it from the
// layout frees its room for the next one, and hiding it keeps it from showing beside its
// replacement.
void retireAfterEvent(QBoxLayout* layout, QWidget* held) {
    if (held == nullptr) return;
    layout->removeWidget(held);
    held->hide();
    held->deleteLater();
}

}  // namespace

void replaceHeldLater(QBoxLayout* layout, QWidget*& held, QWidget* next) {
    if (next == held) return;
    retireAfterEvent(layout, held);
    held = next;
    if (held != nullptr) layout->addWidget(held);
}

void replacePage(QBoxLayout* layout, QWidget*& held, QWidget* next) {
    if (next == held) return;
    retireAfterEvent(layout, held);
    held = next;
    if (held != nullptr) layout->addWidget(held, 1);
}

void rebuildPage(QBoxLayout* layout, QWidget*& held, QWidget* next) {
    // The place is taken from `held` while it is still shown and focused; once the page is
    // replaced, focus would be lost. A null `held` gives an empty place.
    rebuildPage(layout, held, next, PagePlace(held));
}

void rebuildPage(QBoxLayout* layout, QWidget*& held, QWidget* next, const PagePlace& place) {
    if (next == held) return;
    replacePage(layout, held, next);
    // Runs after the new page is in the layout; a null `next` is ignored by restore.
    place.restore(next);
}

PanelColumns::PanelColumns(std::vector<FlexPanel> panels, bool wide, int minimumHeight, QWidget* parent)
    : QWidget(parent), panels_(std::move(panels)), wide_(wide), minimumHeight_(minimumHeight) {
    // Reparenting hands ownership of the views to this widget, so each must be non-null.
    for (const FlexPanel& panel : panels_) panel.view->setParent(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Makes an enclosing layout ask heightForWidth, since the panels' heights depend on their
    // widths.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

std::vector<QRect> PanelColumns::panelRects(int width) const {
    std::vector<QRect> rects;
    if (!wide_) {
        int top = 0;
        for (const FlexPanel& panel : panels_) {
            const int height = heightAt(panel.view, width);
            rects.emplace_back(0, top, width, height);
            top += height + stackedGap;
        }
        return rects;
    }
    int total = 0;
    for (const FlexPanel& panel : panels_) total += panel.flex;
    // Clamped at zero, so a width smaller than the gaps gives empty panels, not negative ones.
    const qreal room = std::max(0, width - wideGap * (static_cast<int>(panels_.size()) - 1));
    // Edges are rounded from the running share, so the widths add up exactly.
    qreal share = 0;
    int gaps = 0;
    for (const FlexPanel& panel : panels_) {
        // Three panels of flex 1 at width 148 share 100 px: edges round to 0, 33, 67 and 100,
        // giving widths 33, 34 and 33 at x = 0, 57 and 115. The lower bound of 1 avoids dividing
        // by zero when every flex is 0.
        const int left = qRound(share * room / std::max(1, total)) + gaps;
        share += panel.flex;
        const int right = qRound(share * room / std::max(1, total)) + gaps;
        const int panelWidth = right - left;
        const QRect rect(left, 0, panelWidth, std::max(minimumHeight_, heightAt(panel.view, panelWidth)));
        // Mirrors the row for right to left: in the example above, the first panel moves from x =
        // 0 to x = 115.
        rects.push_back(QStyle::visualRect(layoutDirection(), QRect(0, 0, width, rect.height()), rect));
        gaps += wideGap;
    }
    return rects;
}

QSize PanelColumns::sizeHint() const {
    int width = 0;
    for (const FlexPanel& panel : panels_) {
        const int hint = panel.view->sizeHint().width();
        width = wide_ ? width + hint : std::max(width, hint);
    }
    if (wide_ && !panels_.empty()) width += wideGap * (static_cast<int>(panels_.size()) - 1);
    return {width, heightForWidth(width)};
}

// Lets a layout make the widget narrower than its panels' hints add up to.
QSize PanelColumns::minimumSizeHint() const { return {0, 0}; }

bool PanelColumns::hasHeightForWidth() const { return true; }

int PanelColumns::heightForWidth(int width) const {
    int height = 0;
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. Stacked panels of 100
    // and 50 px give 170, with no gap after the last.
    for (const QRect& rect : panelRects(width)) height = std::max(height, rect.bottom() + 1);
    return height;
}

void PanelColumns::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const std::vector<QRect> rects = panelRects(width());
    // panelRects returns one rectangle per panel in the same order, so the indexes match.
    for (std::size_t i = 0; i < panels_.size(); ++i) panels_[i].view->setGeometry(rects[i]);
}

bool PanelColumns::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::LayoutDirectionChange) {
        // A panel's new size hint may change the total height, so the parent layout is told to ask
        // again. The panels are also placed right here, because no resize event follows when the
        // size stays the same.
        updateGeometry();
        const std::vector<QRect> rects = panelRects(width());
        for (std::size_t i = 0; i < panels_.size(); ++i) panels_[i].view->setGeometry(rects[i]);
    }
    return handled;
}

PanelColumns* panelColumns(std::vector<FlexPanel> panels, bool wide, int minimumHeight) {
    return new PanelColumns(std::move(panels), wide, minimumHeight);
}

}  // namespace tovera
