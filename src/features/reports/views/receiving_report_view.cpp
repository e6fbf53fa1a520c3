/*
 * Shows the stock received in a period as two figure tiles above a panel that is in one of three
 * states: a spinner, the table of products, or the table of one product's entries. The constructor
 * builds each widget once, mostly without text, and render() then fills in words, figures and rows
 * from the report, the held entries and the loading flag. setEntries() and a look change both end
 * in render(), so it must stay repeatable. A click only calls onOpen_ or onBack_ and changes
 * nothing here, so the view moves on when its owner answers with setEntries().
 */
#include "features/reports/views/receiving_report_view.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "features/reports/report_panel.h"
#include "features/reports/report_periods.h"
#include "features/reports/report_texts.h"
#include "features/reports/report_tiles.h"
#include "ui/controls/tv_spinner.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"
#include "ui/display_formats.h"
#include "ui/tovera_language.h"
#include "ui/unit_words.h"

namespace tovera {

namespace {

using L = ToveraLanguage;

// Given to both tables at construction and again with each setRows() call.
constexpr int kRowLimit = 50;
const QString kCrumbGap = QStringLiteral("  ›  ");

QString text(const std::string& value) { return QString::fromStdString(value); }
QString quantity(const std::string& value) { return displayDecimal(text(value), 0); }

Words averageCostWords() { return {QStringLiteral("Average cost"), QStringLiteral("متوسط التكلفة")}; }

// The breadcrumb's first step: a link in the brand colour while it leads back, muted otherwise.
TvButtonStyle crumbStyle(bool active) {
    // With no minimum width and no side padding the button takes only the room of its text, so it
    // lines up as plain text with the two labels that follow it at the same size, 14.
    TvButtonStyle style = tvButton(TvButtonKind::ghost);
    style.transparent = true;
    // These are pointers to members, so they name a colour role and not a fixed colour; the value
    // is read from whichever palette they are applied to.
    style.foreground = active ? &ToveraColors::brand : &ToveraColors::mutedText;
    style.minimumWidth = 0;
    style.minimumHeight = 32;
    style.paddingStart = 0;
    style.paddingEnd = 0;
    style.fontSize = 14;
    style.fontWeight = QFont::Normal;
    return style;
}

// Built anew on each call because the titles are translated here and a stored list would keep the
// old language. The five columns must stay in the order of the five cells in productCells(), with
// the numeric flag set on the same positions.
std::vector<TvColumn> productColumns() {
    return {{L::tr(QStringLiteral("Product"), QStringLiteral("الصنف")), 3, false},
            {L::tr(QStringLiteral("Category"), QStringLiteral("الفئة")), 2, false},
            {L::tr(QStringLiteral("Quantity received"), QStringLiteral("الكمية المستلمة")), 2, true},
            {L::tr(averageCostWords()), 2, true},
            {L::tr(QStringLiteral("Total value"), QStringLiteral("إجمالي القيمة")), 2, true}};
}

// The source changes only the titles of the first and fourth columns. The eight positions stay the
// same for both sources, which lets entryCells() fill them without knowing the source.
std::vector<TvColumn> entryColumns(ReceivingSource source) {
    const bool transfer = source == ReceivingSource::transfer;
    return {{transfer ? L::tr(QStringLiteral("Transfer number"), QStringLiteral("رقم التحويل"))
                      : L::tr(QStringLiteral("Receipt number"), QStringLiteral("رقم الإيصال")),
             2, false},
            {L::tr(QStringLiteral("Receipt date"), QStringLiteral("تاريخ الإيصال")), 2, false},
            {L::tr(QStringLiteral("Received by"), QStringLiteral("استلمه")), 2, false},
            {transfer ? L::tr(QStringLiteral("From branch"), QStringLiteral("من فرع"))
                      : L::tr(QStringLiteral("Supplier"), QStringLiteral("المورد")),
             3, false},
            {L::tr(QStringLiteral("Unit"), QStringLiteral("الوحدة")), 1, false},
            {L::tr(QStringLiteral("Quantity"), QStringLiteral("الكمية")), 1, true},
            {L::tr(QStringLiteral("Unit cost"), QStringLiteral("تكلفة الوحدة")), 1, true},
            {L::tr(QStringLiteral("Total cost"), QStringLiteral("إجمالي التكلفة")), 1, true}};
}

std::vector<TvRowCell> productCells(const ReceivedProduct& product) {
    return {titleCell(text(product.name()), unitWord(L::isArabic(), text(product.unitName()))), cell(categoryName(product.category())),
            cell(quantity(product.quantity()), true), cell(text(product.averageCost().show()), true),
            cell(text(product.totalValue().show()), true, true)};
}

// The match is exact and case-sensitive: "Main" is translated, while "main" or a person's name is
// shown as stored.
QString receivedBy(const std::string& who) {
    if (who == "Main") return L::tr(QStringLiteral("Main"), QStringLiteral("المحطة الرئيسية"));
    return text(who);
}

// Must keep the order of entryColumns(): reference, date, receiver, origin, unit, then the three
// numeric cells.
std::vector<TvRowCell> entryCells(const ReceivingEntry& entry) {
    return {cell(text(entry.reference()), true, true),
            cell(formatBusinessDate(text(entry.date()), L::isArabic())),
            cell(receivedBy(entry.receivedBy())),
            cell(text(entry.fromName())),
            cell(unitWord(L::isArabic(), text(entry.unitName()))),
            cell(quantity(entry.quantity()), true),
            cell(text(entry.unitCost().show()), true),
            cell(text(entry.totalCost().show()), true, true)};
}

}  // namespace

ReceivingReportView::ReceivingReportView(ReceivingReport report, QWidget* controls,
                                         std::optional<ReceivingEntries> entries, bool loading, OnOpen onOpen,
                                         std::function<void()> onBack, QWidget* parent)
    : QWidget(parent),
      report_(std::move(report)),
      entries_(std::move(entries)),
      loading_(loading),
      onOpen_(std::move(onOpen)),
      onBack_(std::move(onBack)) {
    // The tiles start with empty texts because render() sets label and figure before the
    // constructor returns.
    total_ = new ReportTile(QString(), QString(), QString(), std::nullopt, QStringLiteral("receiving-total"));
    average_ = new ReportTile(QString(), QString(), QString());
    auto* tiles = new ReportTiles({total_, average_}, 3, this);

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // Adding the controls to the layout makes them children of body, which then deletes them. Null
    // means the panel has no controls block and starts with the breadcrumb.
    if (controls != nullptr) column->addWidget(controls);
    auto* crumbs = new QHBoxLayout;
    crumbs->setContentsMargins(24, 0, 24, 0);
    crumbs->setSpacing(0);
    crumb_ = new TvButton(crumbStyle(false), QString(), body);
    crumb_->setObjectName(QStringLiteral("receiving-crumb-report"));
    // The button stays connected in each state, so the handler itself drops the click while no
    // entries are held. The test of onBack_ matters because calling an empty std::function throws.
    connect(crumb_, &QPushButton::clicked, this, [this] {
        if (entries_ && onBack_) onBack_();
    });
    source_ = new TextView(QString(), {.size = 14, .color = &ToveraColors::mutedText}, body);
    productName_ = new TextView(QString(), {.size = 14, .weight = QFont::DemiBold}, body);
    crumbs->addWidget(crumb_);
    crumbs->addWidget(source_, 0, Qt::AlignVCenter);
    // The stretch of 1 gives the spare width to the last label, which keeps the three steps of the
    // breadcrumb packed together at the reading start.
    crumbs->addWidget(productName_, 1, Qt::AlignVCenter);
    column->addLayout(crumbs);
    progress_ = new TvSpinner(36, 4, body);
    column->addWidget(progress_, 0, Qt::AlignHCenter);
    products_ = new ReportTable(productColumns(), {}, kRowLimit, {}, body);
    products_->setObjectName(QStringLiteral("receiving-products"));
    column->addWidget(products_);
    // Asks report_ and not the constructor's parameter for the source, since the parameter has
    // already been moved from.
    entriesTable_ = new ReportTable(entryColumns(report_.source()), {}, kRowLimit, {}, body);
    entriesTable_->setObjectName(QStringLiteral("receiving-entries"));
    column->addWidget(entriesTable_);
    auto* panel = new ReportPanel(QString(), QString(), {}, body, false, this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(20);
    outer->addWidget(tiles);
    outer->addWidget(panel);
    // Has to come after all widgets exist, because render() uses the tiles, the breadcrumb, the
    // spinner and both tables without null checks.
    render();
    onLookChanged(this, [this] { render(); });
}

// The pair selects the state: no entries and not loading gives the products, entries and not
// loading gives the entries table, and loading gives the spinner whether or not entries are held.
void ReceivingReportView::setEntries(std::optional<ReceivingEntries> entries, bool loading) {
    entries_ = std::move(entries);
    loading_ = loading;
    render();
}

// Folds a product row into the four card fields: category and counted quantity share the detail
// line, the total value is the figure and the average cost becomes the note.
ReportCard ReceivingReportView::productCard(const ReceivedProduct& product) {
    return {.title = text(product.name()),
            .detail = categoryName(product.category()) + QStringLiteral(" · ") +
                      countedUnit(quantity(product.quantity()), L::isArabic(), text(product.unitName())),
            .figure = money(product.totalValue()),
            .note = L::tr(QStringLiteral("avg"), QStringLiteral("متوسط")) + QLatin1Char(' ') +
                    text(product.averageCost().show())};
}

// The isolates keep each stored name or number from reordering its neighbours when Latin and
// Arabic text meet in one line; without them the separators could jump to the wrong side. The unit
// cost is forced left to right for the same reason.
ReportCard ReceivingReportView::entryCard(const ReceivingEntry& entry) {
    return {.title = firstStrongIsolate(text(entry.reference())) + QStringLiteral(" · ") +
                     formatBusinessDate(text(entry.date()), L::isArabic()),
            .detail = firstStrongIsolate(text(entry.fromName())) + QStringLiteral(" · ") + firstStrongIsolate(text(entry.receivedBy())),
            .figure = money(entry.totalCost()),
            .note = countedUnit(quantity(entry.quantity()), L::isArabic(), text(entry.unitName())) + QStringLiteral(" × ") +
                    ltrIsolate(text(entry.unitCost().show()))};
}

void ReceivingReportView::render() {
    total_->setLabel(L::tr(QStringLiteral("Total value received"), QStringLiteral("إجمالي قيمة المستلم")));
    total_->setFigure(money(report_.totalValue()), {});
    average_->setLabel(L::tr(averageCostWords()));
    average_->setFigure(money(report_.averageCost()), {});

    // Loading wins over held entries, so the breadcrumb looks like a link and names the product
    // only once the entries table is really on screen.
    const bool showingEntries = entries_.has_value() && !loading_;
    crumb_->setButtonStyle(crumbStyle(showingEntries));
    crumb_->setText(L::tr(QStringLiteral("Receiving report"), QStringLiteral("تقرير الاستلام")));
    const QString sourceName = report_.source() == ReceivingSource::transfer
                                   ? L::tr(QStringLiteral("Transfers received"), QStringLiteral("التحويلات المستلمة"))
                                   : L::tr(QStringLiteral("Supplier receipts"), QStringLiteral("إيصالات الموردين"));
    source_->setText(kCrumbGap + sourceName);
    productName_->setVisible(showingEntries);
    // entries_ may be read here only because showingEntries implies that it has a value. While
    // hidden, the label simply keeps its former text.
    if (showingEntries) productName_->setText(kCrumbGap + text(entries_->productName()));

    progress_->setVisible(loading_);
    // The three conditions exclude one another and cover each case, so exactly one of spinner,
    // products and entries is visible. Keep them in step when adding a state.
    products_->setVisible(!loading_ && !entries_);
    entriesTable_->setVisible(showingEntries);
    if (!loading_ && !entries_) {
        const std::vector<ReceivedProduct>& products = report_.products();
        // Columns are passed again with the rows so that a language change also reaches the
        // titles. The callbacks read report_ through this, which works because report_ is not
        // replaced after construction.
        products_->setRows(productColumns(),
                           ReportRows{.count = static_cast<int>(products.size()),
                                      .cells = [this](int i) { return productCells(report_.products()[std::size_t(i)]); },
                                      .card = [this](int i) { return productCard(report_.products()[std::size_t(i)]); }},
                           kRowLimit, [this](int i) {
                               // The row number is the index in report_.products(), and the
                               // handler receives a reference into report_, not a copy of its own.
                               if (onOpen_) onOpen_(report_.products()[std::size_t(i)]);
                           });
    }
    if (showingEntries) {
        // The callbacks carry their own copies of the entries. setEntries() can replace or clear
        // entries_ while the hidden table still holds these callbacks, so reading through entries_
        // would then reach the wrong rows or no value at all.
        const std::vector<ReceivingEntry> entries = entries_->entries();
        entriesTable_->setRows(entryColumns(report_.source()),
                               ReportRows{.count = static_cast<int>(entries.size()),
                                          .cells = [entries](int i) { return entryCells(entries[std::size_t(i)]); },
                                          .card = [entries](int i) { return entryCard(entries[std::size_t(i)]); }},
                               kRowLimit);
    }
}

}  // namespace tovera
