/*
 * Compares the approved and the received value of stock transfers for each route between branches,
 * and lists the transfer lines below. The constructor makes one bar widget per route and keeps it;
 * renderRoutes() only reorders and restyles these widgets, while renderLines() refills the table.
 * The text from routeText() is the common key: it pairs routes with widgets, is what a tap
 * reports, is stored as the selection and filters the lines. Each toggle or tap redraws just the
 * parts it affects, and a look change runs the whole of render().
 */
#include "features/reports/views/transfers_report_view.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

#include "features/reports/chart_legend.h"
#include "features/reports/report_panel.h"
#include "features/reports/report_texts.h"
#include "features/reports/report_tiles.h"
#include "ui/controls/action_styles.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tovera_theme.h"
#include "ui/display_formats.h"
#include "ui/tovera_language.h"
#include "ui/unit_words.h"

namespace tovera {

namespace {

using L = ToveraLanguage;
using Show = TransfersReportView::Show;

constexpr int kLineLimit = 50;
constexpr int kRouteInset = 24;
constexpr int kRouteGap = 12;
constexpr int kBarGap = 2;
// Opacity of the routes that are not selected, used only while some route is.
constexpr qreal kFaint = 0.4;
// The approved bars' colour, as the design gives it for each theme.
constexpr QRgb kApprovedLight = 0xFF9AA6D6;
constexpr QRgb kApprovedDark = 0xFF7A3A5C;

QString text(const std::string& value) { return QString::fromStdString(value); }
// Converts hundredths to whole units for drawing. Negative amounts become 0, so neither a bar
// length nor the common scale can drop below zero.
double units(ReportAmount amount) { return std::max(0.0, double(amount.hundredths()) / 100); }
QString quantity(const std::string& value) { return displayDecimal(text(value), 0); }

Words approvedValueWords() { return {QStringLiteral("Approved value"), QStringLiteral("القيمة المعتمدة")}; }
Words receivedValueWords() { return {QStringLiteral("Received value"), QStringLiteral("القيمة المستلمة")}; }
Words differenceWords() { return {QStringLiteral("Difference"), QStringLiteral("الفرق")}; }
Words onTheWayWords() { return {QStringLiteral("On the way"), QStringLiteral("في الطريق")}; }
Words receivedWords() { return {QStringLiteral("Received"), QStringLiteral("المستلم")}; }

TvTextStyle routeStyle() { return {.size = 14, .weight = QFont::Medium, .color = &ToveraColors::mutedText}; }

// The nine columns must match the nine cells of lineCells() in order. They are built on each call
// so that the titles follow the current language.
std::vector<TvColumn> columns() {
    auto numeric = [](const Words& words) { return TvColumn{L::tr(words), 1, true}; };
    return {TvColumn{L::tr(QStringLiteral("Product"), QStringLiteral("الصنف")), 3, false},
            TvColumn{L::tr(QStringLiteral("From"), QStringLiteral("من")), 2, false},
            TvColumn{L::tr(QStringLiteral("To"), QStringLiteral("إلى")), 2, false},
            numeric({QStringLiteral("Requested"), QStringLiteral("المطلوب")}),
            numeric({QStringLiteral("Approved"), QStringLiteral("المعتمد")}),
            numeric(receivedWords()),
            numeric(onTheWayWords()),
            numeric({QStringLiteral("Returned"), QStringLiteral("مُعاد")}),
            numeric(differenceWords())};
}

// Gives one line for a single mode and two for both: the quantity on top, the value smaller and
// muted below it.
TvRowCell figureCell(const QuantityValue& figure, Show show) {
    if (show == Show::value) return cell(money(figure.value()), true);
    if (show == Show::quantity) return cell(quantity(figure.quantity()), true);
    TvRowCell both = cell(quantity(figure.quantity()), true);
    TvCellPart value = TvCellPart::textOf(money(figure.value()), {.size = 13, .color = &ToveraColors::mutedText}, 2);
    // Fixes the direction of the money text, so an Arabic layout does not reorder the amount and
    // its currency.
    value.direction = Qt::LeftToRight;
    both.lines.push_back({.parts = {std::move(value)}});
    // Aligns both lines to the same edge. front() relies on each line having at least one part.
    for (TvCellLine& line : both.lines) line.parts.front().alignment = Qt::AlignTrailing;
    return both;
}

std::vector<TvRowCell> lineCells(const TransferLine& line, Show show) {
    return {titleCell(text(line.name()), firstStrongIsolate(text(line.transferNumber())) + QStringLiteral(" · ") + unitWord(L::isArabic(), text(line.unitName()))),
            cell(text(line.fromBranch())),
            cell(text(line.toBranch())),
            figureCell(line.requested(), show),
            figureCell(line.approved(), show),
            figureCell(line.received(), show),
            figureCell(line.onTheWay(), show),
            figureCell(line.returned(), show),
            figureCell(line.difference(), show)};
}

}  // namespace

// Copies the route's text and its two values, already floored at 0. Scale, colours and tap handler
// are missing until setLook() is called.
TransferRouteBars::TransferRouteBars(const TransferRoute& route, QWidget* parent)
    : QWidget(parent),
      text_(TransfersReportView::routeText(route.fromBranch(), route.toBranch())),
      approved_(units(route.approvedValue())),
      received_(units(route.receivedValue())) {
    setObjectName(QStringLiteral("transfers-route-") + text(route.fromBranch()) + QLatin1Char('-') +
                  text(route.toBranch()));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(text_);
}

void TransferRouteBars::setLook(double scale, QColor approved, QColor received, bool faint,
                                std::function<void(QString)> onTap) {
    scale_ = scale;
    approvedColor_ = approved;
    receivedColor_ = received;
    faint_ = faint;
    onTap_ = std::move(onTap);
    // The height depends on the text font, so the layout must ask for it again; update() alone
    // would only repaint within the old size.
    updateGeometry();
    update();
}

// Both lengths use the same scale, so bars can be compared within a route and between routes. With
// an area of 300 px and a scale of 1000, a value of 250 gives 75 px. The text column is taken off
// only when the widget is wide enough to have one.
std::pair<double, double> TransferRouteBars::barWidths(int width) const {
    const int column = width >= kColumnFrom ? kTextColumn : 0;
    const double area = std::max(0, width - column - kGap);
    // The scale is 0 when all values are 0, and the test avoids dividing by it.
    auto length = [&](double value) { return scale_ <= 0 ? 0.0 : std::clamp(area * value / scale_, 0.0, area); };
    return {length(approved_), length(received_)};
}

int TransferRouteBars::textHeight() const { return QFontMetrics(routeStyle().font()).height(); }

// Wide widgets put text and bars side by side and need the taller of the two; narrow ones stack
// the text, 4 px and the bars. paintEvent() uses the same threshold and the same 4 px, so change
// them together.
int TransferRouteBars::heightForWidth(int width) const {
    const int bars = 2 * (kBarHeight + kBarGap);
    return width >= kColumnFrom ? std::max(bars, textHeight()) : textHeight() + 4 + bars;
}

// Hints at the smallest width that still gets the separate text column.
QSize TransferRouteBars::sizeHint() const { return {kColumnFrom, heightForWidth(kColumnFrom)}; }

void TransferRouteBars::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so the text fades together with the bars.
    painter.setOpacity(faint_ ? kFaint : 1.0);
    const bool columned = width() >= kColumnFrom;
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    const TvTextStyle style = routeStyle();
    painter.setFont(style.font());
    painter.setPen(style.resolvedColor());
    const int column = columned ? kTextColumn : width();
    // Only the drawn text is shortened. text_ stays whole, because it is the key a tap hands on.
    const QString shown = QFontMetrics(painter.font()).elidedText(text_, Qt::ElideRight, column);
    const QRect textBox(rightToLeft ? width() - column : 0, 0, column, textHeight());
    painter.drawText(textBox, Qt::AlignVCenter | (rightToLeft ? Qt::AlignRight : Qt::AlignLeft), shown);
    const int barsStart = columned ? kTextColumn + kGap : 0;
    const int top = columned ? 0 : textHeight() + 4;
    const auto [approved, received] = barWidths(width());
    auto bar = [&](double length, int y, QColor colour) {
        if (length <= 0) return;
        // Mirrors the bar for right-to-left layouts, so it grows leftwards from the text. With a
        // width of 600, a start of 200 and a length of 150, x is 200 left to right and 600 - 200 -
        // 150 = 250 right to left.
        const double x = rightToLeft ? width() - barsStart - length : barsStart;
        QPainterPath path;
        path.addRoundedRect(QRectF(x, y, length, kBarHeight), 3, 3);
        painter.fillPath(path, colour);
    };
    bar(approved, top, approvedColor_);
    bar(received, top + kBarHeight + kBarGap, receivedColor_);
}

void TransferRouteBars::mouseReleaseEvent(QMouseEvent* event) {
    // Acts on release and only inside the widget, so a press can be called off by dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_(text_);
}

TransfersReportView::TransfersReportView(TransfersReport report, QWidget* parent)
    : QWidget(parent), report_(std::move(report)) {
    // render() addresses the tiles by index: 0 is approved, 1 received, 2 the difference.
    tiles_ = {new ReportTile(QString(), QString(), QString()), new ReportTile(QString(), QString(), QString(), TvTone::ok),
              new ReportTile(QString(), QString(), QString(), std::nullopt, QStringLiteral("transfers-difference"))};
    auto* tiles = new ReportTiles(std::vector<QWidget*>(tiles_.begin(), tiles_.end()), std::nullopt, this);

    std::vector<QWidget*> actions;
    // The order must match both the values of Show and the words in render(), because setShow()
    // casts a button's index to a Show and render() labels the buttons by index.
    const std::pair<Show, const char*> modes[] = {{Show::value, "value"}, {Show::quantity, "quantity"}, {Show::both, "both"}};
    for (const auto& [mode, name] : modes) {
        auto* button = new ToggleButton(mode == show_, QStringLiteral("transfers-show-") + QLatin1String(name), QString(),
                                        [this, mode] { setShow(mode); }, ToggleButton::Size{.height = 36, .width = 90});
        showButtons_.push_back(button);
        actions.push_back(button);
    }
    // The fixed true here and false on the next button have to agree with the starting value of
    // gaps_, since setBiggestGaps() returns early when nothing changes.
    byRoute_ = new ToggleButton(true, QStringLiteral("transfers-by-route"), QString(), [this] { setBiggestGaps(false); },
                                ToggleButton::Size{.height = 36, .width = 110});
    gapsButton_ = new ToggleButton(false, QStringLiteral("transfers-gaps"), QString(), [this] { setBiggestGaps(true); },
                                   ToggleButton::Size{.height = 36, .width = 120});
    actions.push_back(byRoute_);
    actions.push_back(gapsButton_);

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    routesHolder_ = new QWidget(body);
    auto* routes = new QVBoxLayout(routesHolder_);
    routes->setContentsMargins(kRouteInset, 0, kRouteInset, 0);
    routes->setSpacing(kRouteGap);
    // The widgets are children of routesHolder_, and entries_ keeps them in report order however
    // the layout is sorted later.
    for (const TransferRoute& route : report_.routes()) {
        entries_.push_back(new TransferRouteBars(route, routesHolder_));
        routes->addWidget(entries_.back());
    }
    column->addWidget(routesHolder_);
    legend_ = new ChartLegend({}, body);
    column->addWidget(legend_);
    table_ = new ReportTable(columns(), {}, kLineLimit, {}, body);
    table_->setObjectName(QStringLiteral("transfers-lines"));
    column->addWidget(table_);
    panel_ = new ReportPanel(QString(), QString(), std::move(actions), body, false, this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(20);
    outer->addWidget(tiles);
    outer->addWidget(panel_);
    render();
    onLookChanged(this, [this] { render(); });
}

// Uses the stored branch names and a fixed arrow without translation, so a selection still matches
// after the language changes.
QString TransfersReportView::routeText(const std::string& from, const std::string& to) {
    return text(from) + QStringLiteral(" → ") + text(to);
}

QColor TransfersReportView::approvedColor() { return QColor::fromRgba(ToveraDesign::dark() ? kApprovedDark : kApprovedLight); }

// Sorts a copy and leaves the report's order alone. Approved 500 with received 420 is a gap of 80
// and comes before 300 with 290; a route that received more than approved has a negative gap and
// goes last. The stable sort keeps equal gaps in report order.
std::vector<TransferRoute> TransfersReportView::ordered(const std::vector<TransferRoute>& routes, bool biggestGaps) {
    std::vector<TransferRoute> shown = routes;
    if (biggestGaps) {
        std::stable_sort(shown.begin(), shown.end(), [](const TransferRoute& a, const TransferRoute& b) {
            return (a.approvedValue() - a.receivedValue()) > (b.approvedValue() - b.receivedValue());
        });
    }
    return shown;
}

ReportCard TransfersReportView::card(const TransferLine& line) {
    const QString route = routeText(line.fromBranch(), line.toBranch());
    const QString approved = quantity(line.approved().quantity());
    QString note;
    // The note has room for one fact: a difference comes first, stock on the way is mentioned only
    // without one, and the note stays empty when both are 0.
    if (line.difference().value().hundredths() != 0) {
        note = L::tr(differenceWords()) + QLatin1Char(' ') + quantity(line.difference().quantity());
    } else if (line.onTheWay().value().hundredths() != 0) {
        note = L::tr(onTheWayWords()) + QLatin1Char(' ') + quantity(line.onTheWay().quantity());
    }
    return {.title = text(line.name()),
            .detail = route + QStringLiteral(" · ") + L::tr(QStringLiteral("approved"), QStringLiteral("المعتمد")) +
                      QLatin1Char(' ') + approved,
            .figure = L::tr(receivedWords()) + QLatin1Char(' ') + quantity(line.received().quantity()),
            .note = note};
}

// The mode affects only the table cells, so the routes are left as they are.
void TransfersReportView::setShow(Show show) {
    if (show == show_) return;
    show_ = show;
    for (std::size_t i = 0; i < showButtons_.size(); ++i) showButtons_[i]->setSelected(static_cast<Show>(i) == show_);
    renderLines();
}

// Changes only the order of the routes. The two buttons are set from the same flag, so exactly one
// is selected.
void TransfersReportView::setBiggestGaps(bool gaps) {
    if (gaps == gaps_) return;
    gaps_ = gaps;
    byRoute_->setSelected(!gaps_);
    gapsButton_->setSelected(gaps_);
    renderRoutes();
}

// A second tap on the selected route clears the selection, and a tap on another route replaces it.
// Both parts are redrawn, because the selection fades the other routes and also filters the lines.
// Routes with equal branch names share one key and are selected together.
void TransfersReportView::tapRoute(const QString& routeText) {
    if (selected_ == routeText) {
        selected_.reset();
    } else {
        selected_ = routeText;
    }
    renderRoutes();
    renderLines();
}

// Reads the layout and not entries_, so the result is in the order on screen. The casts hold
// because only route bars are added to this layout.
std::vector<TransferRouteBars*> TransfersReportView::routes() const {
    std::vector<TransferRouteBars*> shown;
    auto* layout = static_cast<QVBoxLayout*>(routesHolder_->layout());
    for (int i = 0; i < layout->count(); ++i) shown.push_back(static_cast<TransferRouteBars*>(layout->itemAt(i)->widget()));
    return shown;
}

void TransfersReportView::render() {
    tiles_[0]->setLabel(L::tr(approvedValueWords()));
    tiles_[0]->setFigure(money(report_.approvedValue()), {});
    tiles_[1]->setLabel(L::tr(receivedValueWords()));
    tiles_[1]->setFigure(money(report_.receivedValue()), {});
    tiles_[2]->setLabel(L::tr(differenceWords()));
    tiles_[2]->setFigure(money(report_.differenceValue()), {});
    // Any nonzero difference, positive or negative, takes the error tone; at exactly 0 the tone is
    // cleared.
    tiles_[2]->setTone(report_.differenceValue().hundredths() != 0 ? std::optional(TvTone::error) : std::nullopt);

    panel_->setTitle(L::tr(QStringLiteral("Approved vs received, per route"), QStringLiteral("المعتمد مقابل المستلم لكل مسار")));
    panel_->setSubtitle(L::tr(
        QStringLiteral("Value approved to send and value received, for each sending → receiving branch. Tap a route to "
                       "show only its lines."),
        QStringLiteral("القيمة المعتمدة للإرسال والقيمة المستلمة، لكل فرع مرسل ← فرع مستلم. اضغط مسارًا لعرض بنوده فقط.")));
    const Words showWords[] = {{QStringLiteral("Value"), QStringLiteral("القيمة")},
                               {QStringLiteral("Quantity"), QStringLiteral("الكمية")},
                               {QStringLiteral("Both"), QStringLiteral("الاثنان")}};
    for (std::size_t i = 0; i < showButtons_.size(); ++i) showButtons_[i]->setText(L::tr(showWords[i]));
    byRoute_->setText(L::tr(QStringLiteral("By route"), QStringLiteral("حسب المسار")));
    gapsButton_->setText(L::tr(QStringLiteral("Biggest gaps"), QStringLiteral("أكبر الفروق")));
    // These must be the same two colours that renderRoutes() passes to setLook(), or the legend
    // would not match the bars.
    legend_->setItems({{L::tr(approvedValueWords()), approvedColor()}, {L::tr(receivedValueWords()), ToveraColors::of().brand}});
    renderRoutes();
    renderLines();
}

void TransfersReportView::renderRoutes() {
    // The scale is the largest approved or received value of all routes, whatever is selected, so
    // bars keep their length when a route is tapped. Values of 500 and 420 on one route and 300
    // and 310 on another give 500.
    double scale = 0;
    for (const TransferRoute& route : report_.routes()) {
        scale = std::max({scale, units(route.approvedValue()), units(route.receivedValue())});
    }
    auto* layout = static_cast<QVBoxLayout*>(routesHolder_->layout());
    // A working copy from which each matched widget is removed, so two routes with the same text
    // get two different widgets.
    std::vector<TransferRouteBars*> pending = entries_;
    for (const TransferRoute& route : ordered(report_.routes(), gaps_)) {
        const QString key = routeText(route.fromBranch(), route.toBranch());
        const auto found = std::find_if(pending.begin(), pending.end(),
                                        [&](TransferRouteBars* entry) { return entry->routeText() == key; });
        if (found == pending.end()) continue;
        TransferRouteBars* entry = *found;
        pending.erase(found);
        // Taking a widget out and adding it again moves it to the end; doing this in sorted order
        // leaves the whole layout sorted. removeWidget() does not delete the widget.
        layout->removeWidget(entry);
        layout->addWidget(entry);
        // Fades a route only when there is a selection and it is another route.
        entry->setLook(scale, approvedColor(), ToveraColors::of().brand, selected_ && *selected_ != key,
                       [this](QString tapped) { tapRoute(tapped); });
    }
}

void TransfersReportView::renderLines() {
    // Holds pointers into report_, so the lines are not copied, but report_ must not change while
    // the table keeps the callbacks below.
    std::vector<const TransferLine*> lines;
    for (const TransferLine& line : report_.lines()) {
        if (!selected_ || routeText(line.fromBranch(), line.toBranch()) == *selected_) lines.push_back(&line);
    }
    // A copy for the callbacks, so the cells keep the mode these rows were set with until
    // setShow() sets them again.
    const Show show = show_;
    // The limit applies to the filtered list, so selecting a route can reveal lines that lie
    // beyond the first 50 of the full report.
    table_->setRows(columns(),
                    ReportRows{.count = static_cast<int>(lines.size()),
                               .cells = [lines, show](int i) { return lineCells(*lines[std::size_t(i)], show); },
                               .card = [lines](int i) { return card(*lines[std::size_t(i)]); }},
                    kLineLimit);
}

}  // namespace tovera
