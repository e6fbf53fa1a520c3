/*
 * Shows a report's rows in one of three forms: a column table from wideWidth up, a stack of cards
 * below it, and a short text when there are no rows. The rows come from a ReportRows, which is
 * asked for the cells or the card of an index only for the rows shown. The constructor, setRows, a
 * first show and a width change across the limit all go through build(), which picks the form and
 * swaps the content. There is no layout here, so size hints are answered from the current content
 * and its geometry is set by hand.
 */
#include "features/reports/report_table.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

#include "ui/controls/tap_feedback.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/display_formats.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

constexpr int rowHeight = 60;

// One row on a narrow layout: title over detail at the start, figure over
// note at the end, a line along the bottom edge.
class ReportCardView : public QWidget {
public:
    // The start column takes all spare width and the end column only what its figure and note
    // need. An empty note adds no widget. An empty `onTap` is handed on as it is.
    ReportCardView(const ReportCard& card, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), tap_(new TapFeedback(this)) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 10, 16, 10);
        row->setSpacing(12);
        auto* start = new QVBoxLayout;
        start->setSpacing(2);
        start->addWidget(new TextView(card.title, {.size = 15, .weight = QFont::DemiBold}, this));
        start->addWidget(new TextView(card.detail, {.size = 14, .color = &ToveraColors::mutedText}, this));
        start->addStretch(1);
        row->addLayout(start, 1);
        auto* end = new QVBoxLayout;
        end->setSpacing(0);
        // Isolated so that the figure's direction follows its own first strong character, not the
        // text or layout around it.
        auto* figure = new TextView(firstStrongIsolate(card.figure), {.size = 15, .weight = QFont::DemiBold}, this);
        // Aligned twice: this places the text inside its view, the argument below places the view
        // inside the column.
        figure->setAlignment(Qt::AlignTrailing);
        end->addWidget(figure, 0, Qt::AlignTrailing);
        if (!card.note.isEmpty()) {
            auto* note = new TextView(firstStrongIsolate(card.note), {.size = 14, .color = &ToveraColors::mutedText}, this);
            note->setAlignment(Qt::AlignTrailing);
            end->addWidget(note, 0, Qt::AlignTrailing);
        }
        end->addStretch(1);
        row->addLayout(end);
        tap_->setAction(std::move(onTap));
        // Colours are read at paint time, so a changed look needs only a repaint.
        onLookChanged(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ToveraColors& colours = ToveraColors::of();
        QPainter painter(this);
        painter.fillRect(rect(), tap_->overlay(colours.text));
        // The last pixel row: y = 71 for a card 72 high.
        painter.fillRect(QRect(0, height() - 1, width(), 1), colours.line);
    }

private:
    TapFeedback* tap_;
};

// Names a table row and a card alike; tapped() reads the index back by cutting off this same
// prefix, so both must change together.
QString rowKey(int index) { return QStringLiteral("report-row-") + QString::number(index); }

// Compares just the label, flex and numeric flag; a column that differs in anything else counts as
// the same and does not reach the table.
bool sameColumns(const std::vector<TvColumn>& a, const std::vector<TvColumn>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const TvColumn& x, const TvColumn& y) {
        return x.label == y.label && x.flex == y.flex && x.numeric == y.numeric;
    });
}

}  // namespace

TvRowCell cell(const QString& text, bool ltr, bool strong) {
    TvCellPart part = TvCellPart::textOf(text, {.size = 15, .weight = strong ? QFont::DemiBold : QFont::Normal}, 2);
    // Without `ltr` the part keeps the direction textOf gave it.
    if (ltr) part.direction = Qt::LeftToRight;
    return {.lines = {{.parts = {std::move(part)}}}};
}

TvRowCell titleCell(const QString& title, const QString& detail) {
    return {.lines = {{.parts = {TvCellPart::textOf(title, {.size = 15, .weight = QFont::DemiBold}, 2)}},
                      {.parts = {TvCellPart::textOf(detail, {.size = 13, .color = &ToveraColors::mutedText}, 2)}}}};
}

// `wide_` is only a placeholder here; the first build that does not wait sets it from the real
// width.
ReportTable::ReportTable(std::vector<TvColumn> columns, ReportRows rows, int rowLimit, std::function<void(int)> onTap,
                         QWidget* parent)
    : QWidget(parent), columns_(std::move(columns)), rows_(std::move(rows)), rowLimit_(rowLimit),
      onTap_(std::move(onTap)), wide_(true) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    build();
}

void ReportTable::setRows(std::vector<TvColumn> columns, ReportRows rows, int rowLimit,
                          std::function<void(int)> onTap) {
    columns_ = std::move(columns);
    rows_ = std::move(rows);
    rowLimit_ = rowLimit;
    onTap_ = std::move(onTap);
    build();
}

bool ReportTable::hasHeightForWidth() const { return true; }

// Measures the form currently held, even if `width` lies on the other side of the limit; the form
// changes in resizeEvent. Before the first build it is 0.
int ReportTable::heightForWidth(int width) const {
    if (content_ == nullptr) return 0;
    return content_->hasHeightForWidth() ? content_->heightForWidth(width) : content_->sizeHint().height();
}

QSize ReportTable::sizeHint() const {
    const QSize hint = content_ != nullptr ? content_->sizeHint() : QSize();
    // Once laid out, the height at the width it has: at the hint's width every row would be laid out once more.
    const int width = testAttribute(Qt::WA_Resized) && this->width() > 0 ? this->width() : hint.width();
    return {hint.width(), heightForWidth(width)};
}

// Puts no floor under the width, so the layout around can narrow the table until it turns to
// cards.
QSize ReportTable::minimumSizeHint() const { return {0, 0}; }

void ReportTable::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The comparison must match the one in build(), or a width exactly at the limit would rebuild
    // on every resize.
    if (waiting_ || (event->size().width() >= wideWidth) != wide_) build();
    if (content_ != nullptr) content_->setGeometry(rect());
}

bool ReportTable::event(QEvent* event) {
    // Without a layout of its own, the content's new height reaches the layout around as a request.
    if (event->type() == QEvent::LayoutRequest) updateGeometry();
    return QWidget::event(event);
}

void ReportTable::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Covers a table shown without ever being given a size; it is visible by now, so build() no
    // longer waits.
    if (waiting_) build();
}

void ReportTable::build() {
    // Before its first layout the table has no width of its own: the rows wait for one, so that a
    // narrow table is not made wide first.
    waiting_ = !testAttribute(Qt::WA_Resized) && !isVisible();
    if (waiting_) return;
    wide_ = width() >= wideWidth;
    QWidget* const previous = content_;
    // Limit 50 with 12 rows shows 12; a negative limit shows 0. The inner max keeps the upper
    // bound from falling below the lower one, which clamp requires.
    const int shown = std::clamp(rowLimit_, 0, std::max(0, rows_.count));
    if (rows_.count > 0 && wide_) {
        fillTable(shown);
        content_ = table_;
    } else {
        content_ = rows_.count <= 0 ? emptyText() : cards(shown);
    }
    // Cards and the empty text are new on each build, so they always replace the old content; a
    // table that stays keeps its widget and only gets new rows.
    if (previous != content_) {
        // The table is about to be deleted as the old content; fillTable must find null and make a
        // new one next time.
        if (previous != nullptr && previous == table_) table_ = nullptr;
        delete previous;
        content_->setParent(this);
        content_->setGeometry(rect());
        content_->show();
        // The layouts around kept the old content's height for this width; one asked before the posted
        // relayouts run must see the new one.
        for (QWidget* widget = this; widget != nullptr && !widget->isWindow(); widget = widget->parentWidget()) {
            widget->updateGeometry();
        }
    }
    // Needed for a kept table too, as its number of rows may have changed.
    updateGeometry();
}

// Connections are made once, with the widget. Columns are passed on only when they differ from
// those last given, while rows are replaced each time.
void ReportTable::fillTable(int shown) {
    if (table_ == nullptr) {
        table_ = new TvRowsTable(columns_, rowHeight, false, this);
        // Measured at the width it will have, not at a new widget's default.
        table_->resize(width(), 0);
        connect(table_, &TvRowsTable::rowTapped, this, &ReportTable::tapped);
        connect(table_, &TvRowsTable::partPressed, this, [this](const QString& rowKey) { tapped(rowKey); });
        tableColumns_ = columns_;
    } else if (!sameColumns(tableColumns_, columns_)) {
        table_->setColumns(columns_);
        tableColumns_ = columns_;
    }
    std::vector<TvRowData> rows;
    rows.reserve(static_cast<std::size_t>(shown));
    for (int i = 0; i < shown; ++i) {
        rows.push_back({.key = rowKey(i), .cells = rows_.cells(i), .tappable = static_cast<bool>(onTap_)});
    }
    table_->setRows(std::move(rows));
}

void ReportTable::tapped(const QString& rowKey) {
    bool known = false;
    // "report-row-12" gives 12; a key without a number after the prefix leaves `known` false and
    // is ignored.
    const int index = rowKey.mid(QStringLiteral("report-row-").size()).toInt(&known);
    // Queued: the action may replace the report, and this table with it, while the view still handles the press.
    if (known && onTap_) QMetaObject::invokeMethod(this, [tap = onTap_, index] { tap(index); }, Qt::QueuedConnection);
}

// Returned without a parent, like the cards; build() takes it over.
QWidget* ReportTable::emptyText() const {
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(new TextView(
        ToveraLanguage::tr(QStringLiteral("Nothing in this period."), QStringLiteral("لا شيء في هذه الفترة.")),
        {.size = 14, .color = &ToveraColors::mutedText}));
    return holder;
}

QWidget* ReportTable::cards(int shown) const {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < shown; ++i) {
        std::function<void()> tap;
        // Each card holds its own copy of the action and its index, so it needs no key lookup.
        if (onTap_) tap = [tap = onTap_, i] { tap(i); };
        auto* card = new ReportCardView(rows_.card(i), std::move(tap), column);
        card->setObjectName(rowKey(i));
        layout->addWidget(card);
    }
    return column;
}

}  // namespace tovera
