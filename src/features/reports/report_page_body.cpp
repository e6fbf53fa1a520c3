/*
 * Puts a header and two panels into one scrolling column and switches the panels between side by
 * side and stacked as the width changes. A resize runs arrange(), which rebuilds the row only when
 * that choice flips and emits the available width only when it differs from the last. The header's
 * height comes in separately through the event filter, and fillPanels() combines it with the
 * viewport's height.
 */
#include "features/reports/report_page_body.h"

#include <QEvent>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "ui/design/window_rules.h"
#include "ui/layout_helpers.h"

namespace tovera {
namespace {

constexpr int bottomSpace = 8;

QVBoxLayout* bareColumn(QWidget* owner) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

}  // namespace

ReportPageBody::ReportPageBody(QWidget* header, QWidget* listPanel, QWidget* detailPanel, int listFlex,
                               int detailFlex, QWidget* parent)
    : QWidget(parent), header_(header), listPanel_(listPanel), detailPanel_(detailPanel), listFlex_(listFlex),
      detailFlex_(detailFlex), scroll_(new QScrollArea) {
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    bareColumn(this)->addWidget(scroll_);

    auto* inner = new QWidget;
    column_ = bareColumn(inner);
    column_->addWidget(header_);
    panelsHolder_ = new QWidget(inner);
    panelsLayout_ = bareColumn(panelsHolder_);
    column_->addWidget(panelsHolder_);
    column_->addStretch(1);
    scroll_->setWidget(inner);
    // The header and the viewport can change size while the page does not, so their own resizes
    // are watched as well.
    header_->installEventFilter(this);
    scroll_->viewport()->installEventFilter(this);
    arrange();
}

int ReportPageBody::availableWidthFor(int pageWidth) { return std::max(0, pageWidth - 64); }

int ReportPageBody::availableWidth() const { return availableWidthFor(width()); }

void ReportPageBody::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

bool ReportPageBody::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        if (watched == header_) {
            const int height = static_cast<QResizeEvent*>(event)->size().height();
            // Taken after the layout that measured it; a page gone by then stores nothing.
            if (height != headerHeight_) QTimer::singleShot(0, this, [this, height] { measured(height); });
        } else if (watched == scroll_->viewport()) {
            fillPanels();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ReportPageBody::arrange() {
    const int available = availableWidth();
    const bool wide = available >= wideWidth;
    const int side = pageSide(this);
    panelsLayout_->setContentsMargins(side, 0, side, bottomSpace);
    // wide_ starts false, so without built_ a narrow first layout would count as unchanged and the
    // panels would never be placed.
    if (!built_ || wide != wide_) {
        built_ = true;
        wide_ = wide;
        // The panels outlive the row that holds them.
        listPanel_->setParent(nullptr);
        detailPanel_->setParent(nullptr);
        delete panels_;
        panels_ = panelColumns({{listFlex_, listPanel_}, {detailFlex_, detailPanel_}}, wide_, 0);
        panelsLayout_->addWidget(panels_);
        fillPanels();
    }
    // lastWidth_ starts at -1, which no available width can equal, so the first call emits too.
    if (available != lastWidth_) {
        lastWidth_ = available;
        emit availableWidthChanged(available);
    }
}

void ReportPageBody::measured(int height) {
    // Several measurements may be queued before the first runs; a repeated height ends here.
    if (height == headerHeight_) return;
    headerHeight_ = height;
    fillPanels();
}

void ReportPageBody::fillPanels() {
    int fill = 0;
    // With a viewport 700 high and a header of 120 the panels get at least 700 - 120 - 8 = 572.
    // Stacked, or before the header is measured, the minimum is 0.
    if (wide_ && headerHeight_) fill = std::max(0, scroll_->viewport()->height() - *headerHeight_ - bottomSpace);
    listPanel_->setMinimumHeight(fill);
    detailPanel_->setMinimumHeight(fill);
}

}  // namespace tovera
