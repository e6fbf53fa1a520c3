/*
 * Draws the hub of report cards in one of two forms, a grid of tiles or a phone list. The
 * constructor builds the wide form at once, and a resize that crosses the phone limit has
 * rebuild() make the whole page anew in the other form. Both forms read the same cards in the same
 * order, and the links decide which of them can be opened.
 */
#include "features/accounting/reports/reports_hub_screen.h"

#include <QVBoxLayout>

#include "features/accounting/common/page.h"
#include "features/accounting/reports/report_parts.h"
#include "features/accounting/reports/reports_routes.h"
#include "frames/nav_icons.h"
#include "ui/controls/filled_box.h"
#include "ui/controls/list_item_card.h"
#include "ui/controls/tap_feedback.h"
#include "ui/controls/tile_rows_layout.h"
#include "ui/controls/tovera_panel.h"
#include "ui/design/text_view.h"
#include "ui/layout_helpers.h"

namespace tovera::accounting {

namespace {

QWidget* reportTile(const ReportCard& card, std::function<void()> open) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* square = new FilledBox(&ToveraColors::softAccent, 10);
    square->setFixedSize(36, 36);
    auto* squareLayout = new QVBoxLayout(square);
    squareLayout->setContentsMargins(0, 0, 0, 0);
    const NavGlyph glyph = navIcon(QStringLiteral("accounting-nav-reports"));
    squareLayout->addWidget(new IconGlyph(glyph.name, 18, &ToveraColors::brand, glyph.form), 0, Qt::AlignCenter);
    column->addWidget(square, 0, Qt::AlignLeading);
    column->addSpacing(14);
    auto* title = new TextView(ToveraLanguage::tr(card.title), {.size = 17, .weight = QFont::DemiBold});
    // A long title wraps onto a second line rather than being cut.
    title->setObjectName(QStringLiteral("report-title-") + card.key);
    // The title and the subtitle may take two lines each, so a tile can outgrow its minimum height
    // of 152.
    title->setMaxLines(2);
    column->addWidget(title);
    column->addSpacing(6);
    auto* subtitle = new TextView(ToveraLanguage::tr(card.subtitle), {.size = 13, .color = &ToveraColors::mutedText});
    subtitle->setMaxLines(2);
    column->addWidget(subtitle);
    // The stretch takes up spare height at the bottom, so icon and texts stay at the top when the
    // tile is taller than they need.
    column->addStretch(1);
    auto* tile = new ToveraPanel(content, EdgeInsets::all(20), 12);
    tile->setObjectName(QStringLiteral("report-card-") + card.key);
    tile->setMinimumHeight(152);
    auto* tap = new TapFeedback(tile);
    tap->setAction(std::move(open));
    return tile;
}

QWidget* reportListCard(const ReportCard& card, std::function<void()> open) {
    auto* item = new ListItemCard(ToveraLanguage::tr(card.title), ToveraLanguage::tr(card.subtitle));
    item->setObjectName(QStringLiteral("report-card-") + card.key);
    item->setOnTap(std::move(open));
    return item;
}

}  // namespace

// The limits belong to the wider step: 1100 gives 4 columns and 1099 gives 3, 760 gives 3 and 759
// gives 2.
int reportHubColumns(int width) { return width >= 1100 ? 4 : width >= 760 ? 3 : 2; }

ReportsHubScreen::ReportsHubScreen(const AccountingScope& scope, AccountingLinks links, QWidget* parent)
    : QWidget(parent), scope_(scope), links_(std::move(links)), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    // The window's width is not settled during construction, so the wide form is built first and
    // the first resize event swaps it if the window is phone-wide.
    rebuild(false);
}

void ReportsHubScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Only a change of form rebuilds; other resizes keep the cards that are there.
    if (const bool phone = phoneLayout(this); phone != phone_) rebuild(phone);
}

void ReportsHubScreen::rebuild(bool phone) {
    // Stored before anything is built, so a resize event arriving during the rebuild compares
    // equal and does not start another one.
    phone_ = phone;
    auto* cards = new QWidget;
    QLayout* cardsLayout = nullptr;
    if (phone) {
        auto* list = new QVBoxLayout(cards);
        list->setSpacing(8);
        cardsLayout = list;
    } else {
        // The column count is worked out from the width given to the layout, so going from 4 to 3
        // columns needs no rebuild.
        cardsLayout = new TileRowsLayout(cards, 20, [](int width, int) { return reportHubColumns(width); });
    }
    cardsLayout->setContentsMargins(0, 0, 0, 0);
    for (const ReportCard& card : reportCards()) {
        // A card of a page the tree does not hold yet leads nowhere, like the sidebar's entries.
        std::function<void()> open;
        // The closure copies the navigate function and the route, so a tap needs neither this loop
        // nor links_. For a route the links do not lead to, the function stays empty.
        if (links_.leadsTo(card.route)) open = [navigate = links_.navigate, route = card.route] { navigate(route); };
        QWidget* shown = phone ? reportListCard(card, open) : reportTile(card, open);
        // An empty function converts to false, which disables the card.
        shown->setEnabled(static_cast<bool>(open));
        cardsLayout->addWidget(shown);
    }
    // The phone subtitle spells the number 23 out in both languages, so it has to change together
    // with the array behind reportCards().
    auto* page = new AccountingPage(
        scope_, {.title = ToveraLanguage::tr(QStringLiteral("Reports"), QStringLiteral("التقارير")),
                 .subtitle = phone ? ToveraLanguage::tr(QStringLiteral("23 reports"), QStringLiteral("23 تقريرًا"))
                                   : ToveraLanguage::tr(QStringLiteral("Every report filters by dates and branches, "
                                                                       "compares with an earlier period, exports and prints."),
                                                        QStringLiteral("كل تقرير يُفلتر بالتاريخ والفروع ويقارن بفترة "
                                                                       "سابقة ويُصدَّر ويُطبع.")),
                 .titleKey = QStringLiteral("reports-title"),
                 .children = {cards}});
    rebuildPage(layout_, held_, page);
}

}  // namespace tovera::accounting
