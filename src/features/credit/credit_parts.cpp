/*
 * Builds the shared look of the credit pages: tab strip, page frame, failure panel, table, phone
 * cards and small text helpers. A page gives CreditPage a builder; the first show runs it, and a
 * resize across the phone width runs it again, so its widgets must be made anew on each call.
 * CreditTable keeps a function from index to row and calls it for drawing and for taps, so eager
 * and lazy rows share one path. Phone cards exist both as widgets and as table rows, and the two
 * forms have to be kept alike by hand.
 */
#include "features/credit/credit_parts.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "features/accounting/common/accounting_failure.h"
#include "features/accounting/common/money_text.h"
#include "features/accounting/common/state_panels.h"
#include "features/credit/credit_scope.h"
#include "features/credit/credit_words.h"
#include "ui/controls/action_styles.h"
#include "ui/controls/kpi_tile.h"
#include "ui/controls/status_chip.h"
#include "ui/controls/wrap_layout.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_colors.h"
#include "ui/design/window_rules.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/page_body.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

using L = ToveraLanguage;

// Styles point at a palette entry instead of holding a colour value.
const TvTextStyle kMuted{.size = 13, .color = &ToveraColors::mutedText};
const TvTextStyle kHeader{.size = 13, .weight = QFont::DemiBold, .color = &ToveraColors::mutedText};

QWidget* wrapRow(const std::vector<QWidget*>& items, int gap) {
    auto* row = new QWidget;
    auto* layout = new WrapLayout(row, gap);
    for (QWidget* item : items) layout->addWidget(item);
    return row;
}

QWidget* column(const std::vector<QWidget*>& items, int spacing = 0) {
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* item : items) layout->addWidget(item);
    return holder;
}

// Stacks header, cards, action, footer, tools and tab strip, in that order. The setup must hold
// phoneCards, which is dereferenced unchecked; rebuild calls this only when they are there.
QWidget* phoneColumn(CreditPageSetup& setup, QWidget* tabs) {
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QWidget* item : setup.phoneHeader) {
        layout->addWidget(item, 0, Qt::AlignLeading);
        layout->addSpacing(12);
    }
    for (QWidget* card : *setup.phoneCards) {
        layout->addWidget(card);
        layout->addSpacing(8);
    }
    if (setup.phoneAction) {
        layout->addSpacing(8);
        layout->addWidget(setup.phoneAction);
    }
    for (QWidget* item : setup.phoneFooter) layout->addWidget(item, 0, Qt::AlignHCenter);
    // Given phoneTools replace the filters even when the list is empty, so an empty list shows no
    // tools, while leaving it unset falls back to the filters.
    for (QWidget* item : setup.phoneTools ? *setup.phoneTools : setup.filters) {
        layout->addSpacing(12);
        layout->addWidget(item);
    }
    layout->addSpacing(20);
    // The strip does not wrap on a phone, so it gets a scroll area of its own and four wide
    // toggles need not widen the page.
    auto* sideways = new QScrollArea;
    sideways->setFrameShape(QFrame::NoFrame);
    sideways->setWidgetResizable(true);
    sideways->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sideways->setWidget(tabs);
    // A scroll area does not take its content's height by itself, so it is pinned to the strip's
    // hint plus 4: a hint of 38 gives 42.
    sideways->setFixedHeight(tabs->sizeHint().height() + 4);
    layout->addWidget(sideways);
    return holder;
}

// Puts the tab strip over an optional toolbar. It also serves a narrow window whose page gave no
// phone cards, which is why it needs to know the window's kind.
QWidget* wideHeader(CreditPageSetup& setup, QWidget* tabs, bool phoneWindow) {
    QWidget* toolbar = nullptr;
    if (!setup.filters.empty() || !setup.actions.empty()) {
        if (phoneWindow) {
            // Too narrow for one line: filters come first, then actions, stacked 10 apart.
            std::vector<QWidget*> items = setup.filters;
            items.insert(items.end(), setup.actions.begin(), setup.actions.end());
            toolbar = column(items, 10);
        } else {
            toolbar = new QWidget;
            auto* line = new QHBoxLayout(toolbar);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(12);
            // The filters take all spare width and wrap within it; the actions keep their own
            // width at the trailing edge, level with the first filter row.
            line->addWidget(wrapRow(setup.filters, 12), 1);
            auto* actions = wrapRow(setup.actions, 12);
            line->addWidget(actions, 0, Qt::AlignTrailing | Qt::AlignTop);
        }
    }
    auto* header = new QWidget;
    auto* layout = new QVBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tabs);
    // With neither filters nor actions the 20 gap is left out too, so the header is just the
    // strip.
    if (toolbar) {
        layout->addSpacing(20);
        layout->addWidget(toolbar);
    }
    return header;
}

}  // namespace

QString creditTabRoute(CreditTab tab) {
    switch (tab) {
        case CreditTab::accounts: return QStringLiteral("/human/credit");
        case CreditTab::companies: return QStringLiteral("/human/credit/companies");
        case CreditTab::claims: return QStringLiteral("/human/credit/claims");
        case CreditTab::payments: return QStringLiteral("/human/credit/payments");
    }
    // Reached only by a value outside the four enumerators; the switch has no default, so a
    // compiler can warn when a new tab lacks a case.
    return {};
}

QString creditTabTitle(CreditTab tab) {
    switch (tab) {
        case CreditTab::accounts: return L::tr(QStringLiteral("Customer accounts"), QStringLiteral("حسابات العملاء"));
        case CreditTab::companies: return L::tr(QStringLiteral("Insurance companies"), QStringLiteral("شركات التأمين"));
        case CreditTab::claims: return L::tr(QStringLiteral("Claims"), QStringLiteral("المطالبات"));
        case CreditTab::payments: return L::tr(QStringLiteral("Payments received"), QStringLiteral("المدفوعات المستلمة"));
    }
    return {};
}

QString creditAreaTitle() { return L::tr(QStringLiteral("Credit and insurance"), QStringLiteral("الآجل والتأمين")); }

QString creditAreaSubtitle() {
    return L::tr(QStringLiteral("Customers who buy on account, insurance companies, their claims and the money they pay"),
                 QStringLiteral("العملاء الذين يشترون على الحساب وشركات التأمين ومطالباتها والمبالغ التي يدفعونها"));
}

QWidget* creditTabs(const CreditScope& scope, CreditTab current, bool phone) {
    std::vector<QWidget*> buttons;
    for (const CreditTab tab : {CreditTab::accounts, CreditTab::companies, CreditTab::claims, CreditTab::payments}) {
        // The object name follows the enum's order: accounts is credit-tab-0 and payments
        // credit-tab-3. Reordering the enum renames the toggles.
        const int index = static_cast<int>(tab);
        // Copied so that a click does not reach back into the scope.
        auto navigate = scope.navigate;
        buttons.push_back(new ToggleButton(
            tab == current, QStringLiteral("credit-tab-%1").arg(index), creditTabTitle(tab),
            [tab, current, navigate] {
                if (tab != current && navigate) navigate(creditTabRoute(tab));
            },
            ToggleButton::Size{.height = phone ? 38 : 44, .width = phone ? 0 : 180}));
    }
    if (!phone) return wrapRow(buttons, 8);
    // One unwrapped line, since phoneColumn scrolls it sideways; the closing stretch keeps the
    // toggles together at the leading edge.
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    for (QWidget* button : buttons) line->addWidget(button);
    line->addStretch(1);
    return row;
}

// Nothing is built yet: the layout depends on the window, so the first build waits for showEvent.
// The scope is kept by reference and read at each rebuild, so it must outlive the page.
CreditPage::CreditPage(const CreditScope& scope, Build build, QWidget* parent)
    : QWidget(parent), scope_(scope), build_(std::move(build)), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
}

void CreditPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // An empty phone_ means never built. Hiding and showing the page again therefore keeps its
    // widgets and what was typed in them.
    if (!phone_) rebuild();
}

void CreditPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Resizes before the first show are ignored, and later ones rebuild only when the phone width
    // is crossed, so dragging a window edge does not remake the page each step.
    if (phone_ && *phone_ != phoneLayout(this)) rebuild();
}

void CreditPage::rebuild() {
    const bool phoneWindow = phoneLayout(this);
    // Set before the builder runs, so phone() already gives the new layout if the builder asks,
    // and resizeEvent compares against it next time.
    phone_ = phoneWindow;
    CreditPageSetup setup = build_(phoneWindow);
    // Both conditions count: a narrow window without cards takes the other branch, with
    // phone-sized tabs and a stacked toolbar.
    const bool cards = phoneWindow && setup.phoneCards.has_value();
    PageBodySetup body;
    body.notices = setup.notices;
    if (cards) {
        // Falls back step by step: phone title, page title, then the area's title.
        body.title = setup.phoneTitle.value_or(setup.title.value_or(creditAreaTitle()));
        body.subtitle = setup.phoneSubtitle ? *setup.phoneSubtitle : setup.subtitle.value_or(QString());
        QWidget* content = phoneColumn(setup, creditTabs(scope_, setup.tab, true));
        // The content is built once, above; the callback ignores the offered size and hands over
        // that same widget.
        body.content = [content](PageContentSize) { return content; };
        // The layout not shown builds nothing, but a caller may hand both.
        for (QWidget* unused : setup.kpis) unused->deleteLater();
        if (setup.body) setup.body->deleteLater();
    } else {
        body.title = setup.title.value_or(creditAreaTitle());
        body.subtitle = setup.subtitle.value_or(QString());
        body.kpis = setup.kpis;
        // Asks for as many columns as there are tiles, so four tiles ask for four.
        body.minKpiColumns = static_cast<int>(setup.kpis.size());
        const bool toolbar = !setup.filters.empty() || !setup.actions.empty();
        body.toolbar = wideHeader(setup, creditTabs(scope_, setup.tab, phoneWindow), phoneWindow);
        // With a toolbar, 108 is the wide strip's 44, the gap of 20 and 44 for one toolbar row;
        // without one only the strip's 44 remains. Change it together with the sizes in creditTabs
        // and wideHeader.
        body.toolbarHeight = toolbar ? 108 : 44;
        body.toolbarFirst = true;
        // A page without a body still needs a content widget, so an empty one stands in.
        QWidget* content = setup.body ? setup.body : new QWidget;
        body.content = [content](PageContentSize) { return content; };
        // Cards handed over along with a body, as creditFailureView does, are placed in no layout
        // here, so they would stay allocated unless deleted.
        if (setup.phoneCards) {
            for (QWidget* unused : *setup.phoneCards) unused->deleteLater();
        }
    }
    replaceHeld(layout_, held_, new PageBody(std::move(body)));
}

// Retry is dropped in the every-branch case, because loading again cannot change the account's
// access.
QWidget* creditFailurePanel(const AccountingFailure& failure, std::function<void()> retry) {
    const QString text = creditFailureText(failure);
    if (needsEveryBranch(failure)) {
        return new AccountingStatePanel(
            {.key = QStringLiteral("credit-every-branch"),
             .icon = QStringLiteral("lock"),
             .title = L::tr(QStringLiteral("Credit and insurance needs access to every branch"),
                            QStringLiteral("الآجل والتأمين يحتاج إلى الوصول إلى كل الفروع")),
             .text = text,
             .tone = TvTone::info});
    }
    auto* again = new TvButton(actionStyle(TvButtonKind::secondary, 48),
                               L::tr(QStringLiteral("Try again"), QStringLiteral("حاول مرة أخرى")));
    again->setObjectName(QStringLiteral("credit-retry"));
    // The button is the connection's context and the lambda owns retry, so both go with the
    // button. An empty retry makes the click do nothing.
    QObject::connect(again, &QPushButton::clicked, again, [retry = std::move(retry)] {
        if (retry) retry();
    });
    return new AccountingStatePanel({.key = QStringLiteral("credit-failed"),
                                     .icon = QStringLiteral("warning"),
                                     .title = L::tr(QStringLiteral("This page could not open"),
                                                    QStringLiteral("تعذر فتح هذه الصفحة")),
                                     .text = text,
                                     .actions = {again},
                                     .tone = TvTone::warn});
}

// A phone table has one untitled column and no header, but columns_ keeps the real titles because
// drawnCells writes them into each block. Rows are set last, once table_ exists.
CreditTable::CreditTable(std::vector<CreditColumn> columns, std::vector<CreditRow> rows, bool phone, QWidget* parent)
    : QWidget(parent), columns_(std::move(columns)), phone_(phone) {
    std::vector<TvColumn> shown;
    if (phone_) shown.push_back({QString(), 1, false});
    else {
        for (const CreditColumn& column : columns_) shown.push_back({column.title, column.flex, column.end});
    }
    table_ = new TvRowsTable(shown, 56);
    if (phone_) table_->header()->hide();
    connect(table_, &TvRowsTable::rowTapped, this, [this](const QString& key) {
        const std::optional<int> at = table_->model().rowKeyed(key);
        // A key no longer in the model has no row, so its tap is dropped.
        if (!at) return;
        // The row is made again for its tap, as it is for its drawing.
        const CreditRow tapped = row_(*at);
        if (tapped.onTap) tapped.onTap();
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(table_);
    setRows(std::move(rows));
}

void CreditTable::setRows(std::vector<CreditRow> rows) {
    std::vector<TvRowData> keyed;
    keyed.reserve(rows.size());
    // Keys and tap flags are read before the rows are moved away below; swapping the two steps
    // would leave an empty list here. Rows without onTap are not tappable.
    for (const CreditRow& row : rows) keyed.push_back({.key = row.key, .tappable = static_cast<bool>(row.onTap)});
    // The rows sit behind a shared pointer, so copying the function does not copy the list. An
    // index outside it throws through at().
    row_ = [kept = std::make_shared<const std::vector<CreditRow>>(std::move(rows))](int at) {
        return kept->at(static_cast<std::size_t>(at));
    };
    show(std::move(keyed));
}

// The function must answer for each index from 0 to one less than the number of keys, in the same
// order, since a tap finds its key's index and asks for that row. Tappability is assumed, because
// finding out would mean making the row.
void CreditTable::setRows(std::vector<QString> keys, std::function<CreditRow(int)> row) {
    std::vector<TvRowData> keyed;
    keyed.reserve(keys.size());
    for (QString& key : keys) keyed.push_back({.key = std::move(key), .tappable = true});
    row_ = std::move(row);
    show(std::move(keyed));
}

void CreditTable::show(std::vector<TvRowData> keyed) {
    // The table keeps this callback and reads row_ when it draws, so both setRows overloads
    // replace row_ before calling here; otherwise new keys could be drawn with old rows.
    table_->setRows(std::move(keyed), [this](int at) { return drawnCells(row_(at)); });
}

std::vector<TvRowCell> CreditTable::drawnCells(const CreditRow& row) const {
    if (!phone_) {
        std::vector<TvRowCell> cells = row.cells;
        // The label becomes an extra muted line under the first cell; a row without cells has
        // nowhere to put it and leaves it out.
        if (!row.label.isEmpty() && !cells.empty()) {
            cells.front().lines.push_back({.parts = {TvCellPart::textOf(row.label, kMuted, 0)}});
        }
        return cells;
    }
    // One block: the first cell semi-bold, then "title  value" lines.
    TvRowCell block{.spacing = 6};
    if (!row.cells.empty()) {
        // Lines are copied because the row is const, then each part's weight is overwritten,
        // whatever the cell had chosen.
        for (TvCellLine line : row.cells.front().lines) {
            for (TvCellPart& part : line.parts) part.style.weight = QFont::DemiBold;
            block.lines.push_back(std::move(line));
        }
    }
    // Starts at 1, as the first cell is already the block's heading, and stops at the shorter
    // list, so a cell without a column is not drawn.
    for (std::size_t at = 1; at < row.cells.size() && at < columns_.size(); ++at) {
        TvCellLine line;
        if (!columns_[at].title.isEmpty()) line.parts.push_back(TvCellPart::textOf(columns_[at].title, kHeader));
        // All lines of a cell are flattened into one: a column "Due" whose cell has lines "50" and
        // "late" becomes the single line "Due  50  late". An untitled column gives its values
        // alone.
        for (const TvCellLine& cellLine : row.cells[at].lines) {
            for (TvCellPart part : cellLine.parts) {
                part.alignment = Qt::AlignTrailing;
                part.stretch = true;
                line.parts.push_back(std::move(part));
            }
        }
        block.lines.push_back(std::move(line));
    }
    if (!row.label.isEmpty()) block.lines.push_back({.parts = {TvCellPart::textOf(row.label, kMuted, 0)}});
    return {std::move(block)};
}

// Only onTap is moved out of the setup here; the other fields are still read in the body.
PhoneCard::PhoneCard(PhoneCardSetup setup, QWidget* parent) : QWidget(parent), onTap_(std::move(setup.onTap)) {
    setObjectName(setup.key);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(0);
    auto* first = new QHBoxLayout;
    first->setSpacing(12);
    auto* title = new TextView(setup.title, {.size = 15, .weight = QFont::DemiBold});
    first->addWidget(title, 1);
    if (setup.subtitle) {
        auto* amount = new TextView(*setup.subtitle, {.size = 15, .weight = QFont::DemiBold});
        // Keeps the amount in the money direction whatever way the page's language runs.
        amount->setTextDirection(moneyDirection());
        amount->setObjectName(setup.subtitleKey);
        first->addWidget(amount, 0, Qt::AlignTop);
    }
    layout->addLayout(first);
    if (!setup.thirdLine.isEmpty()) {
        layout->addSpacing(4);
        layout->addWidget(new TextView(setup.thirdLine, {.size = 14, .color = &ToveraColors::mutedText}));
    }
    if (!setup.fourthLine.isEmpty()) {
        layout->addSpacing(4);
        layout->addWidget(new TextView(setup.fourthLine, kMuted));
    }
    if (setup.chip) {
        layout->addSpacing(10);
        layout->addWidget(new StatusChip(setup.chip->first, setup.chip->second), 0, Qt::AlignLeading);
    }
    // The hand cursor marks only cards that react to a tap.
    if (onTap_) setCursor(Qt::PointingHandCursor);
}

// Repeats the PhoneCard constructor's fonts and order of lines, so a change to one belongs in the
// other. Of onTap only its presence is kept: the table's owner must act on rowTapped itself.
TvRowData phoneCardRow(const PhoneCardSetup& setup) {
    const TvTextStyle strong{.size = 15, .weight = QFont::DemiBold};
    TvCellPart title = TvCellPart::textOf(setup.title, strong, 0);
    // The title takes the spare width and pushes the amount to the far edge, as the stretch of 1
    // does in PhoneCard.
    title.stretch = true;
    TvRowCell card{.spacing = 4};
    TvCellLine first{.parts = {title}, .spacing = 12};
    if (setup.subtitle) {
        TvCellPart amount = TvCellPart::textOf(*setup.subtitle, strong);
        amount.direction = moneyDirection();
        amount.key = setup.subtitleKey;
        first.parts.push_back(std::move(amount));
    }
    card.lines.push_back(std::move(first));
    if (!setup.thirdLine.isEmpty()) {
        card.lines.push_back({.parts = {TvCellPart::textOf(setup.thirdLine, {.size = 14, .color = &ToveraColors::mutedText}, 0)}});
    }
    if (!setup.fourthLine.isEmpty()) card.lines.push_back({.parts = {TvCellPart::textOf(setup.fourthLine, kMuted, 0)}});
    if (setup.chip) card.lines.push_back({.parts = {TvCellPart::chipOf(setup.chip->first, setup.chip->second)}});
    return {.key = setup.key, .cells = {std::move(card)}, .tappable = static_cast<bool>(setup.onTap)};
}

// The 16 comes from PhoneCard's margins, the radius of 12 from its paintEvent and the gap of 8
// from phoneColumn; they have to change together.
TvRowCards phoneCardRows() { return {.padding = {16, 16, 16, 16}, .gap = 8, .radius = 12}; }

void PhoneCard::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    // Qt sends the release to the widget that was pressed even when the pointer has left it, so
    // the rectangle test lets a user cancel by sliding off the card.
    if (onTap_ && rect().contains(event->position().toPoint())) onTap_();
}

void PhoneCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(TvColor(&ToveraColors::line).resolve(), 1));
    painter.setBrush(TvColor(&ToveraColors::surface).resolve());
    // The half-pixel inset centres the 1 px pen inside the widget: at a width of 100 the outline
    // runs from 0.5 to 99.5, so its outer half is not clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

QWidget* keyValueLine(const QString& label, const QString& value) {
    auto* line = new QWidget;
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 4, 0, 4);
    auto* name = new TextView(label, {.size = 14, .color = &ToveraColors::mutedText});
    name->setFixedWidth(140);
    // Aligned to the top so the label stays beside the value's first line when the value is
    // taller.
    layout->addWidget(name, 0, Qt::AlignTop);
    layout->addWidget(new TextView(value, {.size = 14, .weight = QFont::DemiBold}), 1);
    return line;
}

TvButton* phoneButton(const QString& key, const QString& label, std::function<void()> onPressed) {
    auto* button = new TvButton(actionStyle(TvButtonKind::primary, 52), label);
    button->setObjectName(key);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QObject::connect(button, &QPushButton::clicked, button, [onPressed = std::move(onPressed)] {
        if (onPressed) onPressed();
    });
    return button;
}

TvButton* phoneLink(const QString& key, const QString& label, std::function<void()> onPressed) {
    TvButtonStyle style = actionStyle(TvButtonKind::ghost, 48);
    auto* button = new TvButton(style, label);
    button->setObjectName(key);
    button->setMinimumWidth(48);
    QObject::connect(button, &QPushButton::clicked, button, [onPressed = std::move(onPressed)] {
        if (onPressed) onPressed();
    });
    return button;
}

TvRowCell moneyCell(const CreditScope& scope, const QString& amount, bool bold, const QString& key) {
    TvCellPart part = TvCellPart::fittedOf(creditMoney(scope, amount),
                                           {.size = 15, .weight = bold ? QFont::Bold : QFont::Normal}, moneyDirection());
    part.alignment = Qt::AlignTrailing;
    // The key is set on the part and again on the cell, so both can be found by it.
    part.key = key;
    return {.lines = {{.parts = {part}}}, .key = key, .trailing = true};
}

TvRowCell twoLines(const QString& main, const QString& second, bool bold) {
    TvRowCell cell{.lines = {{.parts = {TvCellPart::textOf(main, {.size = 15, .weight = bold ? QFont::DemiBold : QFont::Normal}, 2)}}}};
    // An empty second text adds no line, so the cell does not keep a blank one.
    if (!second.isEmpty()) cell.lines.push_back({.parts = {TvCellPart::textOf(second, kMuted, 2)}});
    return cell;
}

TvRowCell textCell(const QString& text, const TvTextStyle& style, std::optional<Qt::LayoutDirection> direction) {
    TvCellPart part = TvCellPart::textOf(text, style, 2);
    part.direction = direction;
    return {.lines = {{.parts = {part}}}};
}

TextView* mutedLine(const QString& text, const QString& key) {
    auto* line = new TextView(text, kMuted);
    line->setContentsMargins(0, 6, 0, 0);
    // Without a key the object name is left unset.
    if (!key.isEmpty()) line->setObjectName(key);
    return line;
}

QWidget* panelNote(const QString& text, const QString& key) {
    // The text draws from its own edge, so the padding is the holder's.
    auto* holder = new QWidget;
    auto* padded = new QVBoxLayout(holder);
    padded->setContentsMargins(24, 24, 24, 24);
    auto* note = new TextView(text, {.size = 14, .color = &ToveraColors::mutedText});
    note->setObjectName(key);
    padded->addWidget(note);
    return holder;
}

KpiTile* creditKpi(const QString& value, const QString& label, std::optional<TvTone> tone) {
    auto* tile = new KpiTile(value, label, tone);
    // Applies to counts as well as sums, so tiles side by side read the same way.
    tile->setValueDirection(moneyDirection());
    return tile;
}

QString bucketLine(const std::vector<QString>& amounts) {
    QStringList parts;
    // An empty amount keeps its place as 0 so later buckets do not shift: "10", "", "5" gives
    // three figures with 0 in the middle. An empty list gives an empty string.
    for (const QString& amount : amounts) parts << accountingAmount(amount.isEmpty() ? QStringLiteral("0") : amount);
    return parts.join(QStringLiteral(" · "));
}

QString phoneText(const QString& phone) {
    // Anchored, so the whole text must be 3 + 4 + 4 digits: "01012345678" becomes "010 1234 5678",
    // while a shorter or already spaced number passes unchanged. Static, so the pattern is built
    // once.
    static const QRegularExpression grouped(QRegularExpression::anchoredPattern(QStringLiteral("(0\\d{2})(\\d{4})(\\d{4})")));
    const QRegularExpressionMatch match = grouped.match(phone);
    const QString text = match.hasMatch() ? match.captured(1) + u' ' + match.captured(2) + u' ' + match.captured(3) : phone;
    // Isolated even when not regrouped, since spaced digit groups could otherwise be reordered
    // inside Arabic text.
    return ltrIsolate(text);
}

namespace {

// A message that floats over the window as its direct child, outside the layouts, and therefore
// sizes and places itself.
class Snack : public QWidget {
public:
    Snack(QWidget* window, const QString& text) : QWidget(window) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(16, 12, 16, 12);
        auto* words = new TextView(text, {.size = 14, .color = &ToveraColors::background});
        layout->addWidget(words);
        // Leaves 16 free on each side up to a limit of 560: a 400 wide window gives 368, a 1000
        // wide one 560, starting at x = 220.
        const int width = std::min(560, window->width() - 32);
        setFixedWidth(width);
        // heightForWidth is -1 when the layout has no width-dependent height; the size hint serves
        // then.
        const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
        setGeometry((window->width() - width) / 2, window->height() - height - 24, width, height);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(TvColor(&ToveraColors::text).resolve());
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    // Deletion is deferred because the widget is still inside its own event handler.
    void mouseReleaseEvent(QMouseEvent*) override { deleteLater(); }
};

}  // namespace

void showCreditSnack(QWidget* over, const QString& text, const QString& key) {
    // Parented to the window, not the opener, so the message survives when the opener is rebuilt
    // or closed.
    auto* snack = new Snack(over->window(), text);
    snack->setObjectName(key);
    snack->show();
    snack->raise();
    // The snack is the timer's context, so if a press has already deleted it the timer does
    // nothing.
    QTimer::singleShot(6000, snack, &QObject::deleteLater);
}

void amountInput(QLineEdit* field) {
    field->setMaxLength(14);
    // Limits the characters, not the form, and accepts an empty field. The field owns the
    // validator.
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), field));
    // Digits are typed left to right even when the page runs in Arabic.
    field->setLayoutDirection(Qt::LeftToRight);
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
}

}  // namespace tovera
