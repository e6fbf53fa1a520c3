/*
 * Shows discounted lots as a table when the view is wide, as stacked cards when it is narrow, and
 * as a note when there are none. build() makes the content anew from the lots, the language in
 * force and the edit action; it runs at construction, on a change of look and when a resize
 * crosses wideWidth. Since it deletes the previous content, nothing may hold on to a row, card or
 * button across a rebuild. The view's height is whatever its content needs at the given width.
 */
#include "features/lot_discounts/discounted_lots_view.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QStringList>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "features/lot_discounts/lot_helpers.h"
#include "ui/controls/fitted_text.h"
#include "ui/controls/tv_table.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/unit_words.h"

namespace tovera {

namespace {

using L = ToveraLanguage;

QString q(const std::string& text) { return QString::fromStdString(text); }

// Names a lot's row in the table and its card in the narrow layout alike.
QString lotKey(const DiscountedLot& lot) { return QStringLiteral("discounted-lot-") + q(lot.stockId); }

// When no reduced price can be worked out, the box price itself is shown.
QString priceAfter(const DiscountedLot& lot) {
    const std::optional<std::string> after = lotPriceAfter(lot.boxSellingPrice, lot.percent);
    return lotMoney(after ? after : lot.boxSellingPrice);
}

// The lot's unit holds its name, or its code where it has none: either reads as the unit's word.
QString unitText(const QString& unit) { return unitWord(L::isArabic(), unit, unit); }

QString batchText(const DiscountedLot& lot) {
    QString text = lot.batchNumber ? firstStrongIsolate(q(*lot.batchNumber)) : QStringLiteral("—");
    if (lot.unit) text += QStringLiteral(" · ") + unitText(*lot.unit);
    return text;
}

TextView* cell(const QString& text, TvTextStyle style = {.size = 14}, int lines = 2) {
    auto* view = new TextView(text, style);
    view->setMaxLines(lines);
    return view;
}

// Money and figures read left to right in English and right to left in Arabic.
TextView* figure(const QString& text, QFont::Weight weight = QFont::Normal) {
    TextView* view = cell(text, {.size = 14, .weight = weight}, 1);
    view->setTextDirection(L::isArabic() ? Qt::RightToLeft : Qt::LeftToRight);
    view->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    return view;
}

// A card's line along its bottom edge.
class LotCard : public QWidget {
protected:
    // The line is the card's last pixel row: a card 80 high fills y = 79. Its colour is looked up
    // at each paint.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRect(0, height() - 1, width(), 1), ToveraColors::of().line);
    }
};

}  // namespace

DiscountedLotsView::DiscountedLotsView(std::vector<DiscountedLot> lots, OnEdit onEdit, Words emptyText,
                                       QWidget* parent)
    : QWidget(parent), lots_(std::move(lots)), onEdit_(std::move(onEdit)), emptyText_(std::move(emptyText)),
      layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    build();
    // Texts are translated while the widgets are made, so the content is built again rather than
    // updated in place.
    onLookChanged(this, [this] { build(); });
}

// True for every content, because heightForWidth falls back to the size hint of one whose height
// does not depend on its width.
bool DiscountedLotsView::hasHeightForWidth() const { return true; }

int DiscountedLotsView::heightForWidth(int width) const {
    if (content_ == nullptr) return 0;
    return content_->hasHeightForWidth() ? content_->heightForWidth(width) : content_->sizeHint().height();
}

// The height is worked out for the hinted width, so that both halves of the hint describe the same
// layout.
QSize DiscountedLotsView::sizeHint() const {
    const QSize hint = content_ != nullptr ? content_->sizeHint() : QSize();
    return {hint.width(), heightForWidth(hint.width())};
}

void DiscountedLotsView::resizeEvent(QResizeEvent* event) {
    // Rebuilds only when the width passes from one side of wideWidth to the other; other resizes
    // keep the widgets. By the time this event arrives width() already holds the new size, so
    // build() comes to the same answer as the test here.
    QWidget::resizeEvent(event);
    if ((event->size().width() >= wideWidth) != wide_) build();
}

void DiscountedLotsView::build() {
    // Before its first layout the view has no width of its own: it starts wide.
    if (testAttribute(Qt::WA_Resized) || isVisible()) wide_ = width() >= wideWidth;
    // Deleting the widget also takes it out of layout_, so the old and the new content never stand
    // there together.
    delete content_;
    if (lots_.empty()) {
        auto* holder = new QWidget;
        auto* column = new QVBoxLayout(holder);
        column->setContentsMargins(24, 24, 24, 24);
        column->addWidget(noteText(L::tr(emptyText_)));
        content_ = holder;
    } else {
        content_ = wide_ ? table() : cards();
    }
    // The content was made without a parent; adding it here makes this view its owner. The
    // surrounding layout must then be told that the size hint may have changed.
    layout_->addWidget(content_);
    updateGeometry();
}

// Call it only when onEdit_ is set, since the click calls it unchecked. The button carries its own
// copy of the lot, and with this view as the timer's context a pending edit is dropped if the view
// is destroyed first.
QWidget* DiscountedLotsView::editButton(const DiscountedLot& lot) const {
    auto* edit = new TvButton(tvButton(TvButtonKind::secondary), L::tr(QStringLiteral("Edit"), QStringLiteral("تعديل")));
    edit->setObjectName(QStringLiteral("discounted-lot-edit-") + q(lot.stockId));
    // Queued: the action may replace this view, and the button with it.
    connect(edit, &QPushButton::clicked, this, [this, lot] {
        QTimer::singleShot(0, this, [this, lot] { onEdit_(lot); });
    });
    return edit;
}

QWidget* DiscountedLotsView::table() const {
    // A column that not every lot can fill appears once at least one lot has a value for it. Lots
    // made from counter choices name no setter, so without an edit action they give seven columns:
    // three texts, the available quantity and three figures.
    const bool available = std::any_of(lots_.begin(), lots_.end(), [](const DiscountedLot& l) { return l.available; });
    const bool setBy = std::any_of(lots_.begin(), lots_.end(), [](const DiscountedLot& l) { return l.setBy; });
    std::vector<TvColumn> columns = {
        {L::tr(QStringLiteral("Medicine"), QStringLiteral("الدواء")), 200},
        {L::tr(QStringLiteral("Batch"), QStringLiteral("التشغيلة")), 110},
        {L::tr(QStringLiteral("Expiry"), QStringLiteral("تاريخ الانتهاء")), 140},
    };
    if (available) columns.push_back({L::tr(QStringLiteral("Available"), QStringLiteral("المتاح")), 80, true});
    columns.push_back({L::tr(QStringLiteral("Box price"), QStringLiteral("سعر العلبة")), 110, true});
    columns.push_back({L::tr(QStringLiteral("Discount"), QStringLiteral("الخصم")), 80, true});
    columns.push_back({L::tr(QStringLiteral("Price after"), QStringLiteral("السعر بعد الخصم")), 110, true});
    if (setBy) columns.push_back({L::tr(QStringLiteral("Set by"), QStringLiteral("بواسطة")), 150});
    if (onEdit_) columns.push_back({QString(), 90, true});

    std::vector<TvTableRow> rows;
    // The cells must follow the same conditions and order as the columns above, or values land
    // under the wrong heading. A lot lacking a value that others have gets a dash, which keeps its
    // row complete.
    for (const DiscountedLot& lot : lots_) {
        std::vector<QWidget*> cells = {cell(q(lot.productName)), cell(batchText(lot)), cell(lotExpiry(lot.expiryDate))};
        if (available) cells.push_back(figure(firstStrongIsolate(lot.available.value_or(QStringLiteral("—")))));
        cells.push_back(figure(lotMoney(lot.boxSellingPrice)));
        cells.push_back(figure(q(lot.percent) + QLatin1Char('%'), QFont::DemiBold));
        cells.push_back(figure(priceAfter(lot), QFont::DemiBold));
        if (setBy) cells.push_back(cell(lot.setBy.value_or(QStringLiteral("—"))));
        if (onEdit_) cells.push_back(editButton(lot));
        rows.push_back({.key = lotKey(lot), .cells = std::move(cells)});
    }
    auto* table = new TvTable(std::move(columns), std::move(rows), 60);
    table->setObjectName(QStringLiteral("discounted-lots"));
    return table;
}

QWidget* DiscountedLotsView::cards() const {
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("discounted-lots"));
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Limits the price side of a card: in a view 360 wide it gets at most 180, and the name takes
    // the rest.
    const int half = std::max(0, width() / 2);
    for (const DiscountedLot& lot : lots_) {
        auto* card = new LotCard;
        card->setObjectName(lotKey(lot));
        auto* lines = new QVBoxLayout(card);
        lines->setContentsMargins(16, 12, 16, 12);
        lines->setSpacing(8);
        auto* top = new QHBoxLayout;
        top->setSpacing(12);
        auto* start = new QVBoxLayout;
        start->setSpacing(2);
        start->addWidget(new TextView(q(lot.productName), {.size = 15, .weight = QFont::DemiBold}));
        // Unlike the table, each card decides for itself: a missing unit or quantity is left out
        // of the joined line, while a missing batch number still shows as a dash.
        QStringList parts{lot.batchNumber ? firstStrongIsolate(q(*lot.batchNumber)) : QStringLiteral("—")};
        if (lot.unit) parts << unitText(*lot.unit);
        parts << lotExpiry(lot.expiryDate);
        if (lot.available) parts << firstStrongIsolate(*lot.available) + L::tr(QStringLiteral(" available"), QStringLiteral(" متاح"));
        start->addWidget(new TextView(parts.join(QStringLiteral(" · ")), {.size = 14, .color = &ToveraColors::mutedText}));
        top->addLayout(start, 1);
        auto* end = new QWidget;
        end->setMaximumWidth(half);
        auto* endLines = new QVBoxLayout(end);
        endLines->setContentsMargins(0, 0, 0, 0);
        endLines->setSpacing(0);
        auto* after = new FittedText(priceAfter(lot), {.size = 16, .weight = QFont::Bold});
        endLines->addWidget(after, 0, Qt::AlignTrailing);
        // The two languages order the words differently, so each builds its whole sentence.
        const QString was = L::isArabic()
                                ? QStringLiteral("كان ") + lotMoney(lot.boxSellingPrice) + QStringLiteral(" · خصم ") +
                                      q(lot.percent) + QLatin1Char('%')
                                : QStringLiteral("was ") + lotMoney(lot.boxSellingPrice) + QStringLiteral(" · ") +
                                      q(lot.percent) + QStringLiteral("% off");
        auto* before = new FittedText(was, {.size = 13, .color = &ToveraColors::mutedText});
        endLines->addWidget(before, 0, Qt::AlignTrailing);
        top->addWidget(end, 0, Qt::AlignTop);
        lines->addLayout(top);
        if (lot.setBy || onEdit_) {
            auto* bottom = new QHBoxLayout;
            // Without a setter the empty text still takes the stretch, which keeps the edit button
            // at the trailing edge.
            bottom->addWidget(new TextView(lot.setBy.value_or(QString()), {.size = 13, .color = &ToveraColors::mutedText}), 1);
            if (onEdit_) bottom->addWidget(editButton(lot));
            lines->addLayout(bottom);
        }
        layout->addWidget(card);
    }
    return column;
}

}  // namespace tovera
