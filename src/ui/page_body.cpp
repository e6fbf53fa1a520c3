#include "ui/page_body.h"

#include <QApplication>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ui/controls/busy_bar.h"
#include "ui/controls/kpi_row.h"
#include "ui/design/text_view.h"
#include "ui/design/window_rules.h"
#include "ui/kept_place.h"

namespace tovera {

namespace {

constexpr int narrowBelow = 600;
constexpr int kGapUnderNotice = 16;

// The fixed action bar: on the surface with a line along its top.
class StickyActions : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        const ToveraColors& colours = ToveraColors::of();
        QPainter painter(this);
        painter.fillRect(rect(), colours.surface);
        painter.fillRect(QRect(0, 0, width(), 1), colours.line);
    }
};

// Takes the keyboard focus on a press that no control inside took, unless
// the focus already is inside the page; the keyboard's traversal skips it.
class PageFocusHolder : public QWidget {
public:
    PageFocusHolder() {
        setObjectName(QStringLiteral("page-focus"));
        setFocusPolicy(Qt::NoFocus);
        setAutoFillBackground(false);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        QWidget* focused = QApplication::focusWidget();
        if (focused == nullptr || (focused != this && !isAncestorOf(focused))) setFocus(Qt::MouseFocusReason);
        QWidget::mousePressEvent(event);
    }
};

QVBoxLayout* bareColumn(QWidget* owner) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

}  // namespace

QWidget* pageTitle(const QString& title, const QString& subtitle, const QString& titleKey, bool narrow, bool inset) {
    auto* heading = new QWidget;
    heading->setObjectName(QStringLiteral("page-title"));
    auto* layout = new QVBoxLayout(heading);
    const int side = !inset ? 0 : narrow ? 16 : 32;
    layout->setContentsMargins(side, narrow ? 12 : 24, side, 0);
    layout->setSpacing(6);
    auto* text = new TextView(title, {.size = narrow ? 24.0 : 28.0, .weight = QFont::Bold});
    if (!titleKey.isEmpty()) text->setObjectName(titleKey);
    layout->addWidget(text);
    if (!subtitle.isEmpty()) {
        layout->addWidget(new TextView(subtitle, {.size = 15, .color = &ToveraColors::mutedText}));
    }
    return heading;
}

int PageBody::fillHeightFor(const PageBodySetup& setup, bool wide, std::optional<int> available) {
    if (!wide || !available || (!setup.notices.empty() && !setup.fillWithNotices)) return 0;
    int reserved = 104;
    if (!setup.kpis.empty()) reserved += 116;
    if (setup.toolbar != nullptr) reserved += setup.toolbarHeight + 24;
    return std::max(0, *available - reserved - 8);
}

PageBody::PageBody(PageBodySetup setup, QWidget* parent)
    : QWidget(parent), setup_(std::move(setup)), scroll_(new QScrollArea), sticky_(new StickyActions),
      // Owned from the start: a body replaced before its first layout must not leave it behind.
      actionsEnd_(new QWidget(this)) {
    auto* inner = new QWidget;
    auto* innerLayout = bareColumn(inner);
    busyBar_ = new BusyBar(inner, setup_.busy);
    busyBar_->setBarKey(QStringLiteral("page-busy-bar"));
    bareColumn(this)->addWidget(busyBar_);

    scroll_->setObjectName(setup_.scrollKey);
    // The focus holder inside decides where a press puts the focus.
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    innerLayout->addWidget(scroll_, 1);

    sticky_->setObjectName(QStringLiteral("page-sticky-actions"));
    stickyLayout_ = new QVBoxLayout(sticky_);
    innerLayout->addWidget(sticky_);

    auto* holder = new PageFocusHolder;
    column_ = bareColumn(holder);
    // Under the title, which is inserted over it: what the page shows over its controls goes on from here.
    column_->addWidget(scrollHead());
    auto* area = new QWidget;
    area_ = new QVBoxLayout(area);
    area_->setSpacing(0);
    column_->addWidget(area);
    column_->addStretch(1);
    column_->addWidget(scrollFoot());
    scroll_->setWidget(holder);

    actionsEndLayout_ = bareColumn(actionsEnd_);
    actionsEndLayout_->addSpacing(20);
    if (setup_.toolbar != nullptr && setup_.toolbarFirst) {
        area_->addWidget(setup_.toolbar);
        area_->addSpacing(setup_.toolbarGap);
    }
    for (QWidget* notice : setup_.notices) {
        area_->addWidget(notice);
        // A notice the page hid takes its gap with it, so a kept place for notices costs nothing while empty.
        const bool hidden = notice->isHidden() && notice->testAttribute(Qt::WA_WState_ExplicitShowHide);
        auto* gap = new QSpacerItem(0, hidden ? 0 : kGapUnderNotice, QSizePolicy::Minimum, QSizePolicy::Fixed);
        area_->addItem(gap);
        noticeGaps_.emplace_back(notice, gap);
        notice->installEventFilter(this);
    }
    if (!setup_.kpis.empty()) {
        area_->addWidget(new KpiRow(setup_.kpis, setup_.minKpiColumns));
        area_->addSpacing(20);
    }
    if (setup_.toolbar != nullptr && !setup_.toolbarFirst) {
        area_->addWidget(setup_.toolbar);
        area_->addSpacing(setup_.toolbarGap);
    }
    sticky_->hide();
    actionsEnd_->hide();
}

void PageBody::setBusy(bool busy) { busyBar_->setBusy(busy); }

bool PageBody::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) {
        for (const auto& [notice, gap] : noticeGaps_) {
            if (notice != watched) continue;
            gap->changeSize(0, event->type() == QEvent::ShowToParent ? kGapUnderNotice : 0, QSizePolicy::Minimum,
                            QSizePolicy::Fixed);
            area_->invalidate();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PageBody::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A body hidden by its holder, such as a replaced page awaiting deletion, builds nothing: its content would
    // take the parts the page that replaced it keeps (a grab sends it the resize it never had).
    if (isHidden() && testAttribute(Qt::WA_WState_ExplicitShowHide)) return;
    arrange();
}

void PageBody::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    arrange();
}

void PageBody::arrange() {
    const int side = pageSide(this);
    const bool narrow = window()->width() < narrowBelow;
    if (heading_ == nullptr || narrow != builtNarrow_) {
        builtNarrow_ = narrow;
        delete heading_;
        heading_ = pageTitle(setup_.title, setup_.subtitle, setup_.titleKey, narrow);
        column_->insertWidget(0, heading_);
    }
    area_->setContentsMargins(side, setup_.topPadding, side, 8);

    const int width = std::max(0, this->width() - 2 * side);
    const bool wide = width >= setup_.wideWidth;
    const bool sticky = setup_.actions != nullptr && width >= setup_.wideWidth;
    if (setup_.actions != nullptr) {
        if (sticky) {
            stickyLayout_->setContentsMargins(side, 12, side, 12);
            stickyLayout_->addWidget(setup_.actions);
        } else {
            actionsEndLayout_->addWidget(setup_.actions);
        }
        sticky_->setVisible(sticky);
        actionsEnd_->setVisible(!sticky);
    }
    const int stickyHeight = sticky ? sticky_->sizeHint().height() : 0;
    const int fill = fillHeightFor(setup_, wide, height() - stickyHeight);
    if (!builtWide_ || *builtWide_ != wide) {
        builtWide_ = wide;
        QWidget* next = setup_.content(PageContentSize{fill, wide, width});
        // A page that hands back the content it built once keeps it: it is not deleted under it.
        if (next != content_) {
            if (content_ != nullptr) {
                area_->removeWidget(content_);
                content_->deleteLater();
            }
            content_ = next;
            area_->addWidget(content_);
            area_->removeWidget(actionsEnd_);
            area_->addWidget(actionsEnd_);
        }
    }
    content_->setMinimumHeight(fill);
}

}  // namespace tovera
