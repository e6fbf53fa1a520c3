/*
 * Draws the counter's medicine list with its search box, and turns presses on the list's buttons
 * into counter steps. Typed text goes to the scan object and into the shared screen state. The
 * panel's render reads that state, asks the catalogue index for the matching rows and compares two
 * joined strings, one for the panel's form and one for its contents, to choose between leaving the
 * widgets alone, refilling the table and building the panel again. Row and button keys are made
 * from stock and unit ids when rows are built, and are read back when a press arrives, so both
 * sides must spell them alike.
 */
#include "features/counter/counter_catalogue_panel.h"

#include <QEvent>
#include <QHash>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QVBoxLayout>

#include <numeric>

#include "features/counter/counter_catalogue_cells.h"
#include "features/counter/counter_controller.h"
#include "features/counter/counter_scan.h"
#include "features/counter/counter_screen_state.h"
#include "features/counter/held_scroll.h"
#include "features/counter/lot_discount_labels.h"
#include "features/counter/product_medical_sheet.h"
#include "ui/controls/panel_heading.h"
#include "ui/controls/tovera_panel.h"
#include "ui/controls/tv_rows_table.h"
#include "ui/design/text_view.h"
#include "ui/design/tovera_look.h"
#include "ui/design/tv_button.h"
#include "ui/display_formats.h"
#include "ui/layout_helpers.h"
#include "ui/tovera_language.h"

namespace tovera {
namespace {

QString fromStd(const std::string& text) { return QString::fromStdString(text); }

// A missing value stays missing instead of turning into empty text, so the helpers that receive it
// can tell the two apart.
std::optional<QString> fromStd(const std::optional<std::string>& text) {
    return text ? std::optional(QString::fromStdString(*text)) : std::nullopt;
}

// The stem of the row, button and price keys: stock "12" sold in unit "3" gives "12-3", from which
// come "stock-12-3" and "counter-add-12-3". Changing its form here changes all of them together.
QString idsOf(const CounterChoice& choice) { return fromStd(choice.stockId + "-" + choice.unitId); }

// Used both when the button is built and when render switches it on or off, so that the two find
// the same button.
QString addKey(const CounterChoice& choice) { return QStringLiteral("counter-add-") + idsOf(choice); }

// A row without units keeps its Add button but disabled, even while the order can be edited.
bool addEnabled(const CounterProductRow& row, bool editable) { return editable && !row.units().empty(); }

// The two-argument arg() fills both places in one pass, so text put in for %1 is not itself
// searched for %2.
QString countText(std::size_t shown, std::size_t total) {
    return ToveraLanguage::tr("Showing %1 of %2 medicines · Type to narrow", "يعرض %1 من %2 دواء · اكتب للتصفية")
        .arg(groupDigits(QString::number(shown)), groupDigits(QString::number(total)));
}

TextView* muted(const QString& text) {
    return new TextView(text, CounterScreenState::style(13, &ToveraColors::mutedText));
}

// The was-price under a discounted price, at the end edge: where the price
// leaves it too little room it breaks between its words, never shrinks below reading size.
TvCellPart wasPart(const CounterChoice& choice) {
    TvCellPart was = TvCellPart::textOf(lotWasLabel(choice), CounterScreenState::style(12, &ToveraColors::brand, QFont::DemiBold), 0);
    was.alignment = Qt::AlignTrailing;
    return was;
}

}  // namespace

// The subtitle comes before the title here, the other way round from PanelHeading; both are plain
// strings, so swapped arguments still compile. The child and the footer become owned by the panel
// through the layouts, and the panel itself is returned without a parent, for the caller to place.
QWidget* counterPanel(QWidget* child, const QString& subtitle, const QString& title, int minHeight, QWidget* footer,
                      QWidget* trailing) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* heading = new PanelHeading(title, subtitle, trailing);
    heading->setContentsMargins(20, 18, 20, 12);
    column->addWidget(heading);
    // The child gets what the heading and footer allowances leave of the panel's height: 600 with
    // a footer gives 600 - 86 - 48 = 466, without one 514. A held panel passes 0, and the clamp
    // keeps that from turning into a negative height.
    child->setMinimumHeight(std::max(0, minHeight - 86 - (footer != nullptr ? 48 : 0)));
    column->addWidget(child, 1);
    if (footer != nullptr) {
        auto* holder = new QWidget;
        auto* inset = new QVBoxLayout(holder);
        inset->setContentsMargins(20, 12, 20, 12);
        inset->addWidget(footer);
        column->addWidget(holder);
    }
    auto* panel = new ToveraPanel(content, EdgeInsets::all(0), 12);
    panel->setMinimumHeight(minHeight);
    return panel;
}

// Builds the box, the label inside it and the thin busy bar below, then calls render() last,
// because render() touches all three. The state and the scan object are used by the signal
// handlers for as long as the field lives.
CounterSearchField::CounterSearchField(CounterScreenState& state, CounterScan& scan, QWidget* parent)
    : QWidget(parent), state_(state), scan_(scan) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    box_ = new QLineEdit;
    box_->setObjectName(QStringLiteral("counter-search"));
    box_->setClearButtonEnabled(false);
    bindTextField(box_, state_.search, &state_.searchFocus);
    box_->installEventFilter(this);
    // textEdited comes only from the user's own edits, not from setText(), so text put into the
    // box by code starts no search from here.
    connect(box_, &QLineEdit::textEdited, this, [this](const QString& text) { scan_.searchChanged(text); });
    connect(box_, &QLineEdit::returnPressed, this, [this] { scan_.submitted(box_->text()); });
    // A child of the box, so it is drawn over it and moves with it; placeReady() positions it by
    // hand, as no layout manages it. It lets the mouse through so that a click on the label still
    // lands in the text box.
    ready_ = new TextView(QString(), CounterScreenState::style(13, &ToveraColors::mutedText), box_);
    ready_->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(box_);
    busy_ = new QProgressBar;
    busy_->setObjectName(QStringLiteral("counter-search-busy"));
    // An empty range makes Qt show a bar that is busy without a known end.
    busy_->setRange(0, 0);
    busy_->setTextVisible(false);
    busy_->setFixedHeight(2);
    busy_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The hidden bar keeps its 2 px, so what lies below the field does not jump each time a search
    // starts or ends.
    QSizePolicy keep = busy_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    busy_->setSizePolicy(keep);
    column->addWidget(busy_);
    state_.searchKey = this;
    render();
}

// Watches the box without taking anything from it: the base class's answer lets each event go on
// to the box. A changed width or reading direction moves the label, since its place is worked out
// from both.
bool CounterSearchField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == box_ && event->type() == QEvent::MouseButtonPress) scan_.searchToTop();
    if (watched == box_ && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutDirectionChange))
        placeReady();
    return QWidget::eventFilter(watched, event);
}

void CounterSearchField::placeReady() {
    // The label sits inside the box at its end; the typed text stops short of it.
    const QSize size = ready_->sizeHint();
    const int inset = 16;
    // In a box 400 wide with a label 90 wide, x is 400 - 16 - 90 = 294. Read right to left, the
    // label starts at 16 instead.
    const int x = box_->isRightToLeft() ? inset : box_->width() - inset - size.width();
    ready_->setGeometry(x, (box_->height() - size.height()) / 2, size.width(), size.height());
    // The label's width with the inset on both sides, 90 + 32 = 122 in the same example, is kept
    // free of typed text on the label's side; the other side keeps 8.
    const int room = size.width() + 2 * inset;
    box_->setTextMargins(box_->isRightToLeft() ? room : 8, 0, box_->isRightToLeft() ? 8 : room, 0);
}

// Sets the texts again on each call, so a change of language shows. The label is placed last
// because its new text can change the width that placeReady() measures.
void CounterSearchField::render() {
    box_->setPlaceholderText(ToveraLanguage::tr("Scan barcode or search medicine…", "امسح الباركود أو ابحث عن دواء…"));
    // Gives a minimum height of 2 * 15 + 22 = 52 on the till and 2 * 17 + 22 = 56 elsewhere.
    const int padding = state_.config().onTill ? 15 : 17;
    box_->setMinimumHeight(2 * padding + 22);
    ready_->setText(ToveraLanguage::tr("Scanner ready", "الماسح جاهز"));
    busy_->setVisible(state_.searchingGeneration.has_value());
    placeReady();
}

// The layout stays empty until the first render() puts a panel in it. The state, scan and cells
// are not owned here and must outlive this widget.
CounterCataloguePanel::CounterCataloguePanel(CounterScreenState& state, CounterScan& scan, CounterCatalogue& cells,
                                             QWidget* parent)
    : QWidget(parent), state_(state), scan_(scan), cells_(cells) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
}

// Takes one of three ways. With form and contents unchanged, at most the Add buttons are switched;
// with the same form and a table at hand, the table takes new rows; otherwise the whole panel is
// built and swapped in. Anything new that the panel shows has to enter either the form or the
// signature, or a change in it will not reach the screen.
void CounterCataloguePanel::render(const CounterView& view, const CataloguePanelInput& input) {
    // The view shown is always the controller's; its rows are grouped once.
    index_.use(state_.controller().view());
    // Blanks around the search find what the words alone find; blanks alone list everything.
    const std::vector<CounterProductRow> rows = index_.matching(trimmedText(state_.search.text()), kMostRows);
    const std::size_t total = index_.total();
    // The insurance prices replace the list only on a wide screen off the till, for an open order
    // whose credit names a priced company, and only while the search is blank. The first typed
    // word therefore brings the ordinary table back.
    const bool insured = !input.narrow && !state_.config().onTill && view.credit && view.credit->pricedCompany &&
                         view.order && view.order->status() == OrderState::open &&
                         isBlankText(state_.search.text()) && insurancePrices;
    // Insurance prices, the narrow layout and the till are never held, whatever the input asks
    // for.
    const bool held = input.held && !insured && !input.narrow && !state_.config().onTill;
    // The panel's form; a new view of the same form keeps it. The insurance
    // prices follow the order and its lock, so they are built for every view.
    const QString form = QStringList{insured ? QString::number(reinterpret_cast<quintptr>(&view)) : QString(),
                                     insured && input.editable ? "e" : "", input.narrow ? "n" : "",
                                     QString::number(input.minHeight), held ? "h" : "", insured ? "i" : "", ToveraLanguage::tr("en", "ar"),
                                     QString::number(ToveraLook::instance().theme().dark), fromStd(view.currency),
                                     index_.widened() ? "w" : "", view.alternativesEnabled ? "a" : "",
                                     view.choices.empty() ? "0" : ""}
                             .join(QChar(0x1f));
    // What the rows, the count and the hits show: only other choices, other rows or another day (the
    // days left to an expiry) change what the rows say.
    const QDate today = state_.today(view);
    // The index's generation stands for the content of all choices, so the row ids alone are
    // enough after it: the same ids under a new generation still count as a change. The bars part
    // rows from hits, so an id moving from one list to the other cannot give the same text.
    QStringList signature{QString::number(index_.generation()), QString::number(total), state_.hitsStale ? "s" : "",
                          state_.hitsFromScan ? "f" : "", today.toString(Qt::ISODate), "|"};
    for (const auto& row : rows) signature << idsOf(row.shown());
    signature << "|";
    for (const auto& hit : state_.hits) signature << fromStd(hit.productId);
    const QString joined = signature.join(QChar(0x1f));
    // Nothing shown yet counts as another form, so the first call always builds.
    const bool sameForm = shown_ != nullptr && form == form_;
    // The order's lock is left out of the signature on purpose and compared on its own, which lets
    // a lock or unlock pass without the rows being made again.
    if (sameForm && joined == signature_) {
        // Only the Add buttons follow the order's lock; the rows keep their sizes.
        if (table_ && input.editable != tableEditable_) {
            tableEditable_ = input.editable;
            QHash<QString, bool> adds;
            // Goes through addEnabled() again, so unlocking the order does not enable the button
            // of a row that has no units.
            for (const auto& row : tableRows_) adds.insert(addKey(row.shown()), addEnabled(row, input.editable));
            table_->setButtonsEnabled(adds);
        }
        return;
    }
    // Stored before the ways part, so that both the refill and the rebuild leave the signature of
    // what they show.
    signature_ = joined;
    // Without a table, as with an empty catalogue or the insurance prices, a changed signature
    // falls through to a full build even though the form is the same.
    if (sameForm && table_) {
        // A keystroke: the kept table takes the new rows, the count and the hits follow.
        tableRows_ = rows;
        tableEditable_ = input.editable;
        table_->setRows(shownRows(view, rows, today, input.editable));
        if (count_) count_->setText(countText(rows.size(), total));
        fillHits(rows, cards_);
        return;
    }
    // The old widgets are forgotten before the new ones are made, because not every build sets
    // them: the insurance prices make no table, count or hits, and an empty catalogue makes no
    // table. A pointer left over would send the next call to refill a panel that is on its way
    // out.
    form_ = form;
    table_ = nullptr;
    count_ = nullptr;
    hitsHolder_ = nullptr;

    QWidget* next = nullptr;
    if (insured) {
        next = insurancePrices(view, *view.credit->pricedCompany, input.minHeight);
    } else {
        QWidget* content = body(view, rows, today, input);
        const QString title = ToveraLanguage::tr("Available medicines", "الأدوية المتاحة");
        auto* count = muted(countText(rows.size(), total));
        count->setObjectName(QStringLiteral("counter-catalogue-count"));
        count_ = count;
        if (input.narrow) {
            next = new QWidget;
            auto* column = new QVBoxLayout(next);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(12);
            auto* heading = new QHBoxLayout;
            heading->addWidget(new TextView(title, CounterScreenState::style(18, &ToveraColors::text, QFont::DemiBold)), 1);
            if (state_.config().onTill && input.toggles != nullptr) heading->addWidget(input.toggles);
            column->addLayout(heading);
            column->addWidget(content);
            // The count was made for every form but has no parent yet; the till does not show it,
            // so it is deleted by hand, where elsewhere the layout takes it over.
            if (state_.config().onTill) delete count;
            else column->addWidget(count);
        } else if (state_.config().onTill) {
            delete count;
            next = counterPanel(content,
                                ToveraLanguage::tr("Stock as Main reports it right now", "المخزون كما تبلغه المحطة الرئيسية الآن"),
                                title, input.minHeight, nullptr, input.toggles);
        } else {
            if (held) {
                auto* rows = new HeldScroll(QStringLiteral("counter-catalogue-scroll"));
                rows->setHeld(true);
                rows->setWidget(content);
                content = rows;
            }
            // Held, the panel fills what the page gives it, however little: its rows scroll inside it.
            next = counterPanel(content,
                                ToveraLanguage::tr("Prices and availability per unit · Lots sell first-expiry-first",
                                                   "السعر والمتاح لكل وحدة · تُباع التشغيلات الأقرب انتهاءً أولاً"),
                                title, held ? 0 : input.minHeight, count);
        }
    }
    next->setObjectName(QStringLiteral("counter-catalogue"));
    // The press that led here may come from inside the old panel.
    if (shown_ != nullptr) {
        // Hidden at once so that old and new are not seen together, while the deletion waits for
        // the event loop.
        shown_->hide();
        shown_->deleteLater();
    }
    shown_ = next;
    layout_->addWidget(shown_);
    // Tells the surrounding layout to measure this widget again, as a held panel asks for no
    // minimum height of its own and an unheld one does.
    if (held != held_) {
        held_ = held;
        updateGeometry();
    }
}

// Makes the part below the heading: the table, or a note when the view has no choices at all, and
// under either one the holder for hits. A search that matches nothing still gets a table, only
// without rows, so the next keystroke can refill it.
QWidget* CounterCataloguePanel::body(const CounterView& view, const std::vector<CounterProductRow>& rows, const QDate& today,
                                     const CataloguePanelInput& input) {
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(input.narrow ? 8 : 0);
    if (view.choices.empty()) {
        auto* empty = muted(ToveraLanguage::tr("No medicines with stock and a price are ready to sell yet.",
                                               "لا توجد أدوية لها مخزون وسعر جاهزة للبيع بعد."));
        empty->setObjectName(QStringLiteral("counter-no-medicines"));
        empty->setContentsMargins(input.narrow ? 0 : 20, 8, 20, 8);
        column->addWidget(empty);
    } else {
        // Both flags are set before table() and shownRows() are called, since these read them to
        // choose the columns and the shape of the rows. Later refills rely on the same values,
        // which hold because a change of layout makes a new form.
        cards_ = input.narrow;
        compact_ = state_.config().onTill;
        table_ = table(compact_, index_.widened());
        if (cards_) table_->setCards({});
        tableRows_ = rows;
        tableEditable_ = input.editable;
        table_->setRows(shownRows(view, rows, today, input.editable));
        column->addWidget(table_);
    }
    // The hits have a holder of their own so that fillHits() can empty and refill it while the
    // table above stays.
    hitsHolder_ = new QWidget;
    auto* hits = new QVBoxLayout(hitsHolder_);
    hits->setContentsMargins(0, 0, 0, 0);
    column->addWidget(hitsHolder_);
    column->addStretch(1);
    fillHits(rows, input.narrow);
    return holder;
}

// Shows the found products that the list does not already show. It runs on every build and every
// refill, after the rows are known, because which hits are left out depends on those rows.
void CounterCataloguePanel::fillHits(const std::vector<CounterProductRow>& rows, bool narrow) {
    std::vector<CatalogueHit> hits;
    for (const auto& hit : state_.hits) {
        const bool inRows = std::any_of(rows.begin(), rows.end(), [&](const CounterProductRow& row) {
            return row.shown().productId == hit.productId;
        });
        // A typed search that finds products 7 and 9 while 7 is among the rows lists only 9 here.
        // After a scan both are listed, so the scanned product is seen even when it also has a
        // row.
        if (state_.hitsFromScan || !inRows) hits.push_back(hit);
    }
    QStringList kept;
    // The prefixes keep a row and a hit apart should their ids read the same. This is done before
    // the return for an empty list of hits, so the state's row keys follow the rows even when
    // there is nothing to list below.
    for (const auto& row : rows) kept << QStringLiteral("stock-") + idsOf(row.shown());
    for (const auto& hit : hits) kept << QStringLiteral("hit-") + fromStd(hit.productId);
    state_.rowKeys.keep(kept);
    for (const QString& id : kept) state_.rowKey(id);

    // The press that led here may come from inside the old section.
    while (QLayoutItem* item = hitsHolder_->layout()->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    if (hits.empty()) return;
    auto* column = static_cast<QVBoxLayout*>(hitsHolder_->layout());
    if (narrow) {
        column->addWidget(cells_.notInStock(hits, 16, true));
    } else if (!state_.config().onTill) {
        // Lines the hit buttons up with the table's action column, before its 16 px spacer.
        const int flexSum = 816;
        // A panel 1000 wide gives (1000 - 16) * 16 / 816 = 19, rounded down, plus 16, so 35.
        // Widths under 400 count as 400 and give 7 + 16 = 23. The 816 is the sum of the wide
        // table's column shares and has to change with them.
        const int end = (std::max(width(), 400) - 16) * 16 / flexSum + 16;
        column->addWidget(cells_.notInStock(hits, end));
    } else {
        column->addWidget(cells_.notInStock(hits));
    }
}

// Each widened set of columns gives the actions what it takes from others, so the sum stays: the
// compact shares add up to 600 either way, the wide ones to 816. The columns stand in the order in
// which tableRows() fills its cells; the last wide column gets no cell and stays an empty margin.
TvRowsTable* CounterCataloguePanel::table(bool compact, bool widened) {
    std::vector<TvColumn> columns;
    if (cards_) {
        columns = {{QString(), 1, false}};
    } else if (compact) {
        columns = {{ToveraLanguage::tr("Medicine", "الدواء"), widened ? 210 : 250, false},
                   {ToveraLanguage::tr("Unit", "الوحدة"), widened ? 90 : 110, false},
                   {ToveraLanguage::tr("Avail.", "المتاح"), 80, true},
                   {ToveraLanguage::tr("Price", "السعر"), 90, true},
                   {QString(), widened ? 130 : 70, true}};
    } else {
        // The actions take from the name what "إضافة" needs at a 1280 window; the shares still sum to 816.
        columns = {{ToveraLanguage::tr("Medicine", "الدواء"), 250, false},
                   {ToveraLanguage::tr("Unit / batch", "الوحدة / التشغيلة"), widened ? 150 : 190, false},
                   {ToveraLanguage::tr("Available", "المتاح"), 110, true},
                   {ToveraLanguage::tr("Price", "السعر"), 110, true},
                   {QString(), widened ? 180 : 140, true},
                   {QString(), 16, false}};
    }
    auto* shown = new TvRowsTable(std::move(columns), cards_ ? 0 : compact ? 64 : 66);
    shown->setObjectName(QStringLiteral("counter-catalogue-table"));
    // The one way in for presses on the rows' buttons; the row key and the part key say which was
    // meant.
    connect(shown, &TvRowsTable::partPressed, this, &CounterCataloguePanel::pressed);
    return shown;
}

// The first build and the later refills both come through here, so they cannot differ in the shape
// of their rows.
std::vector<TvRowData> CounterCataloguePanel::shownRows(const CounterView& view, const std::vector<CounterProductRow>& rows,
                                                        const QDate& today, bool editable) const {
    if (!cards_) return tableRows(view, rows, today, compact_, editable);
    std::vector<TvRowData> shown;
    shown.reserve(rows.size());
    for (const auto& row : rows) shown.push_back(cardRow(view, row, today, editable));
    return shown;
}

// Makes one table line per product row, drawn from the row's shown choice. A blocked choice says
// "No stock" in place of its amount and leaves out its batches, but keeps its price and buttons.
std::vector<TvRowData> CounterCataloguePanel::tableRows(const CounterView& view, const std::vector<CounterProductRow>& rows,
                                                        const QDate& today, bool compact, bool editable) const {
    const bool arabic = ToveraLanguage::isArabic();
    const TvTextStyle title{.size = 15, .weight = QFont::DemiBold};
    const TvTextStyle detail{.size = 13, .color = &ToveraColors::mutedText};
    std::vector<TvRowData> shown;
    shown.reserve(rows.size());
    for (const auto& row : rows) {
        const CounterChoice& choice = row.shown();
        const QString ids = idsOf(choice);
        const QString name = fromStd(choice.shownName(arabic));
        TvCellPart cutName = TvCellPart::textOf(name, CounterScreenState::style(14, &ToveraColors::text, QFont::Bold), 2);
        // Taken from the first letter that has a direction, so a Latin name reads left to right
        // even in the Arabic interface, while the alignment below still puts it on the interface's
        // side.
        cutName.direction = firstStrongDirection(name);
        // The UI side, whatever the name's own direction.
        cutName.alignment = arabic ? Qt::AlignRight | Qt::AlignAbsolute : Qt::AlignLeft | Qt::AlignAbsolute;
        cutName.stretch = true;
        TvRowCell available;
        available.lines.push_back({.parts = {choice.blocked
                                                 ? TvCellPart::fittedOf(ToveraLanguage::tr("No stock", "نفد المخزون"),
                                                                        CounterScreenState::style(14, &ToveraColors::mutedText))
                                                 : TvCellPart::fittedOf(CounterCatalogue::availableIn(choice),
                                                                        CounterScreenState::style(14), Qt::LeftToRight)}});
        TvRowCell actions;
        TvCellLine buttons{.wrap = true};
        addButtons(row, editable, buttons);
        actions.lines.push_back(std::move(buttons));
        actions.spacing = 8;
        // pressed() looks the row up by this key, and cardRow() gives its rows the same one.
        TvRowData line{.key = QStringLiteral("stock-") + ids};
        if (compact) {
            TvRowCell nameText;
            if (choice.blocked) {
                nameText.lines.push_back({.parts = {std::move(cutName)}});
            } else {
                // The compact table has no batch column, so the batches go under the name; the
                // wide table puts them under the units instead.
                nameText.lines = {{.parts = {TvCellPart::textOf(name, title, 2)}}, {.parts = {TvCellPart::textOf(rowBatches(row, today), detail, 2)}}};
            }
            // No currency is passed here, so the compact price is a bare number.
            line.cells = {nameCell(choice, std::move(nameText)),
                          {.lines = {{.parts = {TvCellPart::textOf(rowUnits(row), CounterScreenState::style(13), 2)}}}},
                          std::move(available), priceCell(choice, std::nullopt), std::move(actions)};
        } else {
            TvRowCell unitBatch;
            if (choice.blocked) {
                unitBatch.lines.push_back({.parts = {TvCellPart::textOf(rowUnits(row), CounterScreenState::style(14), 2)}});
            } else {
                unitBatch.lines = {{.parts = {TvCellPart::textOf(rowUnits(row), title, 2)}}, {.parts = {TvCellPart::textOf(rowBatches(row, today), detail, 2)}}};
            }
            TvRowCell nameText;
            nameText.lines.push_back({.parts = {std::move(cutName)}});
            line.cells = {nameCell(choice, std::move(nameText)), std::move(unitBatch), std::move(available),
                          priceCell(choice, fromStd(view.currency)), std::move(actions)};
        }
        shown.push_back(std::move(line));
    }
    return shown;
}

// Alternatives appear only where the index says the choice offers them. Add is there on every row,
// disabled where it cannot be used, so that a change of the order's lock only has to switch it and
// not add or remove a button.
void CounterCataloguePanel::addButtons(const CounterProductRow& row, bool editable, TvCellLine& line) const {
    const CounterChoice& choice = row.shown();
    const QString ids = idsOf(choice);
    if (index_.offers()(choice)) {
        TvCellPart alternatives = TvCellPart::buttonOf(QStringLiteral("counter-alternatives-") + ids,
                                                       ToveraLanguage::tr("Alternatives", "البدائل"),
                                                       CounterCatalogue::alternativesStyle());
        alternatives.toolTip = CounterCatalogue::alternativesTip(fromStd(choice.shownName(ToveraLanguage::isArabic())));
        line.parts.push_back(std::move(alternatives));
    }
    line.parts.push_back(TvCellPart::buttonOf(addKey(choice), ToveraLanguage::tr("Add", "إضافة"), CounterCatalogue::addStyle(),
                                              addEnabled(row, editable)));
}

// Adds one line under the name with the storage place, the details link or both; with neither, the
// cell comes back as it was given.
TvRowCell CounterCataloguePanel::nameCell(const CounterChoice& choice, TvRowCell cell) const {
    // pressed() falls back to the local id in the same way, so a link shown here has an id to
    // open.
    const std::optional<std::string> productId = choice.productId ? choice.productId : choice.localProductId;
    if (!choice.storagePlace && !productId) return cell;
    const QString ids = idsOf(choice);
    TvCellLine below;
    if (choice.storagePlace) {
        TvCellLine place{.spacing = 4};
        place.parts.push_back(TvCellPart::iconOf(QStringLiteral("place"), 14, &ToveraColors::brand));
        TvCellPart text = TvCellPart::textOf(fromStd(*choice.storagePlace), CounterScreenState::style(12, &ToveraColors::brand, QFont::Bold));
        text.key = QStringLiteral("counter-place-") + ids;
        text.stretch = !productId;
        place.parts.push_back(std::move(text));
        below = std::move(place);
    }
    if (productId) {
        const QString name = fromStd(choice.shownName(ToveraLanguage::isArabic()));
        TvCellPart details = TvCellPart::buttonOf(QStringLiteral("counter-details-") + ids, productDetailsLabel(), productDetailsStyle(true));
        details.toolTip = productDetailsTip(name);
        // Done before the link is pushed, while the last part is still the place's text;
        // afterwards back() would be the link.
        if (choice.storagePlace) {
            // The place takes the room the link leaves.
            below.parts.back().stretch = true;
            below.spacing = 8;
        }
        below.parts.push_back(std::move(details));
    }
    cell.lines.push_back(std::move(below));
    return cell;
}

// A lot percent, whatever its value, marks the price as discounted: it turns bold, the cell gets a
// key and the earlier price follows on a second line. Without a currency the number alone is
// shown, left to right in either language.
TvRowCell CounterCataloguePanel::priceCell(const CounterChoice& choice, const std::optional<QString>& currency) const {
    const QString price = fromStd(choice.priceAfter());
    const bool discounted = choice.lotPercent.has_value();
    const TvTextStyle style = CounterScreenState::style(14, &ToveraColors::text, discounted ? QFont::Bold : QFont::Normal);
    TvRowCell cell{.spacing = 2};
    cell.lines.push_back({.parts = {currency ? TvCellPart::fittedOf(CounterScreenState::money(*currency, price), style, moneyDirection())
                                             : TvCellPart::fittedOf(displayDecimal(price), style, Qt::LeftToRight)}});
    if (!discounted) return cell;
    cell.key = QStringLiteral("lot-discount-") + idsOf(choice);
    cell.lines.push_back({.parts = {wasPart(choice)}});
    return cell;
}

// Finds the row again by its key and tells the action from the prefix of the part's key. A press
// whose row has since left the table finds nothing and is dropped, and so is a part key with
// another prefix.
void CounterCataloguePanel::pressed(const QString& rowKey, const QString& partKey) {
    const auto row = std::find_if(tableRows_.begin(), tableRows_.end(), [&](const CounterProductRow& shown) {
        return QStringLiteral("stock-") + idsOf(shown.shown()) == rowKey;
    });
    if (row == tableRows_.end()) return;
    const CounterChoice& choice = row->shown();
    const QString name = fromStd(choice.shownName(ToveraLanguage::isArabic()));
    if (partKey.startsWith(QStringLiteral("counter-add-"))) {
        // The guarded pointer turns null if the scan object is destroyed before the step runs. It
        // and the row are handed over as parameters and not captured, because a coroutine keeps
        // its parameters in its own frame, while captures would go with the temporary lambda.
        QPointer<CounterScan> scan = &scan_;
        // A copy: the rows may change while the step runs.
        runCounterStep([](QPointer<CounterScan> scan, CounterProductRow picked) -> QCoro::Task<void> {
            if (scan) co_await scan->addProduct(picked);
        }(scan, *row));
    } else if (partKey.startsWith(QStringLiteral("counter-alternatives-"))) {
        runCounterStep(cells_.openAlternatives(fromStd(choice.productId.value_or(""))));
    } else if (partKey.startsWith(QStringLiteral("counter-details-"))) {
        const std::optional<std::string> productId = choice.productId ? choice.productId : choice.localProductId;
        // The table can be missing, and both the anchor and the sheet's parent are taken from it.
        if (!productId || !table_) return;
        std::optional<QRectF> anchor;
        // The row's rectangle is in the viewport's coordinates and is moved into the window's.
        // When the table gives none, the sheet is still shown, only without an anchor.
        if (const std::optional<QRect> rect = table_->rowRect(rowKey))
            anchor = QRectF(table_->view()->viewport()->mapTo(window(), rect->topLeft()), rect->size());
        static_cast<void>(showProductMedical(table_->view(), anchor, cells_.medicalLoad(fromStd(*productId)), name, true));
    }
}

QString CounterCataloguePanel::rowUnits(const CounterProductRow& row) {
    QStringList units;
    for (const auto& choice : row.unitNames()) units << CounterCatalogue::unitOf(choice);
    return units.join(QStringLiteral(" · "));
}

// One batch, or none, gets its own batch line with the expiry. From two on, the batches are only
// counted, as in "3 batches · " followed by the shown choice's expiry.
QString CounterCataloguePanel::rowBatches(const CounterProductRow& row, const QDate& today) {
    const std::size_t batches = row.batches();
    const CounterChoice& shown = row.shown();
    if (batches <= 1) return CounterScreenState::batchLine(fromStd(shown.batch), fromStd(shown.firstExpiry), today);
    return ToveraLanguage::tr("%1 batches · %2", "%1 تشغيلات · %2")
        .arg(QString::number(batches), CounterScreenState::expiry(fromStd(shown.firstExpiry), today));
}

// The narrow layout's form of a row: the table line's content stacked into a single cell, matching
// the one column that table() makes for cards. Its part keys are spelled as in the table, so
// pressed() and the switching of Add buttons serve both.
TvRowData CounterCataloguePanel::cardRow(const CounterView& view, const CounterProductRow& row, const QDate& today,
                                         bool editable) const {
    const CounterChoice& choice = row.shown();
    const QString ids = idsOf(choice);
    const QString name = fromStd(choice.shownName(ToveraLanguage::isArabic()));
    const TvTextStyle quiet = CounterScreenState::style(13, &ToveraColors::mutedText);
    TvRowCell card{.spacing = 4, .key = QStringLiteral("counter-card-") + ids};
    const QString price = fromStd(choice.priceAfter());
    const bool discounted = choice.lotPercent.has_value();
    TvCellPart amount = TvCellPart::fittedOf(CounterScreenState::money(fromStd(view.currency), price),
                                             CounterScreenState::style(14, &ToveraColors::text, discounted ? QFont::Bold : QFont::Normal),
                                             moneyDirection());
    if (discounted) amount.key = QStringLiteral("lot-discount-") + ids;
    TvCellPart title = TvCellPart::textOf(name, CounterScreenState::style(15, &ToveraColors::text, QFont::Bold), 0);
    title.stretch = true;
    card.lines.push_back({.parts = {std::move(title), std::move(amount)}});
    if (discounted) {
        TvCellPart was = wasPart(choice);
        // An empty part that stretches takes the free width and pushes the earlier price to the
        // end, under the current one.
        TvCellPart room = TvCellPart::textOf(QString(), was.style);
        room.stretch = true;
        card.lines.push_back({.parts = {std::move(room), std::move(was)}});
    }
    card.lines.push_back({.parts = {TvCellPart::textOf(choice.blocked ? rowUnits(row) : rowUnits(row) + " · " + rowBatches(row, today), quiet, 0)}});
    card.lines.push_back({.parts = {TvCellPart::textOf(
                              choice.blocked ? ToveraLanguage::tr("No stock", "نفد المخزون")
                                             : ToveraLanguage::tr("%1 available", "%1 متاح").arg(CounterCatalogue::availableIn(choice)),
                              quiet, 0)}});
    if (choice.storagePlace) {
        TvCellLine place{.spacing = 4};
        place.parts.push_back(TvCellPart::iconOf(QStringLiteral("place"), 14, &ToveraColors::brand));
        TvCellPart text = TvCellPart::textOf(fromStd(*choice.storagePlace), CounterScreenState::style(12, &ToveraColors::brand, QFont::Bold));
        text.key = QStringLiteral("counter-place-") + ids;
        text.stretch = true;
        place.parts.push_back(std::move(text));
        card.lines.push_back(std::move(place));
    }
    TvCellLine bottom;
    if (choice.productId || choice.localProductId) {
        TvCellPart details = TvCellPart::buttonOf(QStringLiteral("counter-details-") + ids, productDetailsLabel(), productDetailsStyle(false));
        details.toolTip = productDetailsTip(name);
        bottom.parts.push_back(std::move(details));
    }
    // The same kind of filler parts the details link from the buttons; without a link it still
    // keeps the buttons at the end.
    TvCellPart room = TvCellPart::textOf(QString(), quiet);
    room.stretch = true;
    bottom.parts.push_back(std::move(room));
    addButtons(row, editable, bottom);
    card.lines.push_back(std::move(bottom));
    return {.key = QStringLiteral("stock-") + ids, .cells = {std::move(card)}};
}

}  // namespace tovera
