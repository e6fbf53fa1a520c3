/*
 * Passes show and resize events on to a subclass's started() and rebuild(), while showPage() swaps
 * in the drawn page and records its width class.
 */
#include "features/accounting/journal/journal_page_view.h"

#include <QVBoxLayout>

#include "ui/layout_helpers.h"

namespace tovera {

JournalPageView::JournalPageView(const QString& key, QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this)) {
    setObjectName(key);
    layout_->setContentsMargins(0, 0, 0, 0);
}

void JournalPageView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    started();
}

void JournalPageView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // narrow_ is empty until showPage() has run, so earlier resizes rebuild nothing; after that a
    // width of 599 counts as narrow and 600 as wide.
    if (narrow_ && *narrow_ != narrowWindow()) rebuild();
}

bool JournalPageView::narrowWindow() const { return window()->width() < 600; }

void JournalPageView::showPage(QWidget* page, bool narrow) {
    narrow_ = narrow;
    replacePage(layout_, held_, page);
}

}  // namespace tovera
