/*
 * Builds the frame and small shared widgets of the receiving screens. receivingPage hands PageBody
 * a function that lays out the panes for a given size, either side by side or stacked, and calls
 * the setup's pane builders each time it runs. The panel, text and cell helpers return new widgets
 * without a parent, which the caller must place in a layout or otherwise own. Text sizes and
 * weights go through receivingStyle, and widths are judged against the current text enlargement.
 */
#include "features/receiving/receiving_page_parts.h"

#include <QBoxLayout>
#include <QLineEdit>

#include <algorithm>

#include "ui/controls/fitted_text.h"
#include "ui/controls/panel_heading.h"
#include "ui/controls/tovera_panel.h"
#include "ui/controls/wrap_layout.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/page_body.h"
#include "ui/tovera_language.h"

namespace tovera {

namespace {

constexpr int kWideFrom = 1000;

// Checks the shape alone, not whether the month exists. The length is tested first so that the
// indexes stay in range.
bool isYearMonth(const QString& text) {
    if (text.size() != 7 || text[4] != QLatin1Char('-')) return false;
    for (int at : {0, 1, 2, 3, 5, 6}) {
        // isDigit also accepts digits of other scripts, such as Arabic-Indic ones, so the code
        // limit keeps this to 0 to 9.
        if (!text[at].isDigit() || text[at].unicode() > 0x7F) return false;
    }
    return true;
}

// Both builders in the setup must be set, since calling an empty std::function throws. The
// controls are one ready widget that the layout takes over, and may be null.
QWidget* paneContent(const ReceivingPageSetup& setup, PageContentSize size) {
    auto* content = new QWidget;
    // With a height of 700 and controls of 96 the lines pane gets 604. A height of 0 stays 0,
    // meaning natural height, and the clamp keeps a short page from giving a negative one.
    const int linesHeight = size.fillHeight == 0 ? 0 : std::max(0, size.fillHeight - setup.controlsHeight);
    if (size.wide) {
        auto* row = new QHBoxLayout(content);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(24);
        auto* start = new QWidget;
        auto* column = new QVBoxLayout(start);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        if (setup.controls != nullptr) column->addWidget(setup.controls);
        column->addWidget(setup.lines(linesHeight));
        column->addStretch();
        // The stretch factors share the width in the ratio 960 to 248: a row 1232 wide, less the
        // gap of 24, gives just those widths. Top alignment keeps each pane at its own height.
        row->addWidget(start, 960, Qt::AlignTop);
        // The side pane gets the full height, because the controls stand above the lines pane
        // only.
        row->addWidget(setup.side(size.fillHeight), 248, Qt::AlignTop);
        return content;
    }
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (setup.controls != nullptr) column->addWidget(setup.controls);
    // Stacked panes take their natural height, so the fill height is not used here.
    column->addWidget(setup.lines(0));
    column->addSpacing(20);
    column->addWidget(setup.side(0));
    return content;
}

QVBoxLayout* columnIn(QWidget* holder) {
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

}  // namespace

QWidget* receivingPage(ReceivingPageSetup setup) {
    PageBodySetup body;
    body.title = setup.title;
    body.subtitle = setup.subtitle;
    body.notices = setup.notices;
    body.wideWidth = kWideFrom;
    body.busy = setup.busy;
    // The setup is captured by value because PageBody keeps this function beyond the call, when
    // the parameter is gone.
    body.content = [setup](PageContentSize size) { return paneContent(setup, size); };
    return new PageBody(std::move(body));
}

ToveraPanel* linesPanel(const QString& title, const QString& subtitle, const std::vector<QWidget*>& children,
                        int minHeight) {
    auto* holder = new QWidget;
    QVBoxLayout* column = columnIn(holder);
    auto* heading = new QWidget;
    auto* headingColumn = columnIn(heading);
    // Replaces the zero margins from columnIn for the heading alone, so the children below still
    // reach the panel's sides.
    headingColumn->setContentsMargins(24, 20, 24, 12);
    headingColumn->addWidget(new PanelHeading(title, subtitle));
    column->addWidget(heading);
    for (QWidget* child : children) column->addWidget(child);
    column->addSpacing(12);
    // Takes up the spare height when the minimum exceeds the content, so the children stay
    // together at the top.
    column->addStretch();
    auto* panel = new ToveraPanel(holder, EdgeInsets{}, 12);
    // The clamp turns the default of 0 into 0 rather than -2.
    panel->setMinimumHeight(std::max(0, minHeight - 2));
    return panel;
}

ToveraPanel* confirmPanel(const QString& title, const std::vector<QWidget*>& children, int minHeight) {
    auto* holder = new QWidget;
    QVBoxLayout* column = columnIn(holder);
    column->setSpacing(12);
    column->addWidget(new PanelHeading(title));
    for (QWidget* child : children) column->addWidget(child);
    column->addStretch();
    auto* panel = new ToveraPanel(holder, EdgeInsets::all(20), 12);
    panel->setMinimumHeight(std::max(0, minHeight));
    return panel;
}

QLineEdit* plainField(const QString& hint, const QString& trailing) {
    auto* field = new QLineEdit;
    field->setPlaceholderText(hint);
    if (!trailing.isEmpty()) fieldEndMark(field, trailing, receivingStyle(13, std::nullopt, QFont::Medium));
    return field;
}

TvTextStyle receivingStyle(qreal size, std::optional<TvColor> color, std::optional<QFont::Weight> weight) {
    TvTextStyle style;
    style.size = size;
    // A weight or colour that isn't given leaves the default of TvTextStyle in place.
    if (weight) style.weight = *weight;
    if (color) style.color = *color;
    return style;
}

bool fitsScaled(int available, int layout) {
    // Measures the enlargement on 14 px text. If that becomes 21, the scale is 1.5 and a 680 wide
    // table needs 1020. Text made smaller than normal does not lower the width needed.
    const qreal scale = std::clamp(ToveraLook::instance().textScaler().scale(14) / 14.0, 1.0, 3.0);
    return available >= layout * scale;
}

bool tableFits(int available) { return fitsScaled(available, 680); }

QString expiryWords(const std::optional<QString>& expiry) {
    const bool arabic = ToveraLanguage::isArabic();
    if (!expiry) return ToveraLanguage::tr(QStringLiteral("No expiry"), QStringLiteral("لا ينتهي"));
    // The formatter is given a full date, so 2030-11 goes in as 2030-11-01 and the added day only
    // completes it.
    if (isYearMonth(*expiry)) return formatMonthYear(*expiry + QStringLiteral("-01"), arabic);
    return formatBusinessDate(*expiry, arabic);
}

QWidget* historyLine(const QString& main, const QString& muted) {
    auto* line = new QWidget;
    // The parts are separate widgets in a wrapping row, so a long line can break between them.
    auto* row = new WrapLayout(line, 6);
    auto* lead = new TextView(firstStrongIsolate(main), receivingStyle(14, &ToveraColors::mutedText));
    row->addWidget(lead);
    row->addWidget(mutedLine(QStringLiteral("·")));
    row->addWidget(mutedLine(muted));
    return line;
}

QWidget* mutedLine(const QString& text) { return new TextView(text, receivingStyle(14, &ToveraColors::mutedText)); }

QWidget* sectionHeading(const QString& text) {
    return new TextView(text, receivingStyle(15, std::nullopt, QFont::DemiBold));
}

QWidget* numberCell(const QString& text, bool end) {
    auto* cell = new QWidget;
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    auto* figure = new FittedText(firstStrongIsolate(text), receivingStyle(14));
    // The stretch pushes the figure to the opposite edge. Qt mirrors the row in a right-to-left
    // layout, so the end edge is then on the left.
    if (end) row->addStretch();
    row->addWidget(figure, 0, Qt::AlignVCenter);
    if (!end) row->addStretch();
    return cell;
}

QWidget* inset(QWidget* column) {
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(24, 0, 24, 0);
    row->addWidget(column);
    return holder;
}

}  // namespace tovera
