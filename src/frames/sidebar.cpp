/*
 * Builds one scrolling column from the logo, names, entries and footer lines, and paints the
 * surface and edge line on the viewport. The entries are fixed at construction, while setFooter
 * can swap the footer lines later through the layout the constructor gave footer_. A click on an
 * entry passes its route to the navigate function.
 */
#include "frames/sidebar.h"

#include <QPainter>
#include <QVBoxLayout>

#include "frames/nav_item.h"
#include "ui/controls/brand_logo.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_colors.h"

namespace tovera {

Sidebar::Sidebar(const SidebarSetup& setup, const std::vector<NavEntry>& entries, std::vector<QWidget*> footer,
                 bool inDrawer, std::function<void(const QString&)> navigate, QWidget* parent)
    : QScrollArea(parent), inDrawer_(inDrawer), footer_(new QWidget) {
    if (!inDrawer) setObjectName(QStringLiteral("frame-sidebar"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // At desk heights the entries and status lines overrun; the slim bar shows that the rest is below.
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);

    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    // Slim side insets: an entry's label keeps one line beside its count badge.
    column->setContentsMargins(10, 24, 10, 16);
    column->setSpacing(0);
    column->addWidget(new BrandLogo(168), 0, Qt::AlignLeading);
    column->addSpacing(16);
    auto* title = new TextView(setup.title, {.size = 13, .weight = QFont::Bold, .color = &ToveraColors::mutedText});
    title->setMaxLines(1);
    column->addWidget(title);
    column->addSpacing(4);
    auto* name = new TextView(setup.userName, {.size = 15, .weight = QFont::DemiBold});
    name->setObjectName(QStringLiteral("frame-sidebar-user"));
    name->setMaxLines(2);
    column->addWidget(name);
    column->addSpacing(20);

    // Drawer items are at least 48 high: a set height of 40 becomes 48 there and stays 40 in the
    // fixed sidebar.
    const int itemHeight = inDrawer ? std::max(setup.itemHeight, 48) : setup.itemHeight;
    for (std::size_t index = 0; index < entries.size(); ++index) {
        if (index > 0) column->addSpacing(2);
        auto* item = new NavItem(entries[index], itemHeight);
        // Copied because the click handler outlives the entries reference.
        const QString route = entries[index].route;
        connect(item, &QAbstractButton::clicked, this, [navigate, route] { navigate(route); });
        column->addWidget(item);
    }
    column->addStretch(1);
    auto* lines = new QVBoxLayout(footer_);
    lines->setContentsMargins(0, 16, 0, 0);
    lines->setSpacing(setup.footerGap);
    column->addWidget(footer_);
    // footer_ needs its layout by now, which setFooter fills, and its place in the column, since
    // showing a widget without a parent would open it as a window.
    setFooter(std::move(footer));
    setWidget(content);
}

void Sidebar::setFooter(std::vector<QWidget*> footer) {
    // Deleted later: the change may come from a tap on one of the old lines.
    while (QLayoutItem* item = footer_->layout()->takeAt(0)) {
        item->widget()->hide();
        item->widget()->deleteLater();
        // The layout item does not own its widget, hence the two separate deletions.
        delete item;
    }
    for (QWidget* line : footer) footer_->layout()->addWidget(line);
    // An empty footer is hidden, so its top margin of 16 takes no room.
    footer_->setVisible(!footer.empty());
}

void Sidebar::paintEvent(QPaintEvent* event) {
    const ToveraColors& colours = ToveraColors::of();
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), colours.surface);
    if (!inDrawer_) {
        // The end edge is x 219 in a viewport 220 wide, or x 0 when the layout runs right to left.
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        painter.fillRect(QRect(rtl ? 0 : viewport()->width() - 1, 0, 1, viewport()->height()), colours.line);
    }
    QScrollArea::paintEvent(event);
}

}  // namespace tovera
