#include "features/reports/report_table.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

#include "ui/controls/tap_feedback.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

constexpr int rowHeight = 60;

// One row on a narrow layout: title over detail at the start, figure over
// note at the end, a line along the bottom edge.
class ReportCardView : public QWidget {
public:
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
        auto* figure = new TextView(card.figure, {.size = 15, .weight = QFont::DemiBold}, this);
        figure->setTextDirection(Qt::LeftToRight);
        figure->setAlignment(Qt::AlignTrailing);
        end->addWidget(figure, 0, Qt::AlignTrailing);
        if (!card.note.isEmpty()) {
            auto* note = new TextView(card.note, {.size = 14, .color = &ToveraColors::mutedText}, this);
            note->setTextDirection(Qt::LeftToRight);
            note->setAlignment(Qt::AlignTrailing);
            end->addWidget(note, 0, Qt::AlignTrailing);
        }
        end->addStretch(1);
        row->addLayout(end);
        tap_->setAction(std::move(onTap));
        onLookChanged(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ToveraColors& colours = ToveraColors::of();
        QPainter painter(this);
        painter.fillRect(rect(), tap_->overlay(colours.text));
        painter.fillRect(QRect(0, height() - 1, width(), 1), colours.line);
    }

private:
    TapFeedback* tap_;
};

QString rowKey(int index) { return QStringLiteral("report-row-") + QString::number(index); }

}  // namespace

ReportTable::ReportTable(std::vector<TvColumn> columns, ReportRows rows, int rowLimit, std::function<void(int)> onTap,
                         QWidget* parent)
    : QWidget(parent), columns_(std::move(columns)), rows_(std::move(rows)), rowLimit_(rowLimit),
      onTap_(std::move(onTap)), wide_(true), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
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

QSize ReportTable::minimumSizeHint() const { return {0, 0}; }

void ReportTable::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (waiting_ || (event->size().width() >= wideWidth) != wide_) build();
}

void ReportTable::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (waiting_) build();
}

void ReportTable::build() {
    // Before its first layout the table has no width of its own: the rows wait for one, so that a
    // narrow table is not made wide first.
    waiting_ = !testAttribute(Qt::WA_Resized) && !isVisible();
    if (waiting_) return;
    wide_ = width() >= wideWidth;
    delete content_;
    content_ = nullptr;
    table_ = nullptr;
    const int shown = std::clamp(rowLimit_, 0, std::max(0, rows_.count));
    if (rows_.count <= 0) {
        content_ = emptyText();
    } else if (wide_) {
        std::vector<TvTableRow> rows;
        for (int i = 0; i < shown; ++i) {
            TvTableRow row{.key = rowKey(i), .cells = rows_.cells(i)};
            if (onTap_) row.onTap = [tap = onTap_, i] { tap(i); };
            rows.push_back(std::move(row));
        }
        table_ = new TvTable(columns_, std::move(rows), rowHeight);
        content_ = table_;
    } else {
        content_ = cards(shown);
    }
    layout_->addWidget(content_);
    updateGeometry();
}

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
        if (onTap_) tap = [tap = onTap_, i] { tap(i); };
        auto* card = new ReportCardView(rows_.card(i), std::move(tap), column);
        card->setObjectName(rowKey(i));
        layout->addWidget(card);
    }
    return column;
}

}  // namespace tovera
